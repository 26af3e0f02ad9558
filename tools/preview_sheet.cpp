// preview_sheet PROJECT.qtl OUT.png: opens a project, runs the score preview's pass (which
// decides the stem directions) and draws the waveform window's score-preview rows of every
// track into a PNG through the same painters the window uses.
// preview_sheet --example OUT.qtl: writes the example project of the documentation: a melody
// for a clarinet in B flat (its key is the song's moved by its transposition) with beams, a
// triplet, dots, ties and accidentals; a staff of two voices; a piano on a grand staff.
// preview_sheet --traces DIR: draws the pitch-bend example of the documentation (a flute with
// vibrato and slides and a violin's glissandi shown as pitch traces, a piano in note mode) into
// DIR/waveview_traces.png (the flute's performance view, its notes rated by the level filter, with
// the filter's slider and the instrument labels) and DIR/preview_contours.png (the
// score preview with the two contour rows).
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
#include "platform/drawing/drawing.h"
#include "platform/files/folders.h"
#include "platform/tasks/tasks.h"
#include "platform/text/text.h"
#include "render/glyph_map.h"
#include "scratch_folders.h"
#include "song/note_analysis.h"
#include "song/project_file.h"
#include "song/song_globals.h"
#include "song/track_editing.h"
#include "song/waveview_records.h"
#include "tool_command_line.h"
#include "waveview/frequency_axis.h"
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

// ---- The pitch-bend example ------------------------------------------------------------------------

// One analysed note part: `frames` frames of 10 ms whose fundamental `pitchAt` gives (note
// numbers) and whose level swells in and fades out; instrument `instrument`.
TLNoteAnalysis* MakeAnalysis(int32_t frames, uint16_t instrument, double (*pitchAt)(double, double),
                             double base, double amplitude) {
  auto* a = new TLNoteAnalysis{};
  a->firstFrame = 0;
  a->endFrame = frames;
  a->linkId = -1;
  a->id = TLTakeAnalysisId();
  uint8_t counts[kTLMaxHarmonics] = {1, 1, 1};
  if (!TLAllocNoteAnalysis(a, -1, 3, counts)) return a;
  a->harmonicCount = 3;
  for (TLInstrumentCandidate& c : a->instruments) c = TLInstrumentCandidate{kTLNoInstrument, 0, 0, 0.0f};
  a->instruments[0].instrumentId = instrument;
  for (int32_t f = 0; f < frames; ++f) {
    const double t = f * 0.01, length = frames * 0.01;
    a->fundamental[f] = static_cast<float>(440.0 * std::pow(2.0, (pitchAt(t, length) + base - 69) / 12.0));
    const double swell = std::min(1.0, t / 0.08) * std::min(1.0, (length - t) / 0.3 + 0.2);
    for (int h = 0; h < 3; ++h) {
      a->harmonics[h]->number = static_cast<uint8_t>(h + 1);
      a->harmonics[h]->amplitudes[f] = static_cast<uint16_t>(amplitude * swell / (h + 1));
    }
  }
  return a;
}

double Vibrato(double t, double) { return 0.3 * std::sin(2 * M_PI * 5.5 * t) * std::min(1.0, t / 0.4); }
double SlideUp(double t, double length) { return 5.0 * std::min(1.0, t / (0.4 * length)) - 5.0; }
double Glissando(double t, double length) { return 7.0 * t / length; }
double Steady(double, double) { return 0.0; }

void AddAnalysedNote(int32_t track, float start, float end, float pitch, uint16_t instrument,
                     double (*pitchAt)(double, double), double amplitude) {
  TLNoteList& list = g_TLTracks[track].lists[0];
  TLNote& n = list.notes[list.count++];
  n.start = n.detectedStart = n.chordStart = start;
  n.end = n.detectedEnd = n.chordEnd = end;
  n.partCount = 1;
  n.parts[0].pitch = pitch;
  n.parts[0].frequency = static_cast<float>(440.0 * std::pow(2.0, (pitch - 69) / 12.0));
  n.parts[0].level = static_cast<uint32_t>(amplitude);
  n.parts[0].analysis = MakeAnalysis(static_cast<int32_t>(std::lround((end - start) / 0.01)), instrument,
                                     pitchAt, pitch, amplitude);
  n.chordLink = static_cast<float>(list.count - 1);
  n.notationCount = -1;
  n.restCount = -1;
}

void BuildTraceSong() {
  TLResetSongForTests();
  const int32_t flute = AddTrack(u"Flute", 1, 4);
  const int32_t violin = AddTrack(u"Violin", 1, 4);
  const int32_t piano = AddTrack(u"Piano", 1, 4);
  // The instruments the notes carry, with their colours, in every track's list.
  const struct {
    uint16_t id;
    RGBColor colour;
  } instruments[] = {{0, Gdi_RGB(250, 190, 60)}, {3, Gdi_RGB(120, 230, 140)}, {8, Gdi_RGB(255, 120, 90)}};
  for (int32_t t : {flute, violin, piano}) {
    TLTrack& track = g_TLTracks[t];
    for (const auto& instrument : instruments) {
      TLTrackInstrument& entry = track.instruments[track.instrumentCount++];
      entry.instrumentId = instrument.id;
      entry.colour = instrument.colour;
    }
    g_TLTracks[t].lists[0].notes = static_cast<TLNote*>(std::calloc(32, sizeof(TLNote)));
    g_TLTracks[t].lists[0].capacity = 32;
  }
  g_TLTracks[flute].flags |= kTLTrackFlagSequence;
  g_TLTracks[violin].flags |= kTLTrackFlagSequence;
  const float melody[] = {72, 74, 76, 79, 77, 76, 74, 72};
  for (int i = 0; i < 8; ++i) {
    const float start = i * 1.0f;
    AddAnalysedNote(flute, start + 0.02f, start + 0.9f, melody[i], 3, i % 3 == 1 ? SlideUp : Vibrato,
                    6000 + 3000 * (i % 3));
    // Rated by the level filter (all below the default threshold, so every note still shows),
    // so that the view shows the filter's slider and the instrument labels.
    g_TLTracks[flute].lists[0].notes[i].level = static_cast<uint8_t>(20 + 12 * i);
  }
  const float gliss[] = {55, 67, 62, 50};
  for (int i = 0; i < 4; ++i) {
    AddAnalysedNote(violin, i * 2.0f + 0.1f, i * 2.0f + 1.8f, gliss[i], 8, i % 2 == 0 ? Glissando : Vibrato,
                    9000);
  }
  const float chords[] = {60, 64, 67, 65, 69, 72, 67, 71, 74, 60, 64, 67};
  for (int i = 0; i < 12; ++i) {
    AddAnalysedNote(piano, (i / 3) * 2.0f, (i / 3) * 2.0f + 1.9f, chords[i], 0, Steady, 8000);
    // Transcribed as a whole-bar chord: the first note carries it, the others are its mates.
    TLNote& n = g_TLTracks[piano].lists[0].notes[i];
    n.chordLink = static_cast<float>(i - i % 3);
    n.notationCount = 1;
    n.restCount = i % 3 == 0 ? 0 : -1;
    n.notation[0].valueCode = 7;
    n.notation[0].bar = static_cast<uint32_t>(i / 3);
    n.notation[0].stem = 2;
    n.notation[0].tupletNormal = n.notation[0].tupletActual = 1;
  }
  g_TLCurrentTrack = flute;
  CheckNoteLevelsPresent();
}

bool PaintTraceSheets(const std::filesystem::path& folder) {
  BuildTraceSong();
  g_WaveviewNoteMode = kNoteModePitchBend;
  RunScorePreviewPass();
  const int32_t width = 1300, performanceHeight = 420;
  const int32_t previewHeight = GetTrackRowTop(static_cast<int32_t>(g_TLTrackCount)) + 8;
  g_WaveviewLayout.PreviewPaneHeight = previewHeight;
  g_WaveviewHeadlessArea =
      IntRect{0, 0, performanceHeight + previewHeight + g_WaveviewLayout.StatusBarHeight, width};
  FrequencyScale scale;
  ComputeFrequencyScale(&scale);
  g_WaveviewFreqScroll = std::max(
      0, LogNoteToY(75, scale.height, scale.pixelsPerLogUnit, scale.logOfLowest) - performanceHeight / 2);
  // One section of the window into its own picture.
  auto paint = [&](uint8_t section, int32_t height, const char* name) {
    host::draw::ImageTarget image(width, height);
    Gdi_SetCurrentContext(&image.context());
    const IntRect dirty{0, 0, height, width};
    DrawWaveview(g_WaveviewState.WaveviewWindowHandle, &dirty, section);
    Gdi_SetCurrentContext(nullptr);
    return image.WritePng((folder / name).string().c_str());
  };
  // Both images are written even when the first one fails.
  const bool traces = paint(1, performanceHeight, "waveview_traces.png");
  const bool contours = paint(2, previewHeight, "preview_contours.png");
  const bool written = traces && contours;
  TLResetSongForTests();
  return written;
}

const host::CommandLineSpec kCommandLine{
    "preview_sheet",
    "PROJECT.qtl OUT.png",
    "Opens a project and draws the score-preview rows of every track into a PNG.",
    {{"--example", "write the example project of the documentation instead (stands alone)", "OUT.qtl"},
     {"--traces", "draw the pitch-bend example's traces and contour rows into DIR (stands alone)", "DIR"}},
    "With --example or --traces, neither PROJECT.qtl nor OUT.png is given.\n"};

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
  else if (parsed.Has("--traces") && (example != nullptr || !parsed.operands.empty()))
    RefuseToolLine(&parsed, "--traces stands alone");
  else if (example == nullptr && !parsed.Has("--traces"))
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
  if (parsed.Has("--traces")) {
    std::string fontError;
    if (!InitScoreFonts(&fontError)) {
      std::fprintf(stderr, "preview_sheet: %s\n", fontError.c_str());
      return 1;
    }
    Gdi_Initialise();
    if (!PaintTraceSheets(std::filesystem::absolute(parsed.Value("--traces"), ignored))) {
      std::fprintf(stderr, "preview_sheet: could not write the pictures\n");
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
