// The transcription benchmark: makes its own test audio (additive synthesis here, and FluidSynth
// renders with the TimGM6mb soundfont of note lists written here) and runs the shipped programs on
// it as a user runs them: `transcribe WAV --sections N --max-notes M` at maximum notes 1 and 12
// with 1, 2, 4 and 8 sections, whose notes found that the track's level filter shows (those that
// go into the score) are scored against the notes played, and `audio_to_score WAV --musicxml XML`
// with the program's own settings for the score. One table: note F-measure on onsets (50 ms, 50
// cents), the same also asking for offsets (within 20 % of the duration or 50 ms), octave errors,
// real-time factor (of the whole program run) and peak memory; and the score column: the notes of
// the score, read back from its MusicXML in musical time (score_column.h).
//
// The speed of the whole road is measured apart, on a minute of each piece (the piece played again
// and again), as a song of that length would be opened: with 8 sections the sections then carry
// like music, which the short pieces, cut into eight parts of a second, do not.
//
// Each program runs as its own process, so its peak memory is its own.
//
// transcription_bench [--soundfont FILE] [--quick] [--write DIR]
//   --quick: max-notes 12 with 1 and 8 sections only; --write: writes the pieces as WAV files
//   into DIR and stops.
// transcription_bench --devset [--folder DIR] [--soundfont FILE] [--only SUBSTRING] [--half odd|even]
//                     [--jobs N] [--tool-option ARG]... [--keep DIR] [--write DIR | --write-midi DIR]
//   the development set (devset_run.h; the pieces of bench/transcription/devset, or of DIR, such
//   as a set written by generate_set.py), rendered with FluidR3 when installed and taken through
//   build/bin/audio_to_score as a user runs it: the pieces whose file name holds SUBSTRING or one
//   of its comma-separated parts (of a generated set, those of odd or even seeds), N at a time;
//   --tool-option: one more word of audio_to_score's command line, given to every run after its files (none
//   by default; "{metre}" in it stands for the piece's time signature: --tool-option --time --tool-option
//   {metre});
//   --keep: the renders, scores (MusicXML), MIDI files and notes found stay in DIR; --write
//   and --write-midi write the renders or the MIDI files into DIR and stop.
// transcription_bench --guard-baseline DIR | --guard DIR [the --devset options but --write...]
//   the guard of a change to the analysis's arithmetic (guard.h): --guard-baseline writes DIR's
//   baseline (a plain run and five perturbed ones; only a build configured with -DMELO_PERTURB=ON
//   can), --guard runs the baseline's pieces with this build and prints PASS or FAIL.
// transcription_bench --speed [--only NAME[,NAME...]] [--sections N] [--seconds S] [--soundfont FILE]
//   the speed of the whole road alone: S seconds (default 60) of each piece whose name holds one
//   of the NAMEs through `transcribe --max-notes 12 --sections N` (default 1, then 8); one table row
//   per run with the real-time factor, the CPU seconds per second of audio and the peak memory.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/fluid_render.h"
#include "common/run_folder.h"
#include "devset_run.h"
#include "guard.h"
#include "note_column.h"
#include "score_column.h"

namespace {

constexpr int kRate = 44100;

using melo_bench::Note;

struct Piece {
  std::string name;
  bool monophonic = false;
  bool piano = false;
  std::vector<Note> truth;
  std::vector<float> audio;     // mono, -1..1
  double quarterSeconds = 0.5;  // the quarter note as written
};

// ---- Additive synthesis -----------------------------------------------------------------------

struct Tone {
  Note note;
  double vibratoDepth = 0.0;  // semitones
  double inharmonicity = 0.0;
  int harmonics = 10;
  double level = 0.2;
};

void AddTone(std::vector<float>& out, const Tone& tone) {
  const double f0 = 440.0 * std::pow(2.0, (tone.note.pitch - 69.0) / 12.0);
  const size_t first = static_cast<size_t>(tone.note.onset * kRate);
  const size_t end = std::min(out.size(), static_cast<size_t>((tone.note.offset + 0.08) * kRate));
  double phase = 0.0;
  for (size_t i = first; i < end; ++i) {
    const double t = static_cast<double>(i - first) / kRate;
    const double vib = tone.vibratoDepth * std::sin(2.0 * M_PI * 5.5 * t) * std::min(1.0, t / 0.15);
    phase += 2.0 * M_PI * f0 * std::pow(2.0, vib / 12.0) / kRate;
    double env = std::min(1.0, t / 0.015) * (0.6 + 0.4 * std::exp(-t * 4.0));
    const double after = static_cast<double>(i) / kRate - tone.note.offset;
    if (after > 0.0) env *= std::exp(-after / 0.02);
    double v = 0.0;
    for (int h = 1; h <= tone.harmonics; ++h) {
      const double stretch = std::sqrt(1.0 + tone.inharmonicity * (h * h - 1.0));
      if (f0 * h * stretch > 16000.0) break;
      v += std::sin(h * stretch * phase) / std::pow(h, 1.1);
    }
    out[i] += static_cast<float>(tone.level * env * v);
  }
}

Piece AdditiveMelody() {
  Piece p{"additive melody", true, false, {}, std::vector<float>(static_cast<size_t>(6.5 * kRate), 0.0f)};
  const int pitches[] = {60, 62, 64, 65, 67, 69, 71, 72, 71, 67, 64, 60};
  for (int i = 0; i < 12; ++i) {
    Tone tone;
    tone.note = {0.2 + 0.5 * i, 0.2 + 0.5 * i + 0.42, static_cast<double>(pitches[i])};
    tone.vibratoDepth = (i % 3 == 2) ? 0.25 : 0.0;
    tone.inharmonicity = 0.0002;
    AddTone(p.audio, tone);
    p.truth.push_back(tone.note);
  }
  return p;
}

Piece AdditiveChords() {
  Piece p{"additive chords", false, false, {}, std::vector<float>(static_cast<size_t>(6.5 * kRate), 0.0f)};
  const int chords[4][3] = {{60, 64, 67}, {65, 69, 72}, {67, 71, 74}, {60, 64, 72}};
  for (int c = 0; c < 4; ++c) {
    for (int k : chords[c]) {
      Tone tone;
      tone.note = {0.2 + 1.5 * c, 0.2 + 1.5 * c + 1.3, static_cast<double>(k)};
      tone.level = 0.12;
      AddTone(p.audio, tone);
      p.truth.push_back(tone.note);
    }
  }
  return p;
}

// ---- FluidSynth renders -------------------------------------------------------------------------

using Event = melo_test::FluidEvent;

bool Render(const std::string& soundfont, const std::vector<std::pair<int, int>>& programs,
            std::vector<Event> events, double seconds, std::vector<float>* out) {
  return melo_test::FluidRender(soundfont, programs, std::move(events), seconds, kRate, out);
}

void AddNote(Piece* p, std::vector<Event>* events, int channel, int key, double onset, double offset,
             int velocity) {
  events->push_back({onset, channel, key, velocity});
  events->push_back({offset, channel, key, 0});
  if (channel != 9) p->truth.push_back({onset, offset, static_cast<double>(key)});
}

Piece SynthMelody(const std::string& soundfont, const std::string& name, int program, int low) {
  Piece p{name, true, false, {}, {}};
  std::vector<Event> events;
  const int steps[] = {0, 2, 4, 5, 7, 9, 7, 5, 4, 2, 4, 0};
  for (int i = 0; i < 12; ++i)
    AddNote(&p, &events, 0, low + steps[i], 0.2 + 0.5 * i, 0.2 + 0.5 * i + 0.42, 100);
  Render(soundfont, {{0, program}}, events, 6.8, &p.audio);
  return p;
}

Piece PianoChords(const std::string& soundfont) {
  Piece p{"piano chords", false, true, {}, {}};
  std::vector<Event> events;
  const int chords[4][3] = {{60, 64, 67}, {57, 60, 64}, {65, 69, 72}, {67, 71, 74}};
  for (int c = 0; c < 4; ++c) {
    for (int k : chords[c]) AddNote(&p, &events, 0, k, 0.2 + 1.5 * c, 0.2 + 1.5 * c + 1.3, 90);
  }
  Render(soundfont, {{0, 0}}, events, 6.6, &p.audio);
  return p;
}

Piece PianoTwoHands(const std::string& soundfont) {
  Piece p{"piano two hands", false, true, {}, {}};
  std::vector<Event> events;
  const int melody[] = {72, 74, 76, 77, 79, 77, 76, 74, 72, 71, 72, 74, 76, 74, 72, 71};
  const int bass[] = {48, 53, 55, 48};
  for (int i = 0; i < 16; ++i)
    AddNote(&p, &events, 0, melody[i], 0.2 + 0.375 * i, 0.2 + 0.375 * i + 0.33, 95);
  for (int i = 0; i < 4; ++i) AddNote(&p, &events, 0, bass[i], 0.2 + 1.5 * i, 0.2 + 1.5 * i + 1.4, 80);
  Render(soundfont, {{0, 0}}, events, 6.6, &p.audio);
  p.quarterSeconds = 0.75;  // eighths over half notes
  return p;
}

Piece MelodyWithDrums(const std::string& soundfont) {
  Piece p{"melody with drums", false, false, {}, {}};
  std::vector<Event> events;
  const int melody[] = {67, 69, 71, 72, 74, 72, 71, 69, 67, 66, 67, 69};
  for (int i = 0; i < 12; ++i) AddNote(&p, &events, 0, melody[i], 0.2 + 0.5 * i, 0.2 + 0.5 * i + 0.42, 100);
  for (int i = 0; i < 24; ++i) {
    const double t = 0.2 + 0.25 * i;
    AddNote(&p, &events, 9, 42, t, t + 0.1, 70);  // closed hi-hat
    if (i % 4 == 0) AddNote(&p, &events, 9, 36, t, t + 0.1, 100);
    if (i % 4 == 2) AddNote(&p, &events, 9, 38, t, t + 0.1, 90);
  }
  Render(soundfont, {{0, 56}}, events, 6.8, &p.audio);
  return p;
}

bool WriteWave(const std::filesystem::path& path, const std::vector<float>& audio) {
  return melo_test::WriteMonoWave(path.string(), audio, kRate, 0.7f);
}

// ---- Running the shipped programs -------------------------------------------------------------

// The folder of the shipped programs: the benchmark is built beside them.
std::filesystem::path ToolsFolder() {
  std::error_code ignored;
  return std::filesystem::read_symlink("/proc/self/exe", ignored).parent_path();
}

struct ProgramRun {
  bool ok = false;  // exited with status 0
  std::string output;
  double seconds = 0.0;     // wall clock, start to exit
  double cpuSeconds = 0.0;  // user and system time
  double peakMb = 0.0;
};

// Runs build/bin/PROGRAM with `arguments` as a user runs it, its standard output kept and its
// standard error dropped.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
  ProgramRun run;
  std::vector<std::string> words = {(ToolsFolder() / program).string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  int fds[2];
  if (pipe(fds) != 0) return run;
  std::fflush(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDERR_FILENO);
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return run;
  }
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    run.output.append(buffer, static_cast<size_t>(got));
  }
  close(fds[0]);
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  run.peakMb = usage.ru_maxrss / 1024.0;
  return run;
}

struct RunResult {
  bool ok = false;
  std::vector<Note> found;
  double seconds = 0.0;
  double peakMb = 0.0;
};

// `transcribe WAV --sections N --max-notes M`: the notes it finds that the level filter shows
// (its CSV: onset, offset, frequency, MIDI note, cents, level, track, shown).
RunResult RunTranscribe(const std::filesystem::path& wav, int maxNotes, int sections) {
  RunResult result;
  const ProgramRun run = RunProgram("transcribe", {wav.string(), "--sections", std::to_string(sections),
                                                   "--max-notes", std::to_string(maxNotes)});
  if (!run.ok) return result;
  result.ok = true;
  result.seconds = run.seconds;
  result.peakMb = run.peakMb;
  std::istringstream lines(run.output);
  for (std::string line; std::getline(lines, line);) {
    double onset = 0, offset = 0, hertz = 0, key = 0, cents = 0, level = 0;
    int track = 0, shown = 0;
    if (std::sscanf(line.c_str(), "%lf,%lf,%lf,%lf,%lf,%lf,%d,%d", &onset, &offset, &hertz, &key, &cents,
                    &level, &track, &shown) == 8 &&
        shown == 1)
      result.found.push_back({onset, offset, key + cents / 100.0});
  }
  return result;
}

// The notes of the score `audio_to_score WAV --musicxml XML` makes, as a user runs it.
std::vector<melo_bench::ScoreNote> RunAudioToScore(const std::filesystem::path& wav) {
  const std::filesystem::path xml = std::filesystem::path(wav).replace_extension(".xml");
  std::filesystem::remove(xml);
  RunProgram("audio_to_score", {wav.string(), "--musicxml", xml.string()});
  return melo_bench::ReadMusicXmlNotes(xml);
}

// ---- Speed alone ---------------------------------------------------------------------------------

int RunSpeed(const std::vector<Piece>& pieces, const std::filesystem::path& folder, const std::string& only,
             int sections, double seconds) {
  const std::vector<int> sectionsList = sections > 0 ? std::vector<int>{sections} : std::vector<int>{1, 8};
  std::printf(
      "| piece | seconds | sections | real-time factor | CPU s per audio s | peak MB |\n"
      "|---|---|---|---|---|---|\n");
  int failed = 0;
  for (const Piece& piece : pieces) {
    if (!melo_bench::NameMatches(piece.name, only)) continue;
    const std::filesystem::path wav = folder / (piece.name + " (speed).wav");
    std::vector<float> audio;
    while (static_cast<double>(audio.size()) < seconds * kRate) {
      audio.insert(audio.end(), piece.audio.begin(), piece.audio.end());
    }
    if (!WriteWave(wav, audio)) return 1;
    const double audioSeconds = static_cast<double>(audio.size()) / kRate;
    for (int n : sectionsList) {
      const ProgramRun run =
          RunProgram("transcribe", {wav.string(), "--sections", std::to_string(n), "--max-notes", "12"});
      if (!run.ok || run.seconds <= 0.0) {
        std::printf("| %s | %.0f | %d | failed | | |\n", piece.name.c_str(), audioSeconds, n);
        ++failed;
        continue;
      }
      std::printf("| %s | %.0f | %d | %.2f | %.3f | %.0f |\n", piece.name.c_str(), audioSeconds, n,
                  audioSeconds / run.seconds, run.cpuSeconds / audioSeconds, run.peakMb);
      std::fflush(stdout);
    }
  }
  return failed > 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string soundfont;
  bool quick = false;
  bool devset = false;
  bool speed = false;
  double speedSeconds = 60.0;
  std::string writeTo;
  int sections = 0;
  melo_bench::DevSetOptions dev;
  dev.folder = MELO_DEVSET_DIR;
  std::filesystem::path guard;
  bool guardBaseline = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--soundfont" && i + 1 < argc) {
      soundfont = argv[++i];
    } else if (arg == "--write" && i + 1 < argc) {
      writeTo = argv[++i];
    } else if (arg == "--quick") {
      quick = true;
    } else if (arg == "--speed") {
      speed = true;
    } else if (arg == "--seconds" && i + 1 < argc) {
      speedSeconds = std::clamp(std::atof(argv[++i]), 1.0, 3600.0);
    } else if (arg == "--devset") {
      devset = true;
    } else if ((arg == "--guard" || arg == "--guard-baseline") && i + 1 < argc) {
      devset = true;
      guardBaseline = arg == "--guard-baseline";
      guard = argv[++i];
    } else if (arg == "--folder" && i + 1 < argc) {
      dev.folder = argv[++i];
    } else if (arg == "--sections" && i + 1 < argc) {
      sections = std::clamp(std::atoi(argv[++i]), 0, 64);
    } else if (arg == "--tool-option" && i + 1 < argc) {
      dev.toolOptions.emplace_back(argv[++i]);
    } else if (arg == "--half" && i + 1 < argc &&
               (std::strcmp(argv[i + 1], "odd") == 0 || std::strcmp(argv[i + 1], "even") == 0)) {
      dev.half = argv[++i];
    } else if (arg == "--keep" && i + 1 < argc) {
      dev.work = argv[++i];
    } else if (arg == "--only" && i + 1 < argc) {
      dev.only = argv[++i];
    } else if (arg == "--jobs" && i + 1 < argc) {
      dev.jobs = std::clamp(std::atoi(argv[++i]), 1, 64);
    } else if (arg == "--write-midi" && i + 1 < argc) {
      dev.writeMidi = argv[++i];
    } else {
      std::fprintf(
          stderr,
          "usage: transcription_bench [--soundfont FILE] [--quick] [--write DIR]\n"
          "       transcription_bench --devset [--folder DIR] [--soundfont FILE] [--only SUBSTRING] "
          "[--half odd|even] [--jobs N] "
          "[--tool-option ARG]... [--keep DIR] [--write DIR | --write-midi DIR]\n"
          "       transcription_bench --guard-baseline DIR | --guard DIR [--folder DIR] [--soundfont FILE] "
          "[--only SUBSTRING] [--half odd|even] [--jobs N] [--tool-option ARG]... [--keep DIR]\n"
          "       transcription_bench --speed [--only NAME[,NAME...]] [--sections N] [--seconds S] "
          "[--soundfont FILE]\n");
      return 2;
    }
  }
  const std::filesystem::path& folder = melo_test::RunFolder("melo-bench-transcription");
  setenv("HOME", folder.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
  setenv("XDG_DOCUMENTS_DIR", (folder / "documents").c_str(), 1);
  if (devset) {
    // The development set sounds most like real instruments with FluidR3 where it is installed.
    dev.soundfont = !soundfont.empty() ? soundfont
                    : !melo_test::SystemSoundFont("FluidR3_GM.sf2").empty()
                        ? melo_test::SystemSoundFont("FluidR3_GM.sf2")
                        : "/usr/share/sounds/sf2/TimGM6mb.sf2";
    if (dev.work.empty()) dev.work = folder;
    std::error_code ignored;
    std::filesystem::create_directories(dev.work, ignored);
    dev.writeWaves = writeTo;
    // The shipped programs are built beside the benchmark; the note measure lies beside the set.
    dev.tools = std::filesystem::read_symlink("/proc/self/exe", ignored).parent_path();
    dev.noteMeasure = std::filesystem::path(MELO_DEVSET_DIR).parent_path() / "note_measure.py";
    if (!guard.empty() && dev.writeWaves.empty() && dev.writeMidi.empty())
      return guardBaseline ? melo_bench::RunGuardBaseline(dev, guard) : melo_bench::RunGuard(dev, guard);
    return melo_bench::RunDevSet(dev);
  }
  if (soundfont.empty()) soundfont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  std::vector<Piece> pieces = {AdditiveMelody(), AdditiveChords()};
  if (std::filesystem::exists(soundfont)) {
    pieces.push_back(SynthMelody(soundfont, "flute melody", 73, 72));
    pieces.push_back(SynthMelody(soundfont, "violin melody", 40, 67));
    pieces.push_back(SynthMelody(soundfont, "voice melody", 53, 60));
    pieces.push_back(PianoChords(soundfont));
    pieces.push_back(PianoTwoHands(soundfont));
    pieces.push_back(MelodyWithDrums(soundfont));
  } else {
    std::fprintf(stderr, "transcription_bench: no soundfont at %s; additive pieces only\n",
                 soundfont.c_str());
  }
  if (speed) return RunSpeed(pieces, folder, dev.only, sections, speedSeconds);
  if (!writeTo.empty()) {
    for (const Piece& piece : pieces) {
      if (!WriteWave(std::filesystem::path(writeTo) / (piece.name + ".wav"), piece.audio)) return 1;
    }
    return 0;
  }
  const std::vector<int> maxNotesList = quick ? std::vector<int>{12} : std::vector<int>{1, 12};
  const std::vector<int> sectionsList = quick ? std::vector<int>{1, 8} : std::vector<int>{1, 2, 4, 8};

  std::printf(
      "| piece | max notes | sections | onset F | onset+offset F | octave errors | real-time factor | peak "
      "MB | score F |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|\n");
  double monoSum = 0.0;
  int monoCount = 0;
  double pianoSum = 0.0;
  int pianoCount = 0;
  double monoScoreSum = 0.0;
  double pianoScoreSum = 0.0;
  double audio8 = 0.0;
  double wall8 = 0.0;
  for (const Piece& piece : pieces) {
    const std::filesystem::path wav = folder / (piece.name + ".wav");
    if (!WriteWave(wav, piece.audio)) return 1;
    const double audioSeconds = static_cast<double>(piece.audio.size()) / kRate;
    // The score as audio_to_score makes it, with the program's own settings.
    const std::vector<melo_bench::ScoreNote> score = RunAudioToScore(wav);
    for (int maxNotes : maxNotesList) {
      for (int sections : sectionsList) {
        const RunResult run = RunTranscribe(wav, maxNotes, sections);
        if (!run.ok) {
          std::printf("| %s | %d | %d | failed | | | | | |\n", piece.name.c_str(), maxNotes, sections);
          continue;
        }
        const melo_bench::NoteScore s = melo_bench::ScoreFoundNotes(piece.truth, run.found);
        const double rtf = run.seconds > 0.0 ? audioSeconds / run.seconds : 0.0;
        std::vector<melo_bench::PlayedNote> played;
        for (const Note& n : piece.truth) played.push_back({n.onset, static_cast<int>(std::lround(n.pitch))});
        const double scoreF = melo_bench::ScoreNoteF(played, piece.quarterSeconds, score);
        std::printf("| %s | %d | %d | %.2f | %.2f | %d | %.1f | %.0f | %.2f |\n", piece.name.c_str(),
                    maxNotes, sections, s.onsetF, s.offsetF, s.octaveErrors, rtf, run.peakMb, scoreF);
        std::fflush(stdout);
        if (piece.monophonic && maxNotes == 12) {
          monoSum += s.onsetF;
          monoScoreSum += scoreF;
          ++monoCount;
        }
        if (piece.piano && maxNotes == 12) {
          pianoSum += s.onsetF;
          pianoScoreSum += scoreF;
          ++pianoCount;
        }
        if (sections == 8 && maxNotes == 12) {
          audio8 += audioSeconds;
          wall8 += run.seconds;
        }
      }
    }
  }
  std::printf("\nmean onset F, monophonic melodies (max notes 12): %.2f (target 0.90)\n",
              monoCount > 0 ? monoSum / monoCount : 0.0);
  std::printf("mean onset F, piano pieces (max notes 12): %.2f (target 0.75)\n",
              pianoCount > 0 ? pianoSum / pianoCount : 0.0);
  std::printf("mean score note F, steady-tempo melodies (max notes 12): %.2f (target 0.80)\n",
              monoCount > 0 ? monoScoreSum / monoCount : 0.0);
  std::printf("mean score note F, piano pieces (max notes 12): %.2f\n",
              pianoCount > 0 ? pianoScoreSum / pianoCount : 0.0);
  std::printf("short pieces with 8 sections: %.1f x real time\n", wall8 > 0.0 ? audio8 / wall8 : 0.0);

  // A minute of each piece, max notes 12, 8 sections.
  constexpr double kLongSeconds = 60.0;
  std::printf(
      "\n| piece, played for a minute | sections | real-time factor | peak MB |\n|---|---|---|---|\n");
  double longAudio = 0.0;
  double longWall = 0.0;
  for (const Piece& piece : pieces) {
    const std::filesystem::path wav = folder / (piece.name + " (a minute).wav");
    std::vector<float> audio;
    while (static_cast<double>(audio.size()) < kLongSeconds * kRate) {
      audio.insert(audio.end(), piece.audio.begin(), piece.audio.end());
    }
    if (!WriteWave(wav, audio)) return 1;
    const RunResult run = RunTranscribe(wav, 12, 8);
    if (!run.ok) {
      std::printf("| %s | 8 | failed | |\n", piece.name.c_str());
      continue;
    }
    const double audioSeconds = static_cast<double>(audio.size()) / kRate;
    std::printf("| %s | 8 | %.1f | %.0f |\n", piece.name.c_str(),
                run.seconds > 0.0 ? audioSeconds / run.seconds : 0.0, run.peakMb);
    std::fflush(stdout);
    longAudio += audioSeconds;
    longWall += run.seconds;
  }
  std::printf("\nwhole road with 8 sections (a minute of each piece): %.1f x real time (target 10)\n",
              longWall > 0.0 ? longAudio / longWall : 0.0);
  return 0;
}
