// Notes drawn as their pitch over time: the contour rows of the score preview (their shared,
// note-centred scale and what a row draws) and the performance view's traces (thickness,
// brightness, opacity and end ticks), drawn into the recording context; and the display block
// times.
#include "waveview/pitch_traces.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "song/note_analysis.h"
#include "song/note_selections.h"
#include "song/waveview_records.h"
#include "waveview/frequency_axis.h"
#include "waveview/performance_view.h"
#include "waveview/wave_controls.h"
#include "waveview/waveview_globals.h"
#include "waveview/waveview_paint.h"
#include "waveview_fixture.h"

namespace waveview_test {
namespace {

// One recorded fill: its colour and the bounding box of its path.
struct Fill {
  double r, g, b, a;
  double left, top, right, bottom;
};

std::vector<Fill> Fills(const std::vector<std::string>& calls) {
  std::vector<Fill> fills;
  for (const std::string& call : calls) {
    if (call.rfind("fill ", 0) != 0) continue;
    std::istringstream in(call);
    std::string word, colour;
    in >> word >> word >> colour;
    Fill f{};
    std::replace(colour.begin(), colour.end(), ',', ' ');
    std::istringstream(colour) >> f.r >> f.g >> f.b >> f.a;
    f.left = f.top = 1e9;
    f.right = f.bottom = -1e9;
    std::string token;
    while (in >> token) {
      if (token == "M" || token == "L" || token == "Z") continue;
      const size_t comma = token.find(',');
      if (comma == std::string::npos) continue;
      const double x = std::stod(token.substr(0, comma)), y = std::stod(token.substr(comma + 1));
      f.left = std::min(f.left, x), f.right = std::max(f.right, x);
      f.top = std::min(f.top, y), f.bottom = std::max(f.bottom, y);
    }
    fills.push_back(f);
  }
  return fills;
}

class PitchTraceTest : public WaveviewTest {
 protected:
  // An analysis of `frames` frames at a steady `hz` and amplitude, one harmonic of one component;
  // `instrument` kTLNoInstrument for none.
  static TLNoteAnalysis* SteadyAnalysis(int32_t frames, float hz, uint16_t amplitude, uint16_t instrument,
                                        uint16_t flags = 0) {
    auto* a = new TLNoteAnalysis{};
    a->firstFrame = 0;
    a->endFrame = frames;
    a->flags = flags;
    a->linkId = -1;
    a->id = TLTakeAnalysisId();
    uint8_t counts[kTLMaxHarmonics] = {1};
    EXPECT_TRUE(TLAllocNoteAnalysis(a, -1, 1, counts));
    a->harmonicCount = 1;
    a->harmonics[0]->number = 1;
    const int32_t fundamentals = (flags & kTLAnalysisPercussive) != 0 ? 1 : frames;
    for (int32_t f = 0; f < fundamentals; ++f) a->fundamental[f] = hz;
    for (int32_t f = 0; f < frames; ++f) a->harmonics[0]->amplitudes[f] = amplitude;
    for (TLInstrumentCandidate& c : a->instruments) c = TLInstrumentCandidate{kTLNoInstrument, 0, 0, 0.0f};
    a->instruments[0].instrumentId = instrument;
    return a;
  }

  // A pitch-bend track of 4 bars of 2 s with notes of steady pitches, each with an analysis.
  int32_t AddContourTrack(const std::vector<std::pair<float, float>>& notesAtPitch, float startStep = 1.0f) {
    const int32_t track = AddTrack(u"Flute");
    g_TLTracks[track].flags |= kTLTrackFlagSequence;
    std::vector<NoteSpec> specs;
    for (size_t i = 0; i < notesAtPitch.size(); ++i) {
      const float start = static_cast<float>(i) * startStep;
      specs.emplace_back(start, start + notesAtPitch[i].second, notesAtPitch[i].first);
    }
    SetNotes(track, specs);
    for (uint32_t i = 0; i < specs.size(); ++i) {
      TLNote& n = g_TLTracks[track].lists[0].notes[i];
      const float hz = static_cast<float>(440.0 * std::pow(2.0, (n.parts[0].pitch - 69) / 12.0));
      n.parts[0].frequency = hz;
      n.parts[0].level = 100;
      n.parts[0].analysis = SteadyAnalysis(static_cast<int32_t>(std::lround((n.end - n.start) / 0.01)), hz,
                                           1000, kTLNoInstrument);
    }
    return track;
  }

  std::vector<Fill> Record(const std::function<void()>& paint) {
    recording.calls.clear();
    Gdi_SetCurrentContext(&recording);
    paint();
    Gdi_SetCurrentContext(nullptr);
    return Fills(recording.calls);
  }
};

// Every contour row spans max(8, the widest span of the pitch-bend tracks) semitones, centred on
// its own notes (8 semitones of margin around them before the span is set).
TEST_F(PitchTraceTest, ContourRowsShareOneSpanCentredOnTheirNotes) {
  struct Case {
    const char* what;
    std::vector<float> first, second;  // pitches of two pitch-bend tracks (second may be empty)
    int32_t common;
    int32_t firstLow, firstHigh, secondLow, secondHigh;
  };
  const Case cases[] = {
      {"one note, narrowed to 8", {60}, {}, 0, 56, 64, 0, 0},
      {"spans 5 and 20: both 20", {60, 65}, {40, 60}, 20, 52, 72, 40, 60},
      {"a span of 7 widens to 8 around its middle", {60, 67}, {}, 7, 59, 67, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    melo_test::ResetEngine();
    std::vector<std::pair<float, float>> a, b;
    for (float p : c.first) a.emplace_back(p, 0.5f);
    for (float p : c.second) b.emplace_back(p, 0.5f);
    const int32_t first = AddContourTrack(a);
    const int32_t second = b.empty() ? -1 : AddContourTrack(b);
    AddTrack(u"Piano");  // a note-mode track's notes take no part
    SetNotes(static_cast<int32_t>(g_TLTrackCount - 1), {NoteSpec(0, 1, 20), NoteSpec(1, 2, 100)});
    EXPECT_EQ(ContourCommonSpan(), c.common);
    int32_t low, high;
    ContourRowNoteRange(first, ContourCommonSpan(), &low, &high);
    EXPECT_EQ(low, c.firstLow);
    EXPECT_EQ(high, c.firstHigh);
    if (second >= 0) {
      ContourRowNoteRange(second, ContourCommonSpan(), &low, &high);
      EXPECT_EQ(low, c.secondLow);
      EXPECT_EQ(high, c.secondHigh);
    }
  }
}

// A contour row: its dark band, a dashed mark at the start and at each barline, the frame lines
// in the row colour, and each note's fundamental as 1-px columns at 191/255 at the height its
// frequency has on the row's scale; notes after the view are not drawn.
TEST_F(PitchTraceTest, AContourRowDrawsBandMarksFrameAndTheNotesPitches) {
  const int32_t track = AddContourTrack({{69, 1.0f}, {76, 1.0f}}, 2.0f);  // A4 at 0 s, E5 at 2 s
  ContourRowFrame frame;
  frame.width = 800;
  frame.originX = 100;
  frame.pixelsPerSecond = 100;
  const int32_t rowY = 50;
  const std::vector<Fill> fills =
      Record([&] { DrawContourRow(track, 100, rowY, Gdi_RGBConst(0, 0, 0), 0.0, 2.5, frame); });

  ASSERT_FALSE(fills.empty());
  const Fill& band = fills[0];
  EXPECT_NEAR(band.b, 32 / 255.0, 0.01);
  EXPECT_EQ(band.top, rowY + 6);
  EXPECT_EQ(band.bottom - band.top, 109);
  EXPECT_EQ(band.left, 102);
  EXPECT_EQ(CountCalls("stroke w1 cap0 join0 dash["), 5);  // start and 4 barlines

  int32_t low, high;
  ContourRowNoteRange(track, ContourCommonSpan(), &low, &high);
  const double expectedY = rowY + 112 - std::trunc((69 - low) / static_cast<double>(high - low) * 104 + 1e-9);
  int columns = 0, laterColumns = 0;
  for (const Fill& f : fills) {
    if (std::fabs(f.a - 191 / 255.0) > 0.01 || f.right - f.left != 1) continue;
    if (f.left < 100 + 200) {
      ++columns;
      EXPECT_NEAR(f.top, expectedY, 1.0);
    } else {
      ++laterColumns;
    }
  }
  EXPECT_NEAR(columns, 100, 2);      // one second at 100 px/s
  EXPECT_NEAR(laterColumns, 50, 2);  // the second note, up to the view's end at 2.5 s
}

// Performance traces: thickness by selection, unpitched analysis, instrument and scale mode;
// selected parts brighter with black end ticks; columns before the fade time fainter. The
// instrument hovered in the track controls draws its parts as selected ("Unset" those without).
TEST_F(PitchTraceTest, TracesShowSelectionInstrumentAndLevel) {
  struct Case {
    const char* what;
    bool selected;
    uint16_t instrument;
    uint16_t flags;
    int32_t scaleMode;
    int32_t expectedHalf;
    int32_t expectedGrey;  // colour component (the unknown instrument's 31, or 192 unpitched; x1.5 selected)
    int32_t hovered = -1;  // the instrument label under the pointer
    bool drawnSelected = false;
  };
  const Case cases[] = {
      {"plain with instrument", false, 3, 0, kScaleModeLog, 4, 31},
      {"selected", true, 3, 0, kScaleModeLog, 5, 46},
      {"no instrument halves", false, kTLNoInstrument, 0, kScaleModeLog, 2, 31},
      {"unpitched", false, 3, kTLAnalysisPercussive, kScaleModeLog, 8, 192},
      {"staff scale adds one", false, 3, 0, kScaleModeStaff, 5, 31},
      {"its instrument hovered", false, 3, 0, kScaleModeLog, 5, 46, 3, true},
      {"another instrument hovered", false, 3, 0, kScaleModeLog, 4, 31, 4, false},
      {"Unset hovered, no instrument", false, kTLNoInstrument, 0, kScaleModeLog, 2, 46, 0, true},
      {"Unset hovered, with an instrument", false, 3, 0, kScaleModeLog, 4, 31, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    melo_test::ResetEngine();
    g_WaveviewScaleMode = c.scaleMode;
    g_InstrumentLabelHover.id = c.hovered;
    AddTrack(u"Piano", 1, 10, 2.0f);
    SetNotes(0, {NoteSpec(1.0f, 2.0f, 69)});
    TLNote& note = g_TLTracks[0].lists[0].notes[0];
    note.parts[0].analysis = SteadyAnalysis(100, 440.0f, 1000, c.instrument, c.flags);
    PerformancePaint paint;
    PreparePerformancePaint(IntRect{0, 0, 400, 1024}, &paint);
    NoteTraceRequest request;
    request.note = &note;
    request.selected = c.selected;
    request.firstFrame = paint.firstFrame;
    request.endFrame = paint.lastFrame;
    request.columnLeft = 0;
    request.columnRight = 1024;
    const std::vector<Fill> fills = Record([&] { DrawPerformanceNoteTrace(request, paint); });
    const FrequencyScale& s = paint.scale;
    const int32_t y =
        FrequencyToY(0, s.height, s.lowPosition, s.highPosition, 440.0f, s.pixelsPerLogUnit, s.logOfLowest);
    int traced = 0, ticks = 0;
    for (const Fill& f : fills) {
      if (f.r == 0 && f.a == 1) {
        ++ticks;
        continue;
      }
      ++traced;
      EXPECT_EQ(f.top, y - c.expectedHalf);
      EXPECT_EQ(f.bottom, y + c.expectedHalf + 1);
      EXPECT_NEAR(f.r * 255, c.expectedGrey, 1.5);
    }
    EXPECT_NEAR(traced, 128, 2);  // one second at 100 % zoom
    EXPECT_EQ(ticks, c.selected || c.drawnSelected ? 2 : 0);
  }
}

// Opacity follows the level against the loudest visible level (at least 128/255), selected parts
// at least 192; before the fade time a quarter of it.
TEST_F(PitchTraceTest, TraceOpacityFollowsTheLevelAndFadesBeforeThePlaybackTime) {
  AddTrack(u"Piano", 1, 10, 2.0f);
  SetNotes(0, {NoteSpec(1.0f, 2.0f, 69)});
  TLNote& note = g_TLTracks[0].lists[0].notes[0];
  note.parts[0].analysis = SteadyAnalysis(100, 440.0f, 1000, 3);
  PerformancePaint paint;
  PreparePerformancePaint(IntRect{0, 0, 400, 1024}, &paint);
  struct Case {
    float reference;
    bool selected;
    double fadeTime;
    int32_t early, late;  // opacity bytes before and after 1.5 s
  };
  const Case cases[] = {
      {1000, false, -1, 255, 255},
      {30000, false, -1, 128, 128},
      {30000, true, -1, 192, 192},
      {1000, false, 1.5, 63, 255},
  };
  for (const Case& c : cases) {
    paint.harmonicMax[0] = c.reference;
    NoteTraceRequest request;
    request.note = &note;
    request.selected = c.selected;
    request.fadeTime = c.fadeTime;
    request.firstFrame = paint.firstFrame;
    request.endFrame = paint.lastFrame;
    request.columnRight = 1024;
    const std::vector<Fill> fills = Record([&] { DrawPerformanceNoteTrace(request, paint); });
    const double middleX = WaveviewTimeOrigin() + 1.5 * 128;
    for (const Fill& f : fills) {
      if (f.r == 0 && f.a == 1) continue;  // the selection ticks
      if (std::fabs(f.left - middleX) < 3) continue;
      EXPECT_NEAR(f.a * 255, f.left < middleX ? c.early : c.late, 1.3) << c.reference << " at " << f.left;
    }
  }
}

// In pitch-bend note mode a paint draws the notes as traces, not bars.
TEST_F(PitchTraceTest, PitchBendModePaintsTracesInsteadOfBars) {
  AddTrack(u"Piano", 1, 10, 2.0f);
  SetNotes(0, {NoteSpec(1.0f, 2.0f, 69)});
  TLNote& note = g_TLTracks[0].lists[0].notes[0];
  note.parts[0].frequency = 440.0f;
  note.parts[0].analysis = SteadyAnalysis(100, 440.0f, 1000, 3);
  auto paintColumns = [&] {
    const std::vector<Fill> fills = Record([] {
      const IntRect dirty{0, 0, 400, 1024};
      DrawWaveview(3, &dirty, 1);
    });
    // The trace's columns are 1 px wide at the unknown instrument's colour (31, 31, 31).
    return std::count_if(fills.begin(), fills.end(), [](const Fill& f) {
      return f.right - f.left == 1 && std::fabs(f.r * 255 - 31) < 1.5 && f.bottom - f.top == 9;
    });
  };
  g_WaveviewNoteMode = kNoteModeNotes;
  EXPECT_EQ(paintColumns(), 0);
  g_WaveviewNoteMode = kNoteModePitchBend;
  EXPECT_NEAR(paintColumns(), 128, 2);
}

// The loudest harmonic sum in view, against which brightness scales: tapered over the first and
// last third of the visible frames, pitched and percussive parts apart; 0 when every note lies
// after the view.
TEST_F(PitchTraceTest, TheVisibleMaximaTaperAtTheViewsEdges) {
  struct Case {
    const char* what;
    float start;
    uint16_t flags;
    float pitched, percussive;  // the expected maxima
  };
  const Case cases[] = {
      {"after the view", 30.0f, 0, 0, 0},
      {"in the middle of the view", 3.0f, 0, 1000, 0},
      {"percussive", 3.0f, kTLAnalysisPercussive, 0, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    melo_test::ResetEngine();
    AddTrack(u"Piano", 1, 20, 2.0f);
    SetNotes(0, {NoteSpec(c.start, c.start + 1.0f, 69)});
    g_TLTracks[0].lists[0].notes[0].parts[0].analysis = SteadyAnalysis(100, 440.0f, 1000, 3, c.flags);
    PerformancePaint paint;
    PreparePerformancePaint(IntRect{0, 0, 400, 1024}, &paint);
    EXPECT_FLOAT_EQ(paint.harmonicMax[0], c.pitched);
    EXPECT_FLOAT_EQ(paint.harmonicMax[1], c.percussive);
  }
  // A note only at the view's first frames counts at a fraction of its level.
  melo_test::ResetEngine();
  AddTrack(u"Piano", 1, 20, 2.0f);
  SetNotes(0, {NoteSpec(0.0f, 0.5f, 69)});
  g_TLTracks[0].lists[0].notes[0].parts[0].analysis = SteadyAnalysis(50, 440.0f, 1000, 3);
  PerformancePaint paint;
  PreparePerformancePaint(IntRect{0, 0, 400, 1024}, &paint);
  const double third = (paint.lastFrame - paint.firstFrame) / 3.0;
  EXPECT_NEAR(paint.harmonicMax[0], 1000 * 49 / third, 1.0);
}

TEST_F(PitchTraceTest, BlockIndicesAreSamplesOfTheCurrentTrack) {
  EXPECT_EQ(BlockIndexToTime(10), 0.0f);  // no track
  AddTrack(u"Piano");                     // 44.1 kHz, 10 ms frames: blocks of 441 samples
  SetTraceBlockGridFromCurrentTrack();
  const std::pair<int32_t, float> cases[] = {{0, 0.0f}, {100, 1.0f}, {250, 2.5f}};
  for (const auto& [index, seconds] : cases) EXPECT_NEAR(BlockIndexToTime(index), seconds, 1e-6) << index;
  g_TraceBlockGrid.firstBlock = 22050;
  EXPECT_NEAR(BlockIndexToTime(100), 1.5f, 1e-6);
}

}  // namespace
}  // namespace waveview_test
