// preview_sheet PROJECT.qtl OUT.png: opens a project, runs the score preview's pass (which
// decides the stem directions) and draws the waveform window's score-preview rows of every
// track into a PNG through the same painters the window uses.
// preview_sheet --example OUT.qtl: writes the example project of the documentation: a melody
// for a clarinet in B flat (its key is the song's moved by its transposition) with beams, a
// triplet, dots, ties and accidentals; a staff of two voices; a piano on a grand staff.
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "host/cairo_draw.h"
#include "host/command_line.h"
#include "host/font_leaks.h"
#include "host/ui.h"
#include "platform/drawing.h"
#include "platform/folders.h"
#include "platform/tasks.h"
#include "platform/text.h"
#include "render/glyph_map.h"
#include "scratch_folders.h"
#include "song/project_file.h"
#include "song/song_globals.h"
#include "tool_command_line.h"
#include "waveview/waveview_paint.h"
#include "waveview/waveview_rows.h"
#include "waveview/waveview_state.h"

namespace {

// ---- The example song ------------------------------------------------------------------------------

struct Part {
  Part(uint8_t code, uint8_t dots = 0, uint32_t bar = 0, uint32_t beam = 0, uint8_t normal = 1,
       uint8_t actual = 1, uint8_t position = 0)
      : code(code), dots(dots), bar(bar), beam(beam), normal(normal), actual(actual), position(position) {}
  uint8_t code, dots;
  uint32_t bar, beam;
  uint8_t normal, actual, position;
};

struct Note {
  Note(float start, float end, float pitch, uint8_t voice, uint8_t staff, std::vector<Part> parts)
      : start(start), end(end), pitch(pitch), voice(voice), staff(staff), parts(std::move(parts)) {}
  float start, end, pitch;
  uint8_t voice, staff;
  std::vector<Part> parts;
  bool mate = false;
  std::vector<Part> rests;
};

constexpr float kBar = 2.0f;  // 4/4 at 120

int32_t AddTrack(const char16_t* instrument, int staves, uint32_t bars) {
  const int32_t index = static_cast<int32_t>(g_TLTrackCount++);
  TLTrack& track = g_TLTracks[index];
  std::memset(static_cast<void*>(&track), 0, sizeof(TLTrack));
  track.listCount = static_cast<uint8_t>(staves);
  track.timeSigNumerator = 4;
  track.timeSigDenominator = 4;
  track.barCount = bars;
  for (uint32_t b = 0; b < bars; ++b) track.barTimes[b] = kBar * static_cast<float>(b + 1);
  track.framePeriod = 0.01;
  track.frameCount = static_cast<uint32_t>(bars * kBar / 0.01);
  track.frameLength = 512;
  track.waveFormat.sampleRate = 44100;
  track.lowestFrequency = 30;
  track.highestFrequency = 4434;
  track.waveSourceTrack = kTLNoWaveSource;
  const std::u16string name(instrument);
  std::memcpy(track.instrumentName, name.c_str(), (name.size() + 1) * sizeof(TCHAR));
  return index;
}

void SetNotes(int32_t track, const std::vector<Note>& notes) {
  TLNoteList& list = g_TLTracks[track].lists[0];
  list.notes = static_cast<TLNote*>(std::calloc(notes.size() + 1, sizeof(TLNote)));
  list.count = static_cast<uint32_t>(notes.size());
  list.capacity = static_cast<uint32_t>(notes.size() + 1);
  auto fill = [](TLNotationPart& out, const Part& p) {
    out.valueCode = p.code;
    out.dots = p.dots;
    out.bar = p.bar;
    out.beamOrBarCount = p.beam;
    out.stem = 2;
    out.tupletNormal = p.normal;
    out.tupletActual = p.actual;
    out.tupletPosition = p.position;
  };
  for (size_t i = 0; i < notes.size(); ++i) {
    const Note& s = notes[i];
    TLNote& n = list.notes[i];
    n.start = n.detectedStart = n.chordStart = s.start;
    n.end = n.detectedEnd = n.chordEnd = s.end;
    n.partCount = 1;
    n.parts[0].pitch = s.pitch;
    n.parts[0].frequency = static_cast<float>(440.0 * std::pow(2.0, (s.pitch - 69) / 12.0));
    n.parts[0].level = 100;
    n.staff = s.staff;
    n.voice = s.voice;
    n.chordLink = static_cast<float>(i);
    n.notationCount = static_cast<int32_t>(s.parts.size());
    n.restCount = s.mate ? -1 : static_cast<int32_t>(s.rests.size());
    for (size_t k = 0; k < s.parts.size(); ++k) fill(n.notation[k], s.parts[k]);
    for (size_t k = 0; k < s.rests.size(); ++k) fill(n.rests[k], s.rests[k]);
  }
}

void BuildExampleSong() {
  TLResetSongForTests();
  const int32_t melody = AddTrack(u"Clarinet", 1, 4);
  const int32_t voices = AddTrack(u"Violin", 1, 4);
  const int32_t piano = AddTrack(u"Piano", 2, 4);
  g_TLCurrentTrack = melody;
  // Melody (written pitches sound a tone lower): bar 0 a dotted quarter, an eighth and four
  // beamed sixteenths with an F sharp and its repeat; bar 1 a triplet of eighths, a half tied
  // into bar 2; bar 3 a whole-bar rest stored before nothing, so a last short note ends it.
  std::vector<Note> m = {
      {0.0f, 0.75f, 67, 0, 0, {{5, 1, 0}}},
      {0.75f, 1.0f, 69, 0, 0, {{4, 0, 0}}},
      {1.0f, 1.125f, 71, 0, 0, {{3, 0, 0, 1}}},
      {1.125f, 1.25f, 72, 0, 0, {{3, 0, 0, 2}}},
      {1.25f, 1.375f, 66, 0, 0, {{3, 0, 0, 2}}},
      {1.375f, 1.5f, 66, 0, 0, {{3, 0, 0, 3}}},
      {1.5f, 2.0f, 74, 0, 0, {{5, 0, 0}}},
      {2.0f, 2.333f, 76, 0, 0, {{4, 0, 1, 1, 2, 3, 0}}},
      {2.333f, 2.667f, 74, 0, 0, {{4, 0, 1, 2, 2, 3, 1}}},
      {2.667f, 3.0f, 73, 0, 0, {{4, 0, 1, 3, 2, 3, 2}}},
      {3.0f, 5.0f, 71, 0, 0, {{6, 0, 1}, {6, 0, 2}}},
      {5.0f, 6.0f, 70, 0, 0, {{6, 0, 2}}},
  };
  m.push_back({6.0f, 8.0f, 67, 0, 0, {{7, 0, 3}}});
  SetNotes(melody, m);
  // Two voices on one staff: voice 0 above (stems up), voice 1 below (stems down).
  std::vector<Note> v;
  const float upper[] = {76, 77, 79, 77, 76, 74, 72, 74};
  const float lower[] = {67, 65, 64, 65, 67, 65, 64, 62};
  for (int i = 0; i < 8; ++i) {
    v.push_back({i * 1.0f, i * 1.0f + 1.0f, upper[i], 0, 0, {{5, 0, static_cast<uint32_t>(i / 2)}}});
    v.push_back({i * 1.0f, i * 1.0f + 1.0f, lower[i], 1, 0, {{5, 0, static_cast<uint32_t>(i / 2)}}});
  }
  SetNotes(voices, v);
  // Piano: chords in the right hand (a chord with a second), a bass line in the left.
  std::vector<Note> p;
  const float right[4][3] = {{72, 76, 79}, {74, 77, 81}, {71, 72, 74}, {72, 76, 79}};
  const float left[4] = {48, 53, 43, 48};
  for (int b = 0; b < 4; ++b) {
    const float t = b * kBar;
    p.push_back({t,
                 t + kBar,
                 right[b][0],
                 0,
                 0,
                 {{6, 0, static_cast<uint32_t>(b)}, {6, 0, static_cast<uint32_t>(b)}}});
    p.back().end = t + kBar;
    for (int k = 1; k < 3; ++k) {
      Note mate{t, t + kBar, right[b][k],
                0, 0,        {{6, 0, static_cast<uint32_t>(b)}, {6, 0, static_cast<uint32_t>(b)}}};
      mate.mate = true;
      p.push_back(mate);
    }
    p.push_back({t, t + 1.0f, left[b], 0, 1, {{5, 0, static_cast<uint32_t>(b)}}});
    p.push_back({t + 1.0f, t + 1.5f, left[b] + 7, 0, 1, {{4, 0, static_cast<uint32_t>(b), 1}}});
    p.push_back({t + 1.5f, t + 2.0f, left[b] + 12, 0, 1, {{4, 0, static_cast<uint32_t>(b), 3}}});
  }
  // The right hand's chords are two tied halves each: one note whose two parts fill the bar.
  for (Note& n : p) {
    if (n.staff == 0) n.parts = {{6, 0, n.parts[0].bar}, {6, 0, n.parts[0].bar}};
  }
  SetNotes(piano, p);
}

const host::CommandLineSpec kCommandLine{
    "preview_sheet",
    "PROJECT.qtl OUT.png",
    "Opens a project and draws the score-preview rows of every track into a PNG.",
    {{"--example", "write the example project of the documentation instead (stands alone)", "OUT.qtl"}},
    "With --example, neither PROJECT.qtl nor OUT.png is given.\n"};

}  // namespace

int main(int argc, char** argv) {
  Task_RecordMainTask();
  // "--example" takes the project it writes as its value, named as a file is named, and stands
  // alone; without it the line names the project and the picture.
  host::ParsedCommandLine parsed = host::CommandLine_Parse(kCommandLine, argc, argv);
  const std::string exampleName = parsed.Value("--example");
  const char* example = parsed.Has("--example") ? exampleName.c_str() : nullptr;
  if (std::count(parsed.options.begin(), parsed.options.end(), "--example") > 1)
    RefuseToolLine(&parsed, "--example may be given only once");
  else if (example != nullptr && example[0] == '-' && example[1] != 0)
    RefuseToolLine(&parsed, "option '--example' needs OUT.qtl, not '" + exampleName + "'");
  else if (example != nullptr && !parsed.operands.empty())
    RefuseToolLine(&parsed, "--example takes no PROJECT.qtl or OUT.png");
  else if (example == nullptr)
    RequireToolOperands(&parsed, 2, "PROJECT.qtl and OUT.png");
  if (const int answered = host::CommandLine_Answer(kCommandLine, parsed, stdout, stderr); answered >= 0)
    return answered;
  ScratchFolders scratch("preview_sheet");
  if (!scratch.Made()) {
    std::fprintf(stderr, "preview_sheet: cannot make a temporary folder\n");
    return 1;
  }
  host::ui::Headless_EchoAlerts(stderr);
  File_InitFolderPaths();
  File_CreateSharedFolders(false);
  std::error_code ignored;
  if (example != nullptr) {
    BuildExampleSong();
    const std::u16string out = Str_Utf8ToUtf16(std::filesystem::absolute(example, ignored).string());
    const bool saved = TLSaveProject(out.c_str(), true, false, false, -1);
    TLResetSongForTests();
    if (!saved) {
      std::fprintf(stderr, "preview_sheet: could not write %s\n", example);
      return 1;
    }
    return 0;
  }
  const char* project = parsed.operands[0].c_str();
  const char* picture = parsed.operands[1].c_str();
  std::string error;
  if (!InitScoreFonts(&error)) {
    std::fprintf(stderr, "preview_sheet: %s\n", error.c_str());
    return 1;
  }
  Gdi_Initialise();
  const std::u16string path = Str_Utf8ToUtf16(std::filesystem::absolute(project, ignored).string());
  if (TLOpenProject(path.c_str(), false, true, false, -1) < 0 || g_TLTrackCount == 0) {
    std::fprintf(stderr, "preview_sheet: cannot read %s\n", project);
    TLResetSongForTests();
    return 1;
  }
  if (g_TLCurrentTrack < 0) g_TLCurrentTrack = 0;
  RunScorePreviewPass();

  // A window as wide as the song and as tall as every row.
  const int32_t height = GetTrackRowTop(static_cast<int32_t>(g_TLTrackCount)) + 8;
  const int32_t width = WaveviewExtentWidth() + 24;
  g_WaveviewHeadlessArea = IntRect{0, 0, height + g_WaveviewLayout.StatusBarHeight, width};
  g_WaveviewLayout.PreviewPaneHeight = height;
  host::draw::ImageTarget image(width, height);
  Gdi_SetCurrentContext(&image.context());
  const IntRect dirty{0, 0, height, width};
  DrawWaveview(g_WaveviewState.WaveviewWindowHandle, &dirty, 2);
  Gdi_SetCurrentContext(nullptr);
  TLResetSongForTests();
  if (!image.WritePng(picture)) {
    std::fprintf(stderr, "preview_sheet: could not write %s\n", picture);
    return 1;
  }
  return 0;
}
