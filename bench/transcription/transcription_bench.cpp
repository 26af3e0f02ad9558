// The transcription benchmark: makes its own test audio (additive synthesis here, and FluidSynth
// renders with the TimGM6mb soundfont of note lists written here), opens each piece through the
// program's open road at maximum notes 1 and 12 with 1, 2, 4 and 8 sections, scores the notes
// found that the track's level filter shows (those that go into the score) against the notes played and
// prints one table: note F-measure on onsets (50 ms, 50 cents), the same also asking for offsets (within 20 %
// of the duration or 50 ms), octave errors, real-time factor and peak memory; and the score column: the notes
// of the score made from the piece, read back from its MusicXML export in musical time (score_column.h).
//
// The speed of the whole road is measured apart, on a minute of each piece (the piece played again
// and again), as a song of that length would be opened: with 8 sections the sections then carry
// like music, which the short pieces, cut into eight parts of a second, do not.
//
// Each analysis runs in a child process, so its peak memory is its own.
//
// transcription_bench [--soundfont FILE] [--quick] [--write DIR]
//   --quick: max-notes 12 with 1 and 8 sections only; --write: writes the pieces as WAV files
//   into DIR and stops.
// transcription_bench --devset [--folder DIR] [--soundfont FILE] [--only SUBSTRING] [--jobs N]
//                     [--sections N] [--keep DIR] [--write DIR | --write-midi DIR]
//   the development set (devset_run.h; the pieces of bench/transcription/devset, or of DIR),
//   rendered with FluidR3 when installed: the pieces whose file name holds SUBSTRING, N at a time;
//   --sections: analysis sections of each piece (default one per core, as the program takes);
//   --keep: the renders, scores (MusicXML) and notes found stay in DIR; --write
//   and --write-midi write the renders or the MIDI files into DIR and stop.
// transcription_bench --speed [--only NAME[,NAME...]] [--sections N] [--seconds S] [--soundfont FILE]
//   the speed of the whole road alone: S seconds (default 60) of each piece whose name holds one
//   of the NAMEs, max notes 12, with N sections (default 1, then 8); one table row per run with
//   the real-time factor, the CPU seconds per second of audio, the peak memory and the balance of
//   the sections (the slowest section's CPU time and the last section's finish against the mean).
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
#include <string>
#include <utility>
#include <vector>

#include "analysis/analysis_globals.h"
#include "analysis/analysis_workers.h"
// A build of an older tree (the speed comparison builds one with this driver) may not measure the
// sections' load.
#if __has_include("analysis/section_load.h")
#include "analysis/section_load.h"
#define MELO_HAVE_SECTION_LOAD 1
#endif
#include "audio/open_wave_file.h"
#include "common/fluid_render.h"
#include "common/run_folder.h"
#include "devset_run.h"
#include "host/ui.h"
#include "note_column.h"
#include "road_child.h"
#include "score_column.h"
#include "shell/document.h"
#include "shell/headless_open.h"
#include "shell/start_up.h"
#include "song/note_helpers.h"
#include "song/song_globals.h"
#include "song/track_table.h"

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

// ---- Running and scoring ------------------------------------------------------------------------

struct RunResult {
  bool ok = false;
  std::vector<Note> found;
  double seconds = 0.0;
  double peakMb = 0.0;
  std::vector<melo_bench::ScoreNote> score;
};

std::filesystem::path ScorePathOf(const std::filesystem::path& wav) {
  return std::filesystem::path(wav).replace_extension(".xml");
}

// A child process that has started the application with these settings, for one run of the road.
struct RoadChild {
  pid_t pid = -1;  // 0 in the child
  int fds[2] = {-1, -1};
};

RoadChild ForkRoadChild(int maxNotes, int sections) {
  RoadChild child;
  if (pipe(child.fds) != 0) return child;
  std::fflush(nullptr);
  child.pid = fork();
  if (child.pid == 0) {
    close(child.fds[0]);
    host::ui::Headless_EchoAlerts(nullptr);
    StartApplication();
    g_TLAnalysisThreadLimit = sections;
    g_TLMaxNotesOption = static_cast<uint16_t>(maxNotes);
    melo_bench::ChooseMaxNotesRow(maxNotes);
  } else if (child.pid < 0) {
    close(child.fds[0]);
    close(child.fds[1]);
  }
  return child;
}

// In the child: sends the numbers to the parent and ends the child.
[[noreturn]] void SendAndExit(const RoadChild& child, const std::vector<double>& data) {
  const char* bytes = reinterpret_cast<const char*>(data.data());
  size_t left = data.size() * sizeof(double);
  while (left > 0) {
    const ssize_t wrote = write(child.fds[1], bytes, left);
    if (wrote <= 0) break;
    bytes += wrote;
    left -= static_cast<size_t>(wrote);
  }
  close(child.fds[1]);
  _exit(left == 0 ? 0 : 1);
}

// In the parent: the numbers the child sent; *ok says whether it exited normally with status 0.
std::vector<double> ReceiveFromChild(const RoadChild& child, struct rusage* usage, bool* ok) {
  close(child.fds[1]);
  std::vector<char> bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(child.fds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  close(child.fds[0]);
  int status = 0;
  wait4(child.pid, &status, 0, usage);
  *ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  std::vector<double> data(bytes.size() / sizeof(double));
  std::memcpy(data.data(), bytes.data(), data.size() * sizeof(double));
  return data;
}

// Opens the file in a child process with the settings; the notes come back through a pipe.
RunResult RunChild(const std::filesystem::path& wav, int maxNotes, int sections) {
  RunResult result;
  std::filesystem::remove(ScorePathOf(wav));
  const RoadChild child = ForkRoadChild(maxNotes, sections);
  if (child.pid < 0) return result;
  if (child.pid == 0) SendAndExit(child, melo_bench::OpenAndCollectNotes(wav, ScorePathOf(wav)));
  struct rusage usage {};
  bool exited = false;
  const std::vector<double> data = ReceiveFromChild(child, &usage, &exited);
  if (!exited || data.size() < 2 || data[0] != 1.0) return result;
  result.ok = true;
  result.seconds = data[1];
  for (size_t i = 2; i + 3 <= data.size(); i += 3) {
    result.found.push_back({data[i], data[i + 1], data[i + 2]});
  }
  result.peakMb = usage.ru_maxrss / 1024.0;
  result.score = melo_bench::ReadMusicXmlNotes(ScorePathOf(wav));
  return result;
}

// ---- Speed alone ---------------------------------------------------------------------------------

struct SpeedResult {
  bool ok = false;
  double seconds = 0.0;     // the whole road, wall clock
  double cpuSeconds = 0.0;  // user and system time of the child
  double peakMb = 0.0;
  std::vector<double> sectionCpu;     // per section, thread CPU seconds
  std::vector<double> sectionFinish;  // per section, seconds to its last commit
};

// Times the whole road of `wav` in a child process; the child sends {opened, seconds, section
// count, CPU seconds of each section, finish of each section}.
SpeedResult RunSpeedChild(const std::filesystem::path& wav, int sections) {
  SpeedResult result;
  const RoadChild child = ForkRoadChild(12, sections);
  if (child.pid < 0) return result;
  if (child.pid == 0) {
    const auto start = std::chrono::steady_clock::now();
    const HeadlessOpenResult opened = Shell_OpenFileHeadless(wav.string());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::vector<double> data = {opened.opened ? 1.0 : 0.0, seconds};
    std::vector<double> cpu;
    std::vector<double> finish;
#ifdef MELO_HAVE_SECTION_LOAD
    double c = 0.0;
    double f = 0.0;
    for (int32_t i = 0; TLAnalysisSectionLoad(i, &c, &f); ++i) {
      cpu.push_back(c);
      finish.push_back(f);
    }
#endif
    data.push_back(static_cast<double>(cpu.size()));
    data.insert(data.end(), cpu.begin(), cpu.end());
    data.insert(data.end(), finish.begin(), finish.end());
    SendAndExit(child, data);
  }
  struct rusage usage {};
  bool exited = false;
  const std::vector<double> data = ReceiveFromChild(child, &usage, &exited);
  if (!exited || data.size() < 3 || data[0] != 1.0) return result;
  const size_t count = static_cast<size_t>(data[2]);
  if (data.size() < 3 + 2 * count) return result;
  result.ok = true;
  result.seconds = data[1];
  result.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  result.peakMb = usage.ru_maxrss / 1024.0;
  result.sectionCpu.assign(data.begin() + 3, data.begin() + 3 + static_cast<std::ptrdiff_t>(count));
  result.sectionFinish.assign(data.begin() + 3 + static_cast<std::ptrdiff_t>(count),
                              data.begin() + 3 + static_cast<std::ptrdiff_t>(2 * count));
  return result;
}

// The largest value against the mean ("1.07" = 7 % above it); "-" without values.
std::string MostOverMean(const std::vector<double>& values) {
  if (values.empty()) return "-";
  double sum = 0.0;
  for (double v : values) sum += v;
  const double mean = sum / static_cast<double>(values.size());
  if (mean <= 0.0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", *std::max_element(values.begin(), values.end()) / mean);
  return text;
}

bool NameMatches(const std::string& name, const std::string& only) {
  if (only.empty()) return true;
  size_t from = 0;
  while (from <= only.size()) {
    const size_t comma = std::min(only.find(',', from), only.size());
    const std::string part = only.substr(from, comma - from);
    if (!part.empty() && name.find(part) != std::string::npos) return true;
    from = comma + 1;
  }
  return false;
}

int RunSpeed(const std::vector<Piece>& pieces, const std::filesystem::path& folder, const std::string& only,
             int sections, double seconds) {
  const std::vector<int> sectionsList = sections > 0 ? std::vector<int>{sections} : std::vector<int>{1, 8};
  std::printf(
      "| piece | seconds | sections | real-time factor | CPU s per audio s | peak MB | section CPU, slowest "
      "/ "
      "mean | section finish, last / mean |\n|---|---|---|---|---|---|---|---|\n");
  int failed = 0;
  for (const Piece& piece : pieces) {
    if (!NameMatches(piece.name, only)) continue;
    const std::filesystem::path wav = folder / (piece.name + " (speed).wav");
    std::vector<float> audio;
    while (static_cast<double>(audio.size()) < seconds * kRate) {
      audio.insert(audio.end(), piece.audio.begin(), piece.audio.end());
    }
    if (!WriteWave(wav, audio)) return 1;
    const double audioSeconds = static_cast<double>(audio.size()) / kRate;
    for (int n : sectionsList) {
      const SpeedResult run = RunSpeedChild(wav, n);
      if (!run.ok || run.seconds <= 0.0) {
        std::printf("| %s | %.0f | %d | failed | | | | |\n", piece.name.c_str(), audioSeconds, n);
        ++failed;
        continue;
      }
      std::printf("| %s | %.0f | %d | %.2f | %.3f | %.0f | %s | %s |\n", piece.name.c_str(), audioSeconds, n,
                  audioSeconds / run.seconds, run.cpuSeconds / audioSeconds, run.peakMb,
                  MostOverMean(run.sectionCpu).c_str(), MostOverMean(run.sectionFinish).c_str());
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
  melo_bench::DevSetOptions dev;
  dev.folder = MELO_DEVSET_DIR;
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
    } else if (arg == "--folder" && i + 1 < argc) {
      dev.folder = argv[++i];
    } else if (arg == "--sections" && i + 1 < argc) {
      dev.sections = std::clamp(std::atoi(argv[++i]), 0, 64);
    } else if (arg == "--keep" && i + 1 < argc) {
      dev.work = argv[++i];
    } else if (arg == "--only" && i + 1 < argc) {
      dev.only = argv[++i];
    } else if (arg == "--jobs" && i + 1 < argc) {
      dev.jobs = std::clamp(std::atoi(argv[++i]), 1, 64);
    } else if (arg == "--write-midi" && i + 1 < argc) {
      dev.writeMidi = argv[++i];
    } else {
      std::fprintf(stderr,
                   "usage: transcription_bench [--soundfont FILE] [--quick] [--write DIR]\n"
                   "       transcription_bench --devset [--folder DIR] [--soundfont FILE] [--only SUBSTRING] "
                   "[--jobs N] "
                   "[--sections N] [--keep DIR] [--write DIR | --write-midi DIR]\n"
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
  if (speed) return RunSpeed(pieces, folder, dev.only, dev.sections, speedSeconds);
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
    for (int maxNotes : maxNotesList) {
      for (int sections : sectionsList) {
        const RunResult run = RunChild(wav, maxNotes, sections);
        if (!run.ok) {
          std::printf("| %s | %d | %d | failed | | | | | |\n", piece.name.c_str(), maxNotes, sections);
          continue;
        }
        const melo_bench::NoteScore s = melo_bench::ScoreFoundNotes(piece.truth, run.found);
        const double rtf = run.seconds > 0.0 ? audioSeconds / run.seconds : 0.0;
        std::vector<melo_bench::PlayedNote> played;
        for (const Note& n : piece.truth) played.push_back({n.onset, static_cast<int>(std::lround(n.pitch))});
        const double scoreF = melo_bench::ScoreNoteF(played, piece.quarterSeconds, run.score);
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
    const RunResult run = RunChild(wav, 12, 8);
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
