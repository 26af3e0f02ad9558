// The benchmark's development set mode (devset_run.h): children that render and transcribe, the
// comparison of each result with its written piece, and the tables.
#include "devset_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <vector>

#include "analysis/analysis_globals.h"
#include "common/fluid_render.h"
#include "devset.h"
#include "dialogs/rip_options_dialog.h"
#include "host/ui.h"
#include "note_column.h"
#include "road_child.h"
#include "score_column.h"
#include "shell/start_up.h"
#include "song/song_globals.h"

namespace melo_bench {

namespace {

constexpr int kRate = 44100;

struct Paths {
  std::filesystem::path wav, xml, notes, home;
};

Paths PathsOf(const DevSetOptions& options, const DevPiece& piece) {
  const std::filesystem::path base = options.work / piece.name;
  return {base.string() + ".wav", base.string() + ".xml", base.string() + ".notes", base.string() + "-home"};
}

bool RenderPiece(const DevSetOptions& options, const DevPiece& piece, const std::filesystem::path& wav) {
  std::vector<float> audio;
  return melo_test::FluidRender(options.soundfont, DevPiecePrograms(piece), DevPieceEvents(piece),
                                DevPieceSeconds(piece), kRate, &audio) &&
         melo_test::WriteMonoWave(wav.string(), audio, kRate, 0.7f);
}

// The child's work: render, open as the program does, export the score, write the notes found.
[[noreturn]] void RunPieceChild(const DevSetOptions& options, const DevPiece& piece) {
  const Paths paths = PathsOf(options, piece);
  // Each child has its own home, so settings written at start-up never race.
  std::filesystem::create_directories(paths.home / "config");
  setenv("HOME", paths.home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (paths.home / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (paths.home / "data").c_str(), 1);
  setenv("XDG_DOCUMENTS_DIR", (paths.home / "documents").c_str(), 1);
  if (!RenderPiece(options, piece, paths.wav)) _exit(3);
  host::ui::Headless_EchoAlerts(nullptr);
  StartApplication();
  if (options.sections > 0) g_TLAnalysisThreadLimit = options.sections;
  // Opening asks the rip options, and their first row (the setting's default) takes one note at a
  // time: the set holds chords and accompaniment, so every piece is opened with the twelve-note
  // row, as the set's earlier tables were.
  ChooseMaxNotesRow(12);
  const std::vector<double> data = OpenAndCollectNotes(paths.wav, paths.xml);
  std::ofstream out(paths.notes, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()),
            static_cast<std::streamsize>(data.size() * sizeof(double)));
  out.close();
  _exit(out ? 0 : 4);
}

struct PieceResult {
  bool ok = false;
  int played = 0;
  int found = 0;
  NoteScore notes;
  NoteDiagnosis diagnosis;
  int scoreNotes = 0;
  double tempoRatio = 0.0;  // the score's tempo over the played one; 0 unknown
  WrittenComparison score;
  bool oneStaff = false;    // one-line melodies: every pitched note on one staff
  bool grandStaff = false;  // piano pieces: one part, two staves, braced, treble over bass
};

// A metre of dotted beats (6/8, 3/8, 9/8, 12/8): its beat divides in three eighths.
bool IsCompound(const DevPiece& piece) { return piece.metreUnit == 8 && piece.metreBeats % 3 == 0; }

PieceResult Evaluate(const DevSetOptions& options, const DevPiece& piece) {
  PieceResult result;
  const Paths paths = PathsOf(options, piece);
  std::ifstream in(paths.notes, std::ios::binary);
  std::vector<double> data;
  for (double value; in.read(reinterpret_cast<char*>(&value), sizeof value);) data.push_back(value);
  if (data.size() < 2 || data[0] != 1.0) return result;
  result.ok = true;
  std::vector<Note> found;
  for (size_t i = 2; i + 3 <= data.size(); i += 3) found.push_back({data[i], data[i + 1], data[i + 2]});
  std::vector<Note> truth;
  std::vector<WrittenScoreNote> written;
  std::vector<double> drumHits;
  for (const WrittenNote& note : piece.notes) {
    const DevPart& part = piece.parts[static_cast<size_t>(note.part)];
    if (part.drums) {
      drumHits.push_back(PlayedOnsetSeconds(piece, note));
      continue;
    }
    truth.push_back(
        {PlayedOnsetSeconds(piece, note), PlayedOffsetSeconds(piece, note), static_cast<double>(note.key)});
    written.push_back({note.onsetQuarters, note.durationQuarters, note.key, part.clefSign});
  }
  result.played = static_cast<int>(truth.size());
  result.found = static_cast<int>(found.size());
  result.notes = ScoreFoundNotes(truth, found);
  result.diagnosis = DiagnoseNotes(truth, found, drumHits);

  const ScoreRead read = ReadMusicXmlScore(paths.xml);
  result.scoreNotes = static_cast<int>(read.notes.size());
  result.tempoRatio = read.tempoQpm > 0.0 ? read.tempoQpm / piece.tempoQpm : 0.0;
  double factor = NearestTempoFactor(result.tempoRatio, IsCompound(piece));
  if (factor > 0.0) {
    result.score = CompareWithWritten(written, read.notes, factor);
  } else {
    // No tempo written: the score is taken at whichever of the related tempi fits it best.
    for (const double candidate : {1.0, 0.5, 2.0}) {
      const WrittenComparison tried = CompareWithWritten(written, read.notes, candidate);
      if (candidate == 1.0 || tried.onsetF > result.score.onsetF) result.score = tried;
    }
  }
  std::set<std::pair<int, int>> staves;
  std::set<int> parts;
  for (const ScoreNote& note : read.notes) {
    staves.insert({note.part, note.staff});
    parts.insert(note.part);
  }
  result.oneStaff = staves.size() == 1;
  if (parts.size() == 1) {
    const ScorePart& part = read.parts[static_cast<size_t>(*parts.begin())];
    result.grandStaff = part.staves == 2 && read.braced && part.firstClefs.size() == 2 &&
                        part.firstClefs[0] == "G" && part.firstClefs[1] == "F";
  }
  return result;
}

const char* KindName(const DevPiece& piece) {
  switch (piece.kind) {
    case DevKind::kMelody:
      return "melody";
    case DevKind::kPiano:
      return "piano";
    case DevKind::kEnsemble:
      return "ensemble";
  }
  return "";
}

// The sums of one group of pieces for the table of means.
struct Means {
  int pieces = 0, failed = 0;
  double onsetF = 0, offsetF = 0, foundPerPlayed = 0, scoreOnsetF = 0, scoreDurationF = 0;
  int tempoRight = 0, tempoRelated = 0, staves = 0, rightClefs = 0;
  int oneLine = 0, oneStaff = 0, piano = 0, grandStaff = 0;

  void Add(const DevPiece& piece, const PieceResult& r) {
    ++pieces;
    if (!r.ok) {
      ++failed;
      return;
    }
    onsetF += r.notes.onsetF;
    offsetF += r.notes.offsetF;
    foundPerPlayed += r.played > 0 ? static_cast<double>(r.found) / r.played : 0.0;
    scoreOnsetF += r.score.onsetF;
    scoreDurationF += r.score.onsetDurationF;
    const double factor = NearestTempoFactor(r.tempoRatio, IsCompound(piece));
    const bool within = factor > 0.0 && std::fabs(r.tempoRatio / factor - 1.0) <= 0.04;
    if (within && IsRightTempoFactor(factor, IsCompound(piece))) ++tempoRight;
    if (within) ++tempoRelated;
    staves += r.score.staves;
    rightClefs += r.score.rightClefs;
    if (piece.oneLine) ++oneLine, oneStaff += r.oneStaff ? 1 : 0;
    if (piece.kind == DevKind::kPiano) ++piano, grandStaff += r.grandStaff ? 1 : 0;
  }

  void Print(const char* name) const {
    const int n = pieces - failed;
    const double d = n > 0 ? n : 1;
    auto count = [](int yes, int of) {
      return of > 0 ? std::to_string(yes) + "/" + std::to_string(of) : "–";
    };
    std::printf("| %s | %d%s | %.2f | %.2f | %.2f | %.2f | %.2f | %s | %s | %s | %s | %s |\n", name, pieces,
                failed > 0 ? (" (" + std::to_string(failed) + " failed)").c_str() : "", onsetF / d,
                offsetF / d, foundPerPlayed / d, scoreOnsetF / d, scoreDurationF / d,
                count(tempoRight, n).c_str(), count(tempoRelated, n).c_str(),
                count(rightClefs, staves).c_str(), count(oneStaff, oneLine).c_str(),
                count(grandStaff, piano).c_str());
  }
};

// The table of where the notes go wrong, piece by piece and summed.
void PrintDiagnoses(const std::vector<DevPiece>& pieces, const std::vector<PieceResult>& results) {
  std::printf(
      "\n| piece | played | found | extra: second onset in a held note | under a note | harmonic over a note "
      "| at a "
      "drum hit | other | missed: merged into the note before | octave off | other | found length / played "
      "(median) | score notes / written |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  NoteDiagnosis sum;
  int played = 0, found = 0, scoreNotes = 0;
  std::vector<double> lengths;
  const auto row = [](const char* name, int p, int f, const NoteDiagnosis& d, double length, int s) {
    std::printf("| %s | %d | %d | %d | %d | %d | %d | %d | %d | %d | %d | %.2f | %.2f |\n", name, p, f,
                d.secondOnsets, d.below, d.above, d.atDrums, d.otherExtra, d.merged, d.octave, d.otherMissed,
                length, p > 0 ? static_cast<double>(s) / p : 0.0);
  };
  for (size_t i = 0; i < pieces.size(); ++i) {
    const PieceResult& r = results[i];
    if (!r.ok) continue;
    const NoteDiagnosis& d = r.diagnosis;
    row(pieces[i].name.c_str(), r.played, r.found, d, d.medianLengthRatio, r.scoreNotes);
    played += r.played, found += r.found, scoreNotes += r.scoreNotes;
    sum.secondOnsets += d.secondOnsets, sum.below += d.below, sum.above += d.above, sum.atDrums += d.atDrums;
    sum.otherExtra += d.otherExtra, sum.merged += d.merged, sum.octave += d.octave,
        sum.otherMissed += d.otherMissed;
    lengths.push_back(d.medianLengthRatio);
  }
  std::sort(lengths.begin(), lengths.end());
  row("all", played, found, sum, lengths.empty() ? 0.0 : lengths[lengths.size() / 2], scoreNotes);
}

std::string MetreOf(const DevPiece& piece) {
  return std::to_string(piece.metreBeats) + "/" + std::to_string(piece.metreUnit) +
         (piece.pickupQuarters > 0.0 ? " pickup" : "");
}

}  // namespace

int RunDevSet(const DevSetOptions& options) {
  std::vector<DevPiece> all;
  std::string error;
  if (!LoadDevSet(options.folder, &all, &error)) {
    std::fprintf(stderr, "transcription_bench: %s\n", error.c_str());
    return 1;
  }
  std::vector<DevPiece> pieces;
  for (DevPiece& piece : all) {
    if (piece.name.find(options.only) != std::string::npos) pieces.push_back(std::move(piece));
  }
  if (!options.writeMidi.empty() || !options.writeWaves.empty()) {
    std::error_code ignored;
    std::filesystem::create_directories(options.writeMidi.empty() ? options.writeWaves : options.writeMidi,
                                        ignored);
    for (const DevPiece& piece : pieces) {
      const bool wrote = !options.writeMidi.empty()
                             ? WriteDevPieceMidi(piece, options.writeMidi / (piece.name + ".mid"))
                             : RenderPiece(options, piece, options.writeWaves / (piece.name + ".wav"));
      if (!wrote) {
        std::fprintf(stderr, "transcription_bench: cannot write %s\n", piece.name.c_str());
        return 1;
      }
    }
    return 0;
  }
  if (!std::filesystem::exists(options.soundfont)) {
    std::fprintf(stderr, "transcription_bench: no SoundFont at %s\n", options.soundfont.c_str());
    return 1;
  }

  // A few children at a time; each writes its files, the parent reads them when all are done.
  std::map<pid_t, size_t> running;
  size_t next = 0;
  while (next < pieces.size() || !running.empty()) {
    while (next < pieces.size() && static_cast<int>(running.size()) < std::max(1, options.jobs)) {
      std::filesystem::remove(PathsOf(options, pieces[next]).notes);
      std::fflush(nullptr);
      const pid_t pid = fork();
      if (pid < 0) break;
      if (pid == 0) RunPieceChild(options, pieces[next]);
      running[pid] = next++;
    }
    int status = 0;
    const pid_t done = waitpid(-1, &status, 0);
    if (done < 0) break;
    const auto it = running.find(done);
    if (it == running.end()) continue;
    std::fprintf(stderr, "transcription_bench: %s %s\n", pieces[it->second].name.c_str(),
                 WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "done" : "failed");
    running.erase(it);
  }

  std::printf("SoundFont: %s; analysis sections: %s\n\n",
              std::filesystem::path(options.soundfont).filename().c_str(),
              options.sections > 0 ? std::to_string(options.sections).c_str() : "one per core");
  std::printf(
      "| piece | kind | metre | bpm | notes | onset F | on+off F | found/played | score onset F | score "
      "on+dur F | "
      "tempo ratio | clefs right | one staff | grand staff |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  Means overall, melodies, pianos;
  std::vector<PieceResult> results;
  for (const DevPiece& piece : pieces) {
    results.push_back(Evaluate(options, piece));
    const PieceResult& r = results.back();
    overall.Add(piece, r);
    if (piece.kind == DevKind::kMelody) melodies.Add(piece, r);
    if (piece.kind == DevKind::kPiano) pianos.Add(piece, r);
    const std::string kind = std::string(KindName(piece)) + (piece.oneLine ? ", one line" : "");
    if (!r.ok) {
      std::printf("| %s | %s | %s | %.0f | %d | failed | | | | | | | | |\n", piece.name.c_str(), kind.c_str(),
                  MetreOf(piece).c_str(), piece.tempoQpm, r.played);
      continue;
    }
    char ratio[32] = "none";
    if (r.tempoRatio > 0.0) {
      const double factor = NearestTempoFactor(r.tempoRatio, IsCompound(piece));
      std::snprintf(ratio, sizeof ratio, factor == 1.0 ? "%.3f" : "%.3f (at %s)", r.tempoRatio,
                    TempoFactorName(factor).c_str());
    }
    std::printf("| %s | %s | %s | %.0f | %d | %.2f | %.2f | %.2f | %.2f | %.2f | %s | %d/%d | %s | %s |\n",
                piece.name.c_str(), kind.c_str(), MetreOf(piece).c_str(), piece.tempoQpm, r.played,
                r.notes.onsetF, r.notes.offsetF, r.played > 0 ? static_cast<double>(r.found) / r.played : 0.0,
                r.score.onsetF, r.score.onsetDurationF, ratio, r.score.rightClefs, r.score.staves,
                piece.oneLine ? (r.oneStaff ? "yes" : "no") : "–",
                piece.kind == DevKind::kPiano ? (r.grandStaff ? "yes" : "no") : "–");
    std::fflush(stdout);
  }
  PrintDiagnoses(pieces, results);
  std::printf(
      "\n| pieces | count | onset F | on+off F | found/played | score onset F | score on+dur F | tempo "
      "within 4 %% (of 2/3 in 6/8, 3/8) | "
      "within 4 %% of 1, 1/2 or 2 (of 1/3 to 4/3 in 6/8, 3/8) | clefs right | one staff | grand staff |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  overall.Print("all");
  melodies.Print("melodies");
  pianos.Print("piano");
  return 0;
}

}  // namespace melo_bench
