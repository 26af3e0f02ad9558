// The benchmark's set mode (devset_run.h): children that render a piece and run audio_to_score
// on it, the comparison of each result with its written piece, and the tables.
#include "devset_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "common/fluid_render.h"
#include "devset.h"
#include "note_column.h"
#include "score_column.h"

namespace melo_bench {

namespace {

// Passed both to the renderer and to the WAV writer. The two must agree, or the file would play at
// another speed and pitch than the written notes, whose times are in seconds.
constexpr int kRate = 44100;

// The files of one piece in the work folder, in the order PathsOf fills them by position, so a new
// field must go into the same place in both. `found` is only read and removed here; `truth` is
// written by MeasureNotes.
struct Paths {
  std::filesystem::path wav, xml, midi, csv, log, truth, found;
};

Paths PathsOf(const DevSetOptions& options, const DevPiece& piece) {
  // The extension is appended as text, so a piece name containing a dot keeps its whole name.
  const std::string base = (options.work / piece.name).string();
  return {base + ".wav", base + ".xml",   base + ".mid",  base + ".csv",
          base + ".log", base + ".truth", base + ".found"};
}

bool RenderPiece(const DevSetOptions& options, const DevPiece& piece, const std::filesystem::path& wav) {
  std::vector<float> audio;
  // The `&&` stops before the WAV is written when the rendering fails, so false means that either
  // step failed.
  return melo_test::FluidRender(options.soundfont, DevPiecePrograms(piece), DevPieceEvents(piece),
                                DevPieceSeconds(piece), kRate, &audio) &&
         melo_test::WriteMonoWave(wav.string(), audio, kRate, 0.7f);
}

// Runs `words` (a program and its arguments) with its standard output into `output` and its
// standard error into `log`; true when it exits with status 0.
bool RunInto(std::vector<std::string> words, const std::filesystem::path& output,
             const std::filesystem::path& log) {
  // The words come by value because execv takes non-const `char*` arguments, and the child points
  // straight into these strings.
  const pid_t pid = fork();
  if (pid == 0) {
    // The output is truncated for a fresh result, while the log is appended to, so two programs
    // run one after the other for a piece can share it.
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (out >= 0) dup2(out, STDOUT_FILENO);
    if (err >= 0) dup2(err, STDERR_FILENO);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // execv does no PATH search, so the first word must be a path to the program. It returns only
    // on failure; the message then goes to the redirected standard error, that is, into the log.
    execv(argv[0], argv.data());
    std::perror(argv[0]);
    // `_exit` skips the exit handlers and stdio flushing inherited from the parent. Status 127
    // makes the waiting side return false.
    _exit(127);
  }
  int status = 0;
  // A failed fork gives -1 and so false without waiting. A program killed by a signal is also
  // false, because WIFEXITED does not hold for it.
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The child's work: render, then run the shipped programs on the render as a user runs them:
// `transcribe PIECE.wav` for the notes found (CSV in seconds) and `audio_to_score PIECE.wav
// --musicxml PIECE.xml --midi PIECE.mid` for the score.
[[noreturn]] void RunPieceChild(const DevSetOptions& options, const DevPiece& piece) {
  const Paths paths = PathsOf(options, piece);
  // Status 3 marks a failed render, and 4 below a failed tool. The parent only tells 0 from the
  // rest.
  if (!RenderPiece(options, piece, paths.wav)) _exit(3);
  // RunInto appends to the log, so the one from an earlier run is removed before the first tool
  // starts.
  std::filesystem::remove(paths.log);
  const bool transcribed =
      RunInto({(options.tools / "transcribe").string(), paths.wav.string()}, paths.csv, paths.log);
  std::vector<std::string> words = {(options.tools / "audio_to_score").string(),
                                    paths.wav.string(),
                                    "--musicxml",
                                    paths.xml.string(),
                                    "--midi",
                                    paths.midi.string()};
  // "{metre}" in an option stands for the piece's time signature, as a user who knows it types it.
  for (std::string option : options.toolOptions) {
    // Only the first "{metre}" of each option is replaced, and 7 is its length in characters. For
    // a piece in 6/8, an option "x={metre}" becomes "x=6/8".
    const size_t at = option.find("{metre}");
    if (at != std::string::npos)
      option.replace(at, 7, std::to_string(piece.metreBeats) + "/" + std::to_string(piece.metreUnit));
    words.push_back(option);
  }
  // The score is attempted even when `transcribe` failed, so the log holds the messages of both
  // programs. Its standard output goes to PIECE.log.out, apart from the shared log.
  const bool scored = RunInto(words, paths.log.string() + ".out", paths.log);
  _exit(transcribed && scored ? 0 : 4);
}

// The notes of a text file of lines "onset offset key" (seconds, seconds, MIDI key).
std::vector<Note> ReadNoteLines(const std::filesystem::path& path) {
  std::vector<Note> notes;
  std::ifstream in(path);
  // Reading stops at the first line that does not give three numbers. A file that cannot be opened
  // gives an empty list, not an error.
  for (Note note; in >> note.onset >> note.offset >> note.pitch;) notes.push_back(note);
  return notes;
}

// The notes a piece plays (drums left out), and the onsets of its drum hits.
std::vector<Note> PlayedNotes(const DevPiece& piece, std::vector<double>* drumHits) {
  std::vector<Note> truth;
  for (const WrittenNote& note : piece.notes) {
    // A drum hit never enters the returned notes. Its onset is kept only when the caller passes a
    // list; callers that need just the pitched notes pass null.
    if (piece.parts[static_cast<size_t>(note.part)].drums) {
      if (drumHits != nullptr) drumHits->push_back(PlayedOnsetSeconds(piece, note));
      continue;
    }
    truth.push_back(
        {PlayedOnsetSeconds(piece, note), PlayedOffsetSeconds(piece, note), static_cast<double>(note.key)});
  }
  return truth;
}

// The note measures of every piece run: writes each piece's played notes beside its MIDI file,
// runs note_measure.py once over them all and reads back its F-measures, name to {onset F,
// onset and offset F}. A piece note_measure.py could not read has no entry.
std::map<std::string, std::pair<double, double>> MeasureNotes(const DevSetOptions& options,
                                                              const std::vector<DevPiece>& pieces) {
  std::string command =
      "/usr/bin/python3 '" + options.noteMeasure.string() + "' '" + options.work.string() + "'";
  for (const DevPiece& piece : pieces) {
    const Paths paths = PathsOf(options, piece);
    // The stream closes at the end of each pass, so every truth file is complete on disk before
    // the script starts below.
    std::ofstream out(paths.truth);
    char line[96];
    for (const Note& note : PlayedNotes(piece, nullptr)) {
      std::snprintf(line, sizeof line, "%.6f %.6f %d\n", note.onset, note.offset,
                    static_cast<int>(note.pitch));
      out << line;
    }
    command += " '" + piece.name + "'";
  }
  std::map<std::string, std::pair<double, double>> measured;
  // Flushing first puts the benchmark's own buffered messages ahead of whatever the script prints
  // to the shared standard error.
  std::fflush(nullptr);
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return measured;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    std::istringstream words(buffer);
    std::string name;
    double onsetF = 0.0, offsetF = 0.0;
    // A line counts only when it holds a name and two numbers. Any other output is dropped, so the
    // piece it was about stays out of the map and Evaluate marks it as failed.
    if (words >> name >> onsetF >> offsetF) measured[name] = {onsetF, offsetF};
  }
  // A failing script is only reported: the figures read before it ended are kept and returned.
  if (pclose(pipe) != 0) std::fprintf(stderr, "transcription_bench: note_measure.py failed\n");
  return measured;
}

// What Evaluate finds for one piece. When `ok` is false the other fields were never filled, so the
// tables test it before using them.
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

// Whether the piece is written on one system of two staves (a piano's hands, a chorale's upper and
// lower voices), so that each note's staff is part of the truth.
bool OnTwoStaves(const DevPiece& piece) {
  // The other pieces have no staff in their truth, and Evaluate gives their notes staff 0 instead
  // of the part's staff, which counts from 1.
  return piece.kind == DevKind::kPiano || piece.texture == "chorale";
}

// Compares one piece's files with its notation. Whether the piece counts as run depends on its
// entry in `measured` and on its MusicXML file, not on the child's exit status, which is only
// printed.
PieceResult Evaluate(const DevSetOptions& options, const DevPiece& piece,
                     const std::map<std::string, std::pair<double, double>>& measured) {
  PieceResult result;
  const Paths paths = PathsOf(options, piece);
  const auto notesMeasured = measured.find(piece.name);
  if (notesMeasured == measured.end() || !std::filesystem::exists(paths.xml)) return result;
  result.ok = true;
  const std::vector<Note> found = ReadNoteLines(paths.found);
  std::vector<double> drumHits;
  const std::vector<Note> truth = PlayedNotes(piece, &drumHits);
  std::vector<WrittenScoreNote> written;
  for (const WrittenNote& note : piece.notes) {
    const DevPart& part = piece.parts[static_cast<size_t>(note.part)];
    if (part.drums) continue;
    // The clef is the one expected for the note's part, carried on each note so that the
    // comparison can judge the staff the note ends up on.
    written.push_back({note.onsetQuarters, note.durationQuarters, note.key, part.clefSign,
                       OnTwoStaves(piece) ? part.staff : 0});
  }
  result.played = static_cast<int>(truth.size());
  result.found = static_cast<int>(found.size());
  result.notes = ScoreFoundNotes(truth, found);
  // The script's two F-measures replace those in the result of ScoreFoundNotes, so these lines
  // must follow that call. The other fields of that result stay.
  result.notes.onsetF = notesMeasured->second.first;
  result.notes.offsetF = notesMeasured->second.second;
  result.diagnosis = DiagnoseNotes(truth, found, drumHits);

  const ScoreRead read = ReadMusicXmlScore(paths.xml);
  result.scoreNotes = static_cast<int>(read.notes.size());
  // A piece played at 120 and written at 60 gives 0.5. With no tempo in the score the ratio is 0,
  // which the tables show as "none".
  result.tempoRatio = read.tempoQpm > 0.0 ? read.tempoQpm / piece.tempoQpm : 0.0;
  double factor = NearestTempoFactor(result.tempoRatio, IsCompound(piece));
  if (factor > 0.0) {
    result.score = CompareWithWritten(written, read.notes, factor);
  } else {
    // No tempo written: the score is taken at whichever of the related tempi fits it best.
    for (const double candidate : {1.0, 0.5, 2.0}) {
      const WrittenComparison tried = CompareWithWritten(written, read.notes, candidate);
      // The first candidate, 1.0, is taken whatever its result, so the score is always filled. A
      // later one must be strictly better, so a tie keeps the earlier candidate.
      if (candidate == 1.0 || tried.onsetF > result.score.onsetF) result.score = tried;
    }
  }
  std::set<std::pair<int, int>> staves;
  std::set<int> parts;
  for (const ScoreNote& note : read.notes) {
    // Staff numbers start again in each part, so a staff is identified by the pair. Two parts that
    // each use staff 1 count as two staves.
    staves.insert({note.part, note.staff});
    parts.insert(note.part);
  }
  // Worked out for every piece but shown only for one-line ones. A score without notes has no
  // staves and so gives false.
  result.oneStaff = staves.size() == 1;
  // Parts are counted from the notes, so a part without notes does not spoil a grand staff. The
  // note's part number is used as an index into the score's parts.
  if (parts.size() == 1) {
    const ScorePart& part = read.parts[static_cast<size_t>(*parts.begin())];
    // The size test must come before the two clefs are indexed.
    result.grandStaff = part.staves == 2 && read.braced && part.firstClefs.size() == 2 &&
                        part.firstClefs[0] == "G" && part.firstClefs[1] == "F";
  }
  return result;
}

// The sums of one group of pieces for the table of means.
struct Means {
  // `pieces` includes the failed ones, but the sums below hold only the others, so Print divides
  // by the difference.
  int pieces = 0, failed = 0;
  double onsetF = 0, offsetF = 0, foundPerPlayed = 0, scoreOnsetF = 0, scoreDurationF = 0;
  int tempoRight = 0, tempoRelated = 0, staves = 0, rightClefs = 0;
  int oneLine = 0, oneStaff = 0, piano = 0, grandStaff = 0;
  int staffed = 0, onWrittenStaff = 0;

  void Add(const DevPiece& piece, const PieceResult& r) {
    ++pieces;
    // A failed piece is counted and then left out of every mean, instead of pulling them down as a
    // zero.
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
    // The deviation is relative to the factor: a ratio of 0.51 against a factor of 0.5 gives 1.02,
    // 2 % off, and passes. Testing the factor first avoids a division by zero when no tempo is
    // known.
    const bool within = factor > 0.0 && std::fabs(r.tempoRatio / factor - 1.0) <= 0.03;
    // `tempoRight` counts a subset of `tempoRelated`: a score at half the tempo can be related
    // without being right.
    if (within && IsRightTempoFactor(factor, IsCompound(piece))) ++tempoRight;
    if (within) ++tempoRelated;
    staves += r.score.staves;
    rightClefs += r.score.rightClefs;
    // The comma joins both updates into one statement under the `if`; with a semicolon, the second
    // would run for every piece.
    if (piece.oneLine) ++oneLine, oneStaff += r.oneStaff ? 1 : 0;
    if (piece.kind == DevKind::kPiano) ++piano, grandStaff += r.grandStaff ? 1 : 0;
    // Notes are added up over the pieces, so the printed share weighs each piece by its number of
    // notes, unlike the F-measures, which weigh pieces equally.
    staffed += r.score.staffed;
    onWrittenStaff += r.score.onWrittenStaff;
  }

  void Print(const char* name) const {
    const int n = pieces - failed;
    // With no successful piece the divisor is 1, so the means print as 0.00.
    const double d = n > 0 ? n : 1;
    auto count = [](int yes, int of) {
      return of > 0 ? std::to_string(yes) + "/" + std::to_string(of) : "–";
    };
    char share[32] = "–";
    if (staffed > 0)
      std::snprintf(share, sizeof share, "%.2f", static_cast<double>(onWrittenStaff) / staffed);
    // The `c_str()` pointers belong to temporaries that live until the printf call has ended, so
    // they must stay inside this expression.
    std::printf("| %s | %d%s | %.2f | %.2f | %.2f | %.2f | %.2f | %s | %s | %s | %s | %s | %s |\n", name,
                pieces, failed > 0 ? (" (" + std::to_string(failed) + " failed)").c_str() : "", onsetF / d,
                offsetF / d, foundPerPlayed / d, scoreOnsetF / d, scoreDurationF / d,
                count(tempoRight, n).c_str(), count(tempoRelated, n).c_str(), share,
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
  // The last column divides by the notes played, which equals the pitched notes written:
  // PlayedNotes makes exactly one per written note and skips the drums. A piece without any prints
  // 0.00.
  const auto row = [](const char* name, int p, int f, const NoteDiagnosis& d, double length, int s) {
    std::printf("| %s | %d | %d | %d | %d | %d | %d | %d | %d | %d | %d | %.2f | %.2f |\n", name, p, f,
                d.secondOnsets, d.below, d.above, d.atDrums, d.otherExtra, d.merged, d.octave, d.otherMissed,
                length, p > 0 ? static_cast<double>(s) / p : 0.0);
  };
  for (size_t i = 0; i < pieces.size(); ++i) {
    // `results` runs parallel to `pieces`, one entry each in the same order, failed ones included.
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
  // The "all" row shows the median of the pieces' medians, each piece counting once whatever its
  // size. For an even count it is the upper middle value: of four, index 2, the third.
  std::sort(lengths.begin(), lengths.end());
  row("all", played, found, sum, lengths.empty() ? 0.0 : lengths[lengths.size() / 2], scoreNotes);
}

std::string MetreOf(const DevPiece& piece) {
  return std::to_string(piece.metreBeats) + "/" + std::to_string(piece.metreUnit) +
         (piece.pickupQuarters > 0.0 ? " pickup" : "");
}

}  // namespace

// Loads and filters the pieces, then either only writes them out or runs, measures and prints
// them. Returns 1 when the set cannot be loaded, a file cannot be written or the SoundFont is
// missing; pieces that fail in the run still give 0.
int RunDevSet(const DevSetOptions& options) {
  std::vector<DevPiece> all;
  std::string error;
  if (!LoadDevSet(options.folder, &all, &error)) {
    std::fprintf(stderr, "transcription_bench: %s\n", error.c_str());
    return 1;
  }
  std::vector<DevPiece> pieces;
  for (DevPiece& piece : all) {
    const int seed = GeneratedSeed(piece.name);
    // A half other than empty or "odd" selects the even seeds. Pieces without a seed (-1) drop out
    // as soon as a half is chosen: seed 7 passes for "odd", seed 8 does not.
    const bool inHalf = options.half.empty() || (seed >= 0 && (seed % 2 == 1) == (options.half == "odd"));
    const bool named = options.names.empty() || std::find(options.names.begin(), options.names.end(),
                                                          piece.name) != options.names.end();
    // A piece must pass all three filters. It is moved out of `all`, which must not be used after
    // this loop.
    if (inHalf && named && NameMatches(piece.name, options.only)) pieces.push_back(std::move(piece));
  }
  // In this mode no tool runs and nothing is measured. When both folders are given, only the MIDI
  // files are written.
  if (!options.writeMidi.empty() || !options.writeWaves.empty()) {
    std::error_code ignored;
    // The error is ignored because a folder that could not be made shows up as a failed write just
    // below.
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
    // At least one child is allowed, since zero jobs would otherwise never start a piece.
    while (next < pieces.size() && static_cast<int>(running.size()) < std::max(1, options.jobs)) {
      const Paths paths = PathsOf(options, pieces[next]);
      // Evaluate takes an existing MusicXML file as a sign of success, so one left from an earlier
      // run would hide a failure in this one.
      for (const std::filesystem::path& stale : {paths.xml, paths.midi, paths.csv, paths.found}) {
        std::error_code ignored;
        std::filesystem::remove(stale, ignored);
      }
      // Text still in the stdio buffers would be copied into the child and could be printed twice.
      std::fflush(nullptr);
      const pid_t pid = fork();
      // With other children running, the fork is tried again after one of them ends. With none
      // running, waitpid fails and ends the loop, and the pieces not started count as failed.
      if (pid < 0) break;
      // RunPieceChild never returns, so only the parent reaches the next line.
      if (pid == 0) RunPieceChild(options, pieces[next]);
      running[pid] = next++;
    }
    int status = 0;
    const pid_t done = waitpid(-1, &status, 0);
    if (done < 0) break;
    const auto it = running.find(done);
    if (it == running.end()) continue;
    // Progress goes to standard error, which keeps standard output for the tables.
    std::fprintf(stderr, "transcription_bench: %s %s\n", pieces[it->second].name.c_str(),
                 WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "done" : "failed");
    running.erase(it);
  }

  // Every piece is passed, failed ones too, and only after the last child has ended.
  const std::map<std::string, std::pair<double, double>> measured = MeasureNotes(options, pieces);
  std::vector<PieceResult> results;
  for (const DevPiece& piece : pieces) {
    results.push_back(Evaluate(options, piece, measured));
    const PieceResult& r = results.back();
    // The figures are handed over before the `tables` test, so a caller can collect them without
    // printing. Failed pieces are included, with their `ok` false.
    if (options.figures != nullptr)
      options.figures->push_back({piece.name, r.ok, r.notes.onsetF, r.notes.offsetF, r.score.onsetF});
  }
  if (!options.tables) return 0;
  std::string given;
  for (const std::string& option : options.toolOptions) given += " " + option;
  std::printf(
      "SoundFont: %s; each piece: audio_to_score PIECE.wav --musicxml PIECE.xml --midi PIECE.mid%s\n\n",
      std::filesystem::path(options.soundfont).filename().c_str(), given.c_str());
  std::printf(
      "| piece | texture | metre | bpm | notes | onset F | on+off F | found/played | score onset F | score "
      "on+dur F | tempo ratio | on the written staff | clefs right | one staff | grand staff |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  for (size_t i = 0; i < pieces.size(); ++i) {
    const DevPiece& piece = pieces[i];
    const PieceResult& r = results[i];
    const std::string kind = piece.texture + (piece.oneLine ? ", one line" : "");
    if (!r.ok) {
      // The note count comes from the piece itself because `r.played` is still 0 here. The empty
      // cells fill the row up to the header's 15 columns.
      std::printf("| %s | %s | %s | %.0f | %d | failed | | | | | | | | | |\n", piece.name.c_str(),
                  kind.c_str(), MetreOf(piece).c_str(), piece.tempoQpm,
                  static_cast<int>(PlayedNotes(piece, nullptr).size()));
      continue;
    }
    char ratio[32] = "none";
    if (r.tempoRatio > 0.0) {
      const double factor = NearestTempoFactor(r.tempoRatio, IsCompound(piece));
      // At factor 1.0 the shorter format is used and the name argument is simply ignored, which
      // printf allows.
      std::snprintf(ratio, sizeof ratio, factor == 1.0 ? "%.3f" : "%.3f (at %s)", r.tempoRatio,
                    TempoFactorName(factor).c_str());
    }
    const std::string staff =
        r.score.staffed > 0 ? std::to_string(r.score.onWrittenStaff) + "/" + std::to_string(r.score.staffed)
                            : "–";
    std::printf(
        "| %s | %s | %s | %.0f | %d | %.2f | %.2f | %.2f | %.2f | %.2f | %s | %s | %d/%d | %s | %s |\n",
        piece.name.c_str(), kind.c_str(), MetreOf(piece).c_str(), piece.tempoQpm, r.played, r.notes.onsetF,
        r.notes.offsetF, r.played > 0 ? static_cast<double>(r.found) / r.played : 0.0, r.score.onsetF,
        r.score.onsetDurationF, ratio, staff.c_str(), r.score.rightClefs, r.score.staves,
        piece.oneLine ? (r.oneStaff ? "yes" : "no") : "–",
        piece.kind == DevKind::kPiano ? (r.grandStaff ? "yes" : "no") : "–");
    std::fflush(stdout);
  }
  PrintDiagnoses(pieces, results);

  // The means: over every piece and per texture, for a generated set each half apart.
  std::vector<std::string> textures;
  // Textures are kept in the order they first appear; walking the map `byTexture` would print them
  // alphabetically.
  for (const DevPiece& piece : pieces) {
    if (std::find(textures.begin(), textures.end(), piece.texture) == textures.end())
      textures.push_back(piece.texture);
  }
  std::vector<std::pair<std::string, int>> halves;  // name, seed parity (-1 every piece)
  bool generated = false;
  // One generated name is enough to switch the means to halves, and pieces without a seed are then
  // left out of them.
  for (const DevPiece& piece : pieces) generated = generated || GeneratedSeed(piece.name) >= 0;
  if (generated && options.half != "even") halves.emplace_back("tuning half (odd seeds): ", 1);
  if (generated && options.half != "odd") halves.emplace_back("held-out half (even seeds): ", 0);
  if (!generated) halves.emplace_back("", -1);
  for (const auto& [halfName, parity] : halves) {
    std::printf(
        "\n| pieces | count | onset F | on+off F | found/played | score onset F | score on+dur F | tempo "
        "within 3 %% (of 2/3 in 6/8, 3/8) | "
        "within 3 %% of 1, 1/2 or 2 (of 1/3 to 4/3 in 6/8, 3/8) | notes on the written staff | clefs right | "
        "one staff | grand staff |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    Means overall;
    std::map<std::string, Means> byTexture;
    for (size_t i = 0; i < pieces.size(); ++i) {
      const int seed = GeneratedSeed(pieces[i].name);
      // Parity -1 takes every piece. Otherwise seed 7 goes to the half with parity 1 and seed 8 to
      // the one with parity 0.
      if (parity >= 0 && (seed < 0 || seed % 2 != parity)) continue;
      overall.Add(pieces[i], results[i]);
      byTexture[pieces[i].texture].Add(pieces[i], results[i]);
    }
    overall.Print((halfName + "all").c_str());
    // A texture with no piece in this half gets an empty entry from `[]` and prints as a row with
    // count 0.
    for (const std::string& texture : textures) byTexture[texture].Print((halfName + texture).c_str());
  }
  return 0;
}

// `only` is a comma-separated list, and one part found anywhere in the name is enough: "waltz,g1"
// matches "g12". Matching is case-sensitive.
bool NameMatches(const std::string& name, const std::string& only) {
  if (only.empty()) return true;
  size_t from = 0;
  while (from <= only.size()) {
    // Without a further comma, `find` gives npos and the minimum turns it into the end of the
    // text. `from` then becomes size + 1, which ends the loop.
    const size_t comma = std::min(only.find(',', from), only.size());
    const std::string part = only.substr(from, comma - from);
    // Empty parts are skipped, since an empty text is found in every name: "a," matches like "a",
    // and "," alone matches nothing.
    if (!part.empty() && name.find(part) != std::string::npos) return true;
    from = comma + 1;
  }
  return false;
}

// A generated piece is named with "g" and a digit: "g12-x" gives 12, as atoi stops at the first
// non-digit, while "gavotte" gives -1. The cast keeps isdigit defined for characters outside
// ASCII.
int GeneratedSeed(const std::string& name) {
  if (name.size() < 2 || name[0] != 'g' || !std::isdigit(static_cast<unsigned char>(name[1]))) return -1;
  return std::atoi(name.c_str() + 1);
}

}  // namespace melo_bench
