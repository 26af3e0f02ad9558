// build_idat [--soundfont SF2] [--out FILE]: builds the instrument data file "idat" that ships in
// Resources/. For each built-in instrument it renders a General MIDI program with FluidSynth, one
// held note every few semitones across the instrument's range, opens the render as melograver
// does (our own pitch analysis), describes the timbre of the 25 ms windows of each note found at a
// rendered pitch, and writes one taught group per note with a few of its window descriptions.
//
// Default SoundFont: FluidR3_GM.sf2 (Debian package fluid-soundfont-gm). Default output:
// resources/idat of the source tree. The rebuild command is in tools/README.md.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/input_session.h"
#include "audio/open_wave_file.h"
#include "common/fluid_render.h"
#include "host/command_line.h"
#include "host/ui.h"
#include "platform/files/files.h"
#include "platform/tasks/tasks.h"
#include "platform/text/text.h"
#include "scratch_folders.h"
#include "shell/document.h"
#include "shell/headless_open.h"
#include "shell/shutdown.h"
#include "shell/start_up.h"
#include "song/fingerprinting.h"
#include "song/project_io.h"
#include "song/song_clear.h"
#include "song/song_globals.h"

namespace {

// Runs a real analysis over synthetic notes and saves what it measured as reference timbres. main
// starts the application inside a scratch home, calls Teach once for each row of kTaught, and
// calls Write only if every row succeeded. Teach renders and opens one program, then uses FindNote
// to look up each rendered note in the global tracks that the open filled. It appends to two
// shared vectors, where a description names its group by position, so groups must never be
// reordered or removed before Write.
constexpr int kRate = 44100;
constexpr uint32_t kDataVersion = 7;
constexpr uint32_t kAnalysisVersion = 75;
constexpr uint8_t kTier = 5;
// With the gap, onsets lie 1.4 s apart: 0.3, 1.7, 3.1 and so on. That spacing must stay wider than
// the onset window in FindNote, or a neighbouring note could be taken for the wanted one.
constexpr double kNoteSeconds = 0.9;
constexpr double kGapSeconds = 0.5;
// The top of a range is rendered only when the step lands on it: 69 to 83 gives keys 69, 73, 77
// and 81.
constexpr int kPitchStep = 4;
constexpr size_t kDescriptionsPerGroup = 6;

// A built-in instrument and the General MIDI program (0-based) that teaches it, over a range
// that the program's samples cover.
struct Taught {
  // Several rows may share an id: 4 and 7 each appear twice, so two programs teach the same
  // instrument. Programs must stay unique, because Teach names its WAV file after them.
  uint16_t id;
  int program;
  int lowest;
  int highest;
  const char* name;
};

constexpr Taught kTaught[] = {
    {1, 53, 48, 79, "Voice Oohs"},
    {3, 0, 24, 103, "Acoustic Grand Piano"},
    {4, 24, 41, 84, "Nylon Guitar"},
    {4, 25, 41, 84, "Steel Guitar"},
    {6, 30, 41, 84, "Distortion Guitar"},
    {7, 33, 29, 64, "Fingered Bass"},
    {7, 32, 29, 64, "Acoustic Bass"},
    {9, 73, 60, 96, "Flute"},
    {10, 56, 55, 82, "Trumpet"},
    {11, 71, 51, 91, "Clarinet"},
    {12, 65, 49, 80, "Alto Sax"},
    {13, 40, 55, 100, "Violin"},
    {14, 42, 36, 76, "Cello"},
    {15, 38, 29, 64, "Synth Bass"},
    {16, 50, 55, 96, "Synth Strings"},
    {18, 80, 69, 83, "Square Lead"},
    {21, 72, 74, 103, "Piccolo"},
    {22, 68, 58, 91, "Oboe"},
    {23, 70, 36, 72, "Bassoon"},
    {24, 60, 41, 77, "French Horn"},
    {25, 57, 40, 72, "Trombone"},
    {26, 58, 29, 58, "Tuba"},
    {29, 41, 48, 88, "Viola"},
};

// One taught note. Its position in the vector is the groupIndex its descriptions carry, and
// parameter holds the note's onset in seconds within the render.
struct Group {
  uint8_t pitch;
  uint16_t id;
  std::u16string source;
  float parameter;
};

struct Description {
  TLTimbreDescription timbre;
};

const host::CommandLineSpec kCommandLine{
    "build_idat",
    "",
    "Builds the instrument data file \"idat\" from General MIDI renders of each built-in instrument.",
    {{"--soundfont", "the SoundFont to render with (default FluidR3_GM.sf2, from fluid-soundfont-gm)", "SF2"},
     {"--out", "the file to write (default resources/idat of the source tree)", "FILE"}},
    "Exit status: 0 when the file was written, 1 when it was not, 2 for a refused command line.\n"};

// The analysed note nearest the rendered one: starting near its onset at its pitch, the longest.
const TLNote* FindNote(double onset, int key) {
  // The result points into the global tracks, so it is good only until ClearSong. As a side effect
  // g_TLCurrentTrack ends on the track of the returned note, and stays unchanged when nothing
  // matches.
  const TLNote* found = nullptr;
  for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
    const TLNoteList& list = g_TLTracks[t].lists[0];
    for (uint32_t n = 0; n < list.count; ++n) {
      const TLNote& note = list.notes[n];
      // Teach reads parts[0].analysis without checking it, so a note lacking either is passed over
      // here.
      if (note.partCount == 0 || note.parts[0].analysis == nullptr) continue;
      // For an onset of 1.7 s this accepts starts from 1.6 to 2.0 s, leaving more room for a late
      // detection than an early one.
      if (note.start < onset - 0.1 || note.start > onset + 0.3) continue;
      // Key 60 accepts 59.4 to 60.6. An octave error in the analysis is therefore rejected instead
      // of being taught under the wrong pitch.
      if (std::fabs(note.parts[0].pitch - key) > 0.6) continue;
      if (found == nullptr || note.end - note.start > found->end - found->start) {
        found = &note;
        g_TLCurrentTrack = static_cast<int32_t>(t);
      }
    }
  }
  return found;
}

// Fails only when the render, the WAV file or the open fails. A note that the analysis missed is
// skipped and merely lowers the printed count.
bool Teach(const Taught& taught, const std::string& soundfont, const std::filesystem::path& folder,
           std::vector<Group>* groups, std::vector<Description>* descriptions) {
  std::vector<melo_test::FluidEvent> events;
  std::vector<std::pair<double, int>> notes;
  double at = 0.3;
  for (int key = taught.lowest; key <= taught.highest; key += kPitchStep) {
    melo_test::AddFluidNote(&events, 0, key, at, at + kNoteSeconds, 96);
    notes.emplace_back(at, key);
    at += kNoteSeconds + kGapSeconds;
  }
  std::vector<float> audio;
  // After the loop, at is where one more note would start. Eight notes leave it at 11.5 s, while
  // the last one is released at 11.0 s, so its decay is rendered too.
  if (!melo_test::FluidRender(soundfont, {{0, taught.program}}, events, at + 0.5, kRate, &audio))
    return false;
  const std::string wav = (folder / ("program" + std::to_string(taught.program) + ".wav")).string();
  if (!melo_test::WriteMonoWave(wav, audio, kRate, 0.5f)) return false;
  const HeadlessOpenResult opened = Shell_OpenFileHeadless(wav);
  if (!opened.opened) return false;
  int taughtNotes = 0;
  for (const auto& [onset, key] : notes) {
    const TLNote* note = FindNote(onset, key);
    if (note == nullptr) continue;
    const std::vector<TLTimbreQuery> windows = TLNoteTimbreWindows(note->parts[0].analysis);
    // Tested before the group is added, so no group is left without descriptions.
    if (windows.empty()) continue;
    // Taken before push_back, so it equals the new group's position. Numbering runs on across
    // instruments because the vector is shared.
    const auto groupIndex = static_cast<int32_t>(groups->size());
    groups->push_back(
        {static_cast<uint8_t>(key), taught.id,
         Str_Utf8ToUtf16(std::string("GM ") + std::to_string(taught.program) + " " + taught.name),
         static_cast<float>(onset)});
    const size_t take = std::min(kDescriptionsPerGroup, windows.size());
    for (size_t i = 0; i < take; ++i) {
      // Spreads the picks evenly over the note: 20 windows give 0, 3, 6, 10, 13 and 16, while six
      // or fewer are all used.
      Description d{windows[i * windows.size() / take].timbre};
      d.timbre.groupIndex = groupIndex;
      descriptions->push_back(d);
    }
    ++taughtNotes;
  }
  std::printf("%-22s program %3d: %d of %zu notes taught\n", taught.name, taught.program, taughtNotes,
              notes.size());
  // Each render begins at the same onset, and FindNote searches whatever tracks are loaded, so
  // this instrument's notes must not remain for the next one.
  ClearSong(false, false, 0, -1);
  return true;
}

bool Write(const std::string& path, const std::vector<Group>& groups,
           const std::vector<Description>& descriptions) {
  FILE* stream = File_Open(Str_ToWide(path.c_str()), kFileReasonWrite, true, 0);
  if (stream == nullptr) return false;
  bool written = false;
  {
    // The inner block ends the writer's life before the stream it writes to is closed.
    melo::song::ProjectWriter out(stream);
    out.U32(kDataVersion);
    out.Zeros(kTLInstrumentIds);  // no model records: the built-in models stand
    out.U32(kAnalysisVersion);
    out.U32(0);
    out.U32(static_cast<uint32_t>(groups.size()));
    for (const Group& g : groups) {
      out.U8(g.pitch);
      out.U16(g.id);
      out.U8(kTier);
      out.LineW(g.source.c_str());
      out.F32(g.parameter);
    }
    out.U32(static_cast<uint32_t>(descriptions.size()));
    for (const Description& d : descriptions) {
      out.U8(d.timbre.harmonicCount);
      // The count goes out first because the record's length depends on it: three harmonics make
      // three level and phase pairs.
      for (int h = 0; h < d.timbre.harmonicCount; ++h) {
        out.F32(d.timbre.levels[h]);
        out.F32(d.timbre.phaseOffsets[h]);
      }
      out.F32(d.timbre.inharmonicity);
      out.U32(static_cast<uint32_t>(d.timbre.groupIndex));
    }
    written = out.Flush();
  }
  // The close stands first so that it runs even after a failed flush. A null result from it counts
  // as success.
  return File_Close(stream) == nullptr && written;
}

}  // namespace

int main(int argc, char** argv) {
  std::string soundfont = melo_test::SystemSoundFont("FluidR3_GM.sf2");
  std::string output = std::string(MELO_SOURCE_DIR) + "/resources/idat";
  const host::ParsedCommandLine parsed = host::CommandLine_Parse(kCommandLine, argc, argv);
  if (const int answered = host::CommandLine_Answer(kCommandLine, parsed, stdout, stderr); answered >= 0)
    return answered;
  if (parsed.Has("--soundfont")) soundfont = parsed.Value("--soundfont");
  if (parsed.Has("--out")) output = std::filesystem::absolute(parsed.Value("--out")).string();
  // Checked after parsing, so --soundfont can stand in for a default that was not found.
  if (soundfont.empty()) {
    std::fprintf(stderr, "build_idat: no SoundFont (install fluid-soundfont-gm or give --soundfont)\n");
    return 1;
  }
  Task_RecordMainTask();
  ScratchFolders scratch("build_idat");
  if (!scratch.Made()) {
    std::fprintf(stderr, "build_idat: cannot make a temporary folder\n");
    return 1;
  }
  // HOME must be read after the scratch folders are made, so that the WAV files land there and not
  // in the user's own home.
  const std::filesystem::path folder = std::filesystem::path(std::getenv("HOME"));
  host::ui::Headless_EchoAlerts(stderr);
  StartApplication();
  std::vector<Group> groups;
  std::vector<Description> descriptions;
  int status = 0;
  for (const Taught& taught : kTaught) {
    if (!Teach(taught, soundfont, folder, &groups, &descriptions)) {
      std::fprintf(stderr, "build_idat: program %d did not render or open\n", taught.program);
      status = 1;
      break;
    }
  }
  // One failed program leaves any existing output untouched, since the file is not opened until
  // all have been taught.
  if (status == 0 && !Write(output, groups, descriptions)) {
    std::fprintf(stderr, "build_idat: %s: not written\n", output.c_str());
    status = 1;
  }
  if (status == 0) {
    std::printf("%s: %zu groups, %zu descriptions\n", output.c_str(), groups.size(), descriptions.size());
  }
  // Failures in the loop or in Write also arrive here, so the application is stopped on those
  // paths too.
  TLReleaseWaveBuffers();
  StopApplication();
  host::ui::Headless_EchoAlerts(nullptr);
  return status;
}
