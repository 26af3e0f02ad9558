// The performance view: the note bars' rows, brightness, colours and arrows, their place in a
// paint, and the status bar's texts and tuning indicator.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

#include "audio/input_session.h"
#include "editing/note_selection_sets.h"
#include "host/clock.h"
#include "platform/drawing/drawing.h"
#include "platform/hooks.h"
#include "platform/tasks/tasks.h"
#include "platform/text/text.h"
#include "song/audio_records.h"
#include "song/note_operations.h"
#include "song/unit_conversion.h"
#include "waveview/frequency_axis.h"
#include "waveview/performance_notes.h"
#include "waveview/status_bar.h"
#include "waveview/wave_controls.h"
#include "waveview/waveview_globals.h"
#include "waveview/waveview_paint.h"
#include "waveview/waveview_state.h"
#include "waveview_fixture.h"

namespace waveview_test {
namespace {

class PerformanceTest : public WaveviewTest {
 protected:
  // One paint of the performance pane (1024 x 400) into the recording.
  void PaintPerformanceView() {
    recording.calls.clear();
    Gdi_SetCurrentContext(&recording);
    const IntRect dirty{0, 0, 400, 1024};
    DrawWaveview(3, &dirty, 1);
    Gdi_SetCurrentContext(nullptr);
  }
};

// Hz of note n off by `cents`.
float Detuned(int n, double cents) {
  return static_cast<float>(NoteNumberToFrequency(n, 440.0) * std::pow(2.0, cents / 1200.0));
}

TEST_F(PerformanceTest, NoteBarLooks) {
  struct Case {
    const char* what;
    NoteBarLookInput in;
    float brightness;
    uint8_t red, green, blue, opacity;
    int8_t arrow;
  };
  auto input = [](double cents, int32_t level, float max) {
    NoteBarLookInput in;
    in.pitch = 69;
    in.measuredHz = Detuned(69, cents);
    in.level = level;
    in.harmonicMax = max;
    return in;
  };
  NoteBarLookInput percussive = input(0, 30, 90);
  percussive.hasAnalysis = percussive.percussive = true;
  NoteBarLookInput instrument = input(40, 30, 90);
  instrument.hasAnalysis = true;
  instrument.instrumentColour = Gdi_RGBConst(10, 20, 30);
  NoteBarLookInput accuracy = instrument;
  accuracy.pitchAccuracyColours = true;
  NoteBarLookInput quiet = input(0, 3, 90);
  NoteBarLookInput quietSelected = quiet;
  quietSelected.selected = true;
  quietSelected.level = 9;
  NoteBarLookInput floating = input(0, 30, 90);
  floating.floating = true;
  NoteBarLookInput current = input(40, 30, 90);
  current.currentNote = true;
  current.playbackModeBit1 = true;
  NoteBarLookInput currentSelected = current;
  currentSelected.currentFirstPartSelected = true;
  NoteBarLookInput pending = input(0, 30, 90);
  pending.noteModePending = true;
  NoteBarLookInput currentInstrument = instrument;
  currentInstrument.currentNote = true;

  const Case cases[] = {
      {"in tune, a third of the loudest: full brightness", input(0, 30, 90), 1, 0, 0, 0, 255, 0},
      {"40 cents sharp: red with an up arrow", input(40, 30, 90), 1, 255, 0, 0, 255, 1},
      {"20 cents sharp: no red, no arrow", input(20, 30, 90), 1, 0, 0, 0, 255, 0},
      {"40 cents flat: red with a down arrow", input(-40, 30, 90), 1, 255, 0, 0, 255, -1},
      {"percussive parts are grey", percussive, 1, 192, 192, 192, 255, 0},
      {"the instrument's colour, the arrow still by the tolerance", instrument, 1, 10, 20, 30, 255, 1},
      {"display bit 4 keeps the accuracy colours", accuracy, 1, 255, 0, 0, 255, 1},
      {"a quiet part stays at the lowest brightness", quiet, 0.15f, 0, 0, 0, 38, 0},
      {"selection doubles the brightness", quietSelected, 0.6f, 0, 0, 0, 153, 0},
      {"a floating note is a quarter as bright", floating, 0.25f, 0, 0, 0, 63, 0},
      {"nothing in view to compare with: full brightness", input(0, 5, 0), 1, 0, 0, 0, 255, 0},
      {"the current note is lighter, blue by the playback mode", current, 1, 255, 128, 255, 255, 1},
      {"the current note with its first part selected looks plain", currentSelected, 1, 255, 0, 127, 255, 1},
      {"a note-mode change fades the bar to half", pending, 1, 0, 0, 0, 127, 0},
      {"the current note in its instrument colour at half opacity", currentInstrument, 1, 10, 20, 30, 127, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const NoteBarLook look = NoteBarLookOf(c.in);
    EXPECT_NEAR(look.brightness, c.brightness, 1e-5);
    EXPECT_EQ(look.red, c.red);
    EXPECT_EQ(look.green, c.green);
    EXPECT_EQ(look.blue, c.blue);
    EXPECT_EQ(look.opacity, c.opacity);
    EXPECT_EQ(look.arrow, c.arrow);
  }
}

TEST_F(PerformanceTest, BarsCoverTheMiddleHalfOfTheirPitchRow) {
  AddTrack(u"Piano");
  PerformancePaint paint;
  ComputeFrequencyScale(&paint.scale);
  struct Case {
    int32_t scaleMode;
    float pitch;
    uint8_t rowOf;  // the note whose row extent the bar shares
  };
  const Case cases[] = {
      {kScaleModeLog, 69, 69},   {kScaleModeLog, 40.3f, 40}, {kScaleModeStaff, 60, 60},
      {kScaleModeStaff, 61, 60}, {kScaleModeStaff, 72, 72},  {kScaleModeStaff | kScaleModeLog, 64, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.scaleMode) + " " + std::to_string(c.pitch));
    g_WaveviewScaleMode = c.scaleMode;
    ComputeFrequencyScale(&paint.scale);
    int32_t upper, lower;
    GetPitchRowExtent(c.rowOf, &upper, &lower);
    const NoteBarBox box = NoteBarBoxOf(c.pitch, paint);
    EXPECT_EQ(box.upper, upper);
    EXPECT_EQ(box.lower, lower);
    const int32_t quarter = (lower - upper) / 4;
    EXPECT_EQ(box.top, upper + quarter);
    EXPECT_EQ(box.top + box.height, lower - quarter);
    EXPECT_GT(box.height, 0);
  }
}

// A paint of the performance view puts each visible note's bar at its time and pitch.
TEST_F(PerformanceTest, APaintDrawsTheVisibleNotesAtTheirTimesAndPitches) {
  AddTrack(u"Piano", 1, 10, 2.0f);
  SetNotes(0, {NoteSpec(1.0f, 2.0f, 69), NoteSpec(4.0f, 5.0f, 57), NoteSpec(30.0f, 31.0f, 60)});
  for (uint32_t i = 0; i < 3; ++i) {
    TLNote& n = g_TLTracks[0].lists[0].notes[i];
    n.parts[0].frequency = static_cast<float>(NoteNumberToFrequency(std::lround(n.parts[0].pitch), 440.0));
    n.parts[0].level = 100;
  }
  PaintPerformanceView();

  PerformancePaint paint;
  ComputeFrequencyScale(&paint.scale);
  // The bar's first fill row: x0 + 1 (the outline is at x0), y of the box's top + 1.
  auto barAt = [&](double seconds, float pitch) {
    const NoteBarBox box = NoteBarBoxOf(pitch, paint);
    const int32_t x = WaveviewTimeOrigin() + static_cast<int32_t>(seconds * 128) + 1;
    const std::string corner = "M " + std::to_string(x) + ",";
    for (const std::string& call : recording.calls) {
      if (call.rfind("fill", 0) != 0 || call.find(corner) == std::string::npos) continue;
      const size_t at = call.find(corner) + corner.size();
      const int32_t y = std::stoi(call.substr(at));
      if (y >= box.top && y <= box.top + box.height) return true;
    }
    return false;
  };
  EXPECT_TRUE(barAt(1.0, 69));
  EXPECT_TRUE(barAt(4.0, 57));
  EXPECT_FALSE(barAt(4.0, 69));   // not at another pitch
  EXPECT_FALSE(barAt(30.0, 60));  // beyond the view
  EXPECT_EQ(g_VisibleTimeRange.start, 0.0f);
}

// While the tracks play, the note under the cursor is shown as played and the status fields
// read it; between notes they read the playback's time alone; paused, the label says so.
TEST_F(PerformanceTest, ThePlayingNoteFillsTheStatusFields) {
  AddTrack(u"Piano", 1, 10, 2.0f);
  SetNotes(0, {NoteSpec(1.0f, 2.0f, 69), NoteSpec(4.0f, 5.0f, 57)});
  for (uint32_t i = 0; i < 2; ++i) {
    TLNote& n = g_TLTracks[0].lists[0].notes[i];
    n.parts[0].frequency = static_cast<float>(NoteNumberToFrequency(std::lround(n.parts[0].pitch), 440.0));
    n.parts[0].level = 100;
  }
  static int32_t position = 0, start = 0;
  static bool paused = false, selectionPlays = false;
  g_Hooks.wavePlaybackPosition = [] { return position; };
  g_Hooks.wavePlaybackEnd = [] { return 1000; };
  g_Hooks.wavePlaybackPaused = [] { return paused; };
  g_Hooks.wavePlaybackStart = [] { return start; };
  g_Hooks.wavePlayingSelection = [] { return selectionPlays; };
  InitNoteSelections();  // as the program's start-up makes the selection list
  struct Case {
    const char* what;
    int32_t position;
    bool paused;
    int32_t start;        // of the played range, cs
    bool selectionPlays;  // only the selection plays
    bool firstSelected;
    const char* label;
    const char* time;
    uint8_t note;
    int32_t sounding;
    const char* frequency;
  };
  const Case cases[] = {
      {"inside the first note", 150, false, 0, false, false, "Playback", "0:01.51", 69, 0, "440Hz"},
      {"between the notes", 300, false, 0, false, false, "Playback", "0:03.00", 0, -1, ""},
      {"paused inside the second", 450, true, 0, false, false, "Paused", "0:04.51", 57, 1, "220Hz"},
      // A note that ends before the played range starts is not played.
      {"before the played range", 150, false, 250, false, false, "Playback", "0:01.50", 0, -1, ""},
      // While only the selection plays, the notes outside it do not sound.
      {"the selection plays without it", 150, false, 0, true, false, "Playback", "0:01.50", 0, -1, ""},
      {"the selection plays with it", 150, false, 0, true, true, "Playback", "0:01.51", 69, 0, "440Hz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    position = c.position;
    paused = c.paused;
    start = c.start;
    selectionPlays = c.selectionPlays;
    if (c.firstSelected) {
      ASSERT_TRUE(TLSelectNote(0, nullptr, nullptr));
    }
    g_WaveviewStatusFields = WaveviewStatusFields{};
    PaintPerformanceView();
    const WaveviewStatusFields& f = g_WaveviewStatusFields;
    EXPECT_EQ(Str_Utf16ToUtf8(f.StatusLabel), c.label);
    EXPECT_EQ(Str_Utf16ToUtf8(f.StatusTime), c.time);
    EXPECT_EQ(f.PointerNote, c.note);
    EXPECT_EQ(f.SoundingNoteIndex, c.sounding);
    EXPECT_EQ(Str_Utf16ToUtf8(f.StatusFrequency), c.frequency);
    // The played part of a sounding note is drawn in the played colour (180, 180, 255).
    int played = 0;
    for (const std::string& call : recording.calls) played += call.find("0.71,0.71,1,") != std::string::npos;
    EXPECT_EQ(played > 0, c.sounding >= 0);
    // The sounding note's key of the gutter's keyboard (a white key: one fill) lights in
    // (112, 112, 160), at the height of its note.
    int lit = 0;
    for (const std::string& call : recording.calls) {
      if (call.rfind("fill evenodd 0.44,0.44,0.63,1 ", 0) != 0) continue;
      ++lit;
      PerformancePaint paint;
      ComputeFrequencyScale(&paint.scale);
      const FrequencyScale& s = paint.scale;
      const int32_t y = LogNoteToY(c.note, s.height, s.pixelsPerLogUnit, s.logOfLowest);
      const double top = std::stod(call.substr(call.find(',', call.find(" M ")) + 1));
      EXPECT_NEAR(top, y, 12.0) << call;
    }
    EXPECT_EQ(lit, c.sounding >= 0 ? 1 : 0);
    if (c.firstSelected) TLDeselectNote(0);
  }
  Hooks_ResetForTests();
}

// In staff mode a note off the staff gets ledger lines at the natural lines between it and the
// staff, as wide as the note and 7 pixels either side; a note on the staff gets none.
TEST_F(PerformanceTest, NotesOffTheStaffGetLedgerLines) {
  AddTrack(u"Violin", 1, 10, 2.0f);
  g_WaveviewScaleMode = kScaleModeStaff;
  struct Case {
    float pitch;
    std::vector<uint8_t> lines;  // the notes whose rows carry a ledger line
  };
  const Case cases[] = {{67, {}}, {60, {60}}, {57, {60, 57}}, {84, {81, 84}}, {83, {81}}};
  // The first paint takes the staff spacing of the window over, which places the time origin.
  PaintPerformanceView();
  const int32_t x0 = WaveviewTimeOrigin() + 128, x1 = WaveviewTimeOrigin() + 256;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pitch);
    SetNotes(0, {NoteSpec(1.0f, 2.0f, c.pitch)});
    g_TLTracks[0].lists[0].notes[0].parts[0].level = 100;
    PaintPerformanceView();
    // The ledger line's fill: from x0 - 7, x1 - x0 + 13 wide, starting a pixel above the row.
    PerformancePaint paint;
    ComputeFrequencyScale(&paint.scale);
    std::vector<uint8_t> found;
    for (uint8_t n = 40; n < 100; ++n) {
      int8_t accidental;
      StaffPositionOfNote(n, 0, &accidental);
      if (accidental != 0) continue;  // a sharp shares its natural's row
      const int32_t y =
          StaffNoteToY(n, 0, paint.scale.height, paint.scale.lowPosition, paint.scale.highPosition);
      const std::string corner = "M " + std::to_string(x0 - 7) + "," + std::to_string(y - 1) + " L " +
                                 std::to_string(x0 - 7 + x1 - x0 + 13) + ",";
      for (const std::string& call : recording.calls) {
        if (call.rfind("fill", 0) == 0 && call.find(corner) != std::string::npos) {
          if (found.empty() || found.back() != n) found.push_back(n);
        }
      }
    }
    std::vector<uint8_t> expected = c.lines;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
  }
}

// The barline under the pointer is drawn lighter, with a grey line on either side.
TEST_F(PerformanceTest, TheHoveredBarlineIsLighterWithALineEitherSide) {
  AddTrack(u"Piano", 1, 4, 2.0f);
  static int32_t hovered = -1;
  g_Hooks.hoveredBarline = [] { return hovered; };
  struct Case {
    const char* what;
    int32_t hovered;
    int light, sides;
  };
  const Case cases[] = {{"none", -1, 0, 0}, {"the second barline", 1, 1, 2}};
  PaintPerformanceView();  // the first paint places the time origin
  const int32_t x = WaveviewTimeOrigin() + 4 * static_cast<int32_t>(WaveviewPixelsPerSecond());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hovered = c.hovered;
    PaintPerformanceView();
    int light = 0, sides = 0;
    for (const std::string& call : recording.calls) {
      if (call.rfind("fill", 0) != 0) continue;
      light += call.find("0.75,0.75,0.82,1 M " + std::to_string(x) + ",") != std::string::npos;
      sides += call.find("0.63,0.63,0.63,1 M " + std::to_string(x - 1) + ",") != std::string::npos;
      sides += call.find("0.63,0.63,0.63,1 M " + std::to_string(x + 1) + ",") != std::string::npos;
    }
    EXPECT_EQ(light, c.light);
    EXPECT_EQ(sides, c.sides);
  }
  Hooks_ResetForTests();
}

// While an inserted recording's tail waits to be put back, the view's song runs on by the tail's
// length: that stretch after the track's end is shaded in colour-table entry 1. Once the tail is
// back nothing is shaded.
TEST_F(PerformanceTest, ARecordingsSetAsideTailIsShadedAfterTheTrack) {
  AddTrack(u"Piano", 1, 2, 1.0f);  // 2 s
  PaintPerformanceView();          // the first paint places the time origin
  const int32_t x = WaveviewTimeOrigin() + 2 * static_cast<int32_t>(WaveviewPixelsPerSecond());
  for (const bool pending : {true, false}) {
    SCOPED_TRACE(pending ? "a tail waits" : "no tail");
    TLSetRecordingTailPending(pending, 1.0f);
    PaintPerformanceView();
    int tails = 0;
    for (const std::string& call : recording.calls) {
      tails += call.rfind("fill", 0) == 0 &&
               call.find("0.85,0.85,0.85,1 M " + std::to_string(x) + ",") != std::string::npos;
    }
    EXPECT_EQ(tails, pending ? 1 : 0);
  }
}

// The rubber band being dragged: an outline in (0,0,128) at alpha 100 (160 on a pitch-bend track)
// and a fill at alpha 64; with transparencies off an opaque outline and no fill; none while a time
// selection shows.
TEST_F(PerformanceTest, TheRubberBandIsOutlinedAndFilledTranslucently) {
  AddTrack(u"Piano", 1, 4, 2.0f);
  static bool band = false, timeSelection = false;
  g_Hooks.rubberBand = [](int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) {
    *x0 = 300, *y0 = 150, *x1 = 200, *y1 = 100;  // dragged up and left
    return band;
  };
  g_Hooks.isTimeSelectionShown = [] { return timeSelection; };
  struct Case {
    const char* what;
    bool band, timeSelection, transparencies;
    const char* outline;  // colour of the outline; null: no band
    const char* fill;     // colour of the fill; null: none
  };
  const Case cases[] = {
      {"no band", false, false, true, nullptr, nullptr},
      {"a band", true, false, true, "0,0,0.5,0.39", "0,0,0.5,0.25"},
      {"a band without transparencies", true, false, false, "0,0,0.5,1", nullptr},
      {"a band while a time selection shows", true, true, true, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    band = c.band;
    timeSelection = c.timeSelection;
    g_Gdi.drawTransparencies = c.transparencies;
    PaintPerformanceView();
    int outlines = 0, fills = 0;
    for (const std::string& call : recording.calls) {
      if (call.find(" M 200,100 ") == std::string::npos) continue;
      if (c.outline != nullptr && call.rfind("stroke", 0) == 0)
        outlines += call.find(c.outline) != std::string::npos;
      if (call.rfind("fill", 0) == 0)
        fills += c.fill != nullptr && call.find(c.fill) != std::string::npos ? 1 : 100;
    }
    EXPECT_EQ(outlines, c.outline != nullptr ? 1 : 0);
    EXPECT_EQ(fills, c.fill != nullptr ? 1 : 0);
  }
  g_Gdi.drawTransparencies = true;
  Hooks_ResetForTests();
}

// The staff lines run to the last barline when it lies before the song's end, else to the end.
TEST_F(PerformanceTest, StaffLinesEndAtTheLastBarlineBeforeTheSongEnd) {
  struct Case {
    const char* what;
    uint32_t bars;
    uint32_t frames;  // the song's length in 10 ms frames
    double endSeconds;
  };
  const Case cases[] = {
      {"song longer than the bars", 4, 1000, 8.0},
      {"last barline at the song end", 4, 800, 8.0},
      {"last barline past the song end", 4, 600, 6.0},
      {"no barlines", 0, 700, 7.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    melo_test::ResetEngine();
    File_InitFolderPaths();
    AddTrack(u"Violin", 1, c.bars, 2.0f);
    g_TLTracks[0].frameCount = c.frames;
    g_WaveviewScaleMode = kScaleModeStaff;
    PaintPerformanceView();
    const int32_t left = WaveviewTimeOrigin() - 2 * g_WaveviewLayout.StaffSpace - 8;
    const int32_t right =
        WaveviewTimeOrigin() + static_cast<int32_t>(c.endSeconds * WaveviewPixelsPerSecond()) + 8;
    int lines = 0;
    for (const std::string& call : recording.calls) {
      const size_t m = call.find(" M " + std::to_string(left) + ",");
      if (call.rfind("fill", 0) != 0 || m == std::string::npos) continue;
      const size_t l = call.find(" L ", m);
      ASSERT_NE(l, std::string::npos) << call;
      EXPECT_EQ(std::stoi(call.substr(l + 3)), right) << call;
      ++lines;
    }
    EXPECT_EQ(lines, 10);  // five staff lines, each an outline and a fill
  }
}

// The time selection: a band with an edge at each end; its ends meeting, a cursor line with a
// triangle at the top and at the bottom; a bar selection leaves the band to the preview.
TEST_F(PerformanceTest, TheTimeSelectionIsABandOrACursor) {
  AddTrack(u"Piano", 1, 10, 2.0f);
  struct Case {
    const char* what;
    float start, end;
    bool barSelection;
    int bands, edges, triangles;
  };
  const Case cases[] = {
      {"range", 1.0f, 2.0f, false, 1, 2, 0},
      {"cursor", 1.0f, 1.0f, false, 0, 1, 2},
      {"bar selection", 1.0f, 2.0f, true, 0, 0, 0},
      {"none", -1.0f, -1.0f, false, 0, 0, 0},
  };
  static Case current;
  g_Hooks.timeSelectionSpan = [](float* start, float* end) {
    *start = current.start;
    *end = current.end;
    return current.start >= 0;
  };
  g_Hooks.rangeSelectionShown = [] { return current.barSelection; };
  PaintPerformanceView();  // the first paint places the time origin
  const int32_t x0 = WaveviewTimeOrigin() + 128, x1 = WaveviewTimeOrigin() + 256;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    current = c;
    PaintPerformanceView();
    int bands = 0, edges = 0, triangles = 0;
    for (const std::string& call : recording.calls) {
      if (call.rfind("fill", 0) != 0) continue;
      if (call.find("0.78,0.78,0.84,1 M " + std::to_string(x0) + ",") != std::string::npos &&
          call.find("L " + std::to_string(x1) + ",") != std::string::npos)
        ++bands;
      if (call.find("0.57,0.57,0.68,1 M ") != std::string::npos &&
          (call.find("M " + std::to_string(x0) + ",") != std::string::npos ||
           call.find("M " + std::to_string(x1 - 1) + ",") != std::string::npos))
        ++edges;
      if (call.find("0.29,0.29,0.34,1") != std::string::npos) ++triangles;
    }
    EXPECT_EQ(bands, c.bands);
    EXPECT_EQ(edges, c.edges);
    EXPECT_EQ(triangles, c.triangles);
  }
}

// After a track switch each paint moves the scrolls one step along a quarter sine toward their
// targets (a step dropped when the paints fell behind), reaching them with the last step.
TEST_F(PerformanceTest, PaintsEaseTheScrollsToTheirTargetsAfterATrackSwitch) {
  AddTrack(u"Piano", 1, 200, 2.0f);
  TrackSwitchAnimation& a = g_TrackSwitchAnimation;
  a.stepsRemaining = g_WaveviewLayout.TrackSwitchSteps;
  a.previousTrack = 0;
  a.startTimeScroll = 0;
  a.targetTimeScroll = 900;
  a.startPreviewScroll = 0;
  a.targetPreviewScroll = 90;
  // The clock stands still between the paints, so only the first (behind by a second) drops a step
  // however long a paint takes on a loaded machine.
  host::Clock_InstallManual(host::Clock_NowMicros());
  a.lastStepTime = Time_Centiseconds() - 100;
  std::vector<int32_t> remaining;
  std::vector<float> scrolls;
  for (int paint = 0; paint < 10 && a.stepsRemaining > 0; ++paint) {
    PaintPerformanceView();
    remaining.push_back(a.stepsRemaining);
    scrolls.push_back(g_WaveviewTimeScroll);
  }
  host::Clock_UseReal();
  EXPECT_EQ(remaining, (std::vector<int32_t>{6, 5, 4, 3, 2, 1, 0}));
  for (size_t i = 0; i + 1 < remaining.size(); ++i) {
    const double s = std::sin(remaining[i] * (M_PI / 2) / 9 - M_PI / 2);
    EXPECT_NEAR(scrolls[i], 900 - 900 * (1 + s), 0.01) << i;
    if (i > 0) {
      EXPECT_GT(scrolls[i], scrolls[i - 1]);
    }
  }
  EXPECT_EQ(g_WaveviewTimeScroll, 900.0f);
  EXPECT_EQ(g_WaveviewState.PreviewScroll, 90);
}

// On the staff form a note that its spelling raises or lowers gets a sharp or a flat beside its
// bar, at the bar's middle; a natural gets none.
TEST_F(PerformanceTest, SharpsAndFlatsStandBesideTheirBarsOnTheStaff) {
  AddTrack(u"Violin", 1, 10, 2.0f);
  g_WaveviewScaleMode = kScaleModeStaff;
  struct Case {
    float pitch;
    const char* glyph;  // null: none
  };
  const Case cases[] = {{60, nullptr}, {61, "sharp"}, {66, "sharp"},
                        {70, "flat"},  {63, "flat"},  {71, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pitch);
    SetNotes(0, {NoteSpec(1.0f, 2.0f, c.pitch)});
    g_TLTracks[0].lists[0].notes[0].parts[0].level = 100;
    PaintPerformanceView();
    const int sharps = CountCalls(GlyphPrefix("sharp")), flats = CountCalls(GlyphPrefix("flat"));
    EXPECT_EQ(sharps, c.glyph != nullptr && std::string(c.glyph) == "sharp" ? 1 : 0);
    EXPECT_EQ(flats, c.glyph != nullptr && std::string(c.glyph) == "flat" ? 1 : 0);
    if (c.glyph == nullptr) continue;
    PerformancePaint paint;
    ComputeFrequencyScale(&paint.scale);
    const NoteBarBox box = NoteBarBoxOf(c.pitch, paint);
    const std::vector<double> ys = GlyphYs(c.glyph);
    ASSERT_EQ(ys.size(), 1u);
    EXPECT_NEAR(ys[0], box.top + box.height / 2, 1.0);
  }
}

// While input is busy the view's top right corner tells what it is doing; otherwise no notice.
TEST_F(PerformanceTest, ABusyInputShowsItsNotice) {
  AddTrack(u"Piano", 1, 10, 2.0f);
  struct Case {
    uint8_t opening, stop, recording;
    int32_t finishState;
    const char* text;  // null: no notice
  };
  const Case cases[] = {
      {0, 0, 0, -1, nullptr},
      {1, 0, 0, -1, "Opening the audio file..."},
      {1, 1, 0, -1, "Stopping the opening..."},
      {0, 0, 1, -1, "Recording..."},
      {0, 0, 1, 1, "Finishing the recording..."},
  };
  for (const Case& c : cases) {
    TLOpeningFile = c.opening;
    g_TLStopRequest = c.stop;
    g_TLRecording = c.recording;
    g_TLInputSession.recording = c.recording;
    g_TLInputSession.finishState = c.finishState;
    PaintPerformanceView();
    int notices = 0;
    for (const std::string& call : recording.calls) {
      if (call.rfind("text \"", 0) != 0 || call.find("1,0.5,0.5,1") == std::string::npos) continue;
      ++notices;
      EXPECT_EQ(call.substr(6, call.find('"', 6) - 6), c.text);
    }
    EXPECT_EQ(notices, c.text != nullptr ? 1 : 0) << (c.text != nullptr ? c.text : "none");
  }
  TLOpeningFile = 0;
  g_TLStopRequest = 0;
  g_TLRecording = 0;
  g_TLInputSession.recording = 0;
  g_TLInputSession.finishState = -1;
}

// The level slider stands at the view's right edge below the track label, the instrument labels
// on the view's bottom left of it; the rectangles they record are view pixels whatever part of
// the view a paint draws, and a paint that does not draw them (filter not shown, input busy)
// leaves nothing to hit.
TEST_F(PerformanceTest, ThePaintRecordsTheSliderAndLabelRectanglesInViewPixels) {
  AddTrack(u"Piano", 1, 10, 2.0f);
  IntRect visible{};
  GetWaveviewVisibleArea(0, &visible);
  const int32_t right = visible.right - g_WaveviewLayout.ExtraRightMargin;
  const int32_t top = g_WaveviewLayout.FrequencyOriginY + 24;
  const int32_t bottom = PerformanceViewHeight();
  const IntRect none{-1, -1, -1, -1};
  const IntRect panel{top, right - 24, top + 256 - 12, right};
  const IntRect travel{top + 34, right - 18, top + 256 - 12 - 34, right - 6};
  const IntRect labels{bottom - 14 * 22 - 12, right - 24 - 94, bottom - 12, right - 24 - 12};
  struct Case {
    const char* what;
    uint8_t shown, opening;
    IntRect dirty;
    bool drawn;
  };
  const Case cases[] = {
      {"shown", 1, 0, {0, 0, 400, 1024}, true},
      {"shown, a part of the view painted", 1, 0, {40, 300, 400, 1024}, true},
      {"not shown", 0, 0, {0, 0, 400, 1024}, false},
      {"input busy", 1, 1, {0, 0, 400, 1024}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LevelFilterShown = c.shown;
    TLOpeningFile = c.opening;
    recording.calls.clear();
    Gdi_SetCurrentContext(&recording);
    DrawWaveview(3, &c.dirty, 1);
    Gdi_SetCurrentContext(nullptr);
    const auto same = [](const IntRect& a, const IntRect& b) {
      return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
    };
    EXPECT_TRUE(same(g_SliderPanelRect, c.drawn ? panel : none));
    EXPECT_TRUE(same(g_SliderTravelRect, c.drawn ? travel : none));
    EXPECT_TRUE(same(g_InstrumentLabelRect, c.drawn ? labels : none));
  }
  TLOpeningFile = 0;
}

class StatusBarTest : public WaveviewTest {
 protected:
  // The texts the bar drew, in order.
  std::vector<std::string> Texts() {
    recording.calls.clear();
    Gdi_SetCurrentContext(&recording);
    DrawWaveviewStatusBar(0, 0);
    Gdi_SetCurrentContext(nullptr);
    std::vector<std::string> texts;
    for (const std::string& call : recording.calls) {
      if (call.rfind("text \"", 0) != 0) continue;
      const size_t x = call.find("\" ") + 2;
      texts.push_back(call.substr(6, call.find('"', 6) - 6) + " @" + call.substr(x, call.find(',', x) - x));
    }
    return texts;
  }
  static void Set(TCHAR* field, const char* utf8) {
    const std::u16string text = Str_Utf8ToUtf16(utf8);
    std::memcpy(field, text.c_str(), (text.size() + 1) * sizeof(TCHAR));
  }
};

TEST_F(StatusBarTest, NothingReportedShowsTheTimeSpanAndTheBars) {
  AddTrack(u"Piano", 1, 10, 2.0f);
  g_VisibleTimeRange = {0.0f, 12.5f};
  g_WaveviewNoteMode = kNoteModeNotes;
  const std::vector<std::string> texts = Texts();
  ASSERT_EQ(texts.size(), 6u);
  EXPECT_EQ(texts[0], "0:00.00 @150");
  EXPECT_EQ(texts[1].substr(0, 4), "to @");
  EXPECT_EQ(texts[2].substr(0, 9), "0:12.50 @");
  EXPECT_EQ(texts[3], "120 BPM @586");  // 4/4 bars of 2 s
  EXPECT_EQ(texts[4], "Time shown: @6");
  EXPECT_EQ(texts[5], "Bars 1-7 @340");
  // Pitch-bend mode shows neither the tempo nor the bars.
  g_WaveviewNoteMode = kNoteModePitchBend;
  for (const std::string& text : Texts()) {
    EXPECT_EQ(text.find("BPM"), std::string::npos);
    EXPECT_EQ(text.find("Bars"), std::string::npos);
  }
}

TEST_F(StatusBarTest, AReportShowsItsLabelValuesAndJoiningWord) {
  struct Case {
    const char* what;
    const char* endTime;
    bool opening;
    uint8_t progress;
    int32_t finishState;             // the input session's: 1 while a recording finishes
    std::vector<std::string> texts;  // without the tempo
  };
  const Case cases[] = {
      {"one value", "", false, 0, -1, {"1:02.50", "C4", "Note", "261.6 Hz"}},
      {"a span", "1:03.00", false, 0, -1, {"1:02.50", "to", "1:03.00", "C4", "Note", "261.6 Hz"}},
      {"a span while a file opens: the percentage",
       "1:03.00",
       true,
       37,
       -1,
       {"1:02.50", "37%", "1:03.00", "C4", "Note", "261.6 Hz"}},
      {"a span while a recording finishes: a time of a length",
       "1:03.00",
       false,
       0,
       1,
       {"1:02.50", "of", "1:03.00", "C4", "Note", "261.6 Hz"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_WaveviewNoteMode = kNoteModePitchBend;
    Set(g_WaveviewStatusFields.StatusLabel, "Note");
    Set(g_WaveviewStatusFields.StatusTime, "1:02.50");
    Set(g_WaveviewStatusFields.StatusEndTime, c.endTime);
    Set(g_WaveviewStatusFields.StatusFrequency, "261.6 Hz");
    Set(g_WaveviewStatusFields.StatusNoteName, "C4");
    TLOpeningFile = c.opening ? 1 : 0;
    g_TLInputSession.finishState = c.finishState;
    TLOpenStageProgress = c.progress;
    std::vector<std::string> texts;
    for (const std::string& t : Texts()) texts.push_back(t.substr(0, t.find(" @")));
    EXPECT_EQ(texts, c.texts);
    const std::vector<std::string> placed = Texts();
    EXPECT_EQ(placed.front(), "1:02.50 @150");
    EXPECT_EQ(placed[placed.size() - 3], "C4 @344");
    EXPECT_EQ(placed[placed.size() - 2], "Note @6");
    EXPECT_EQ(placed.back(), "261.6 Hz @392");
  }
  TLOpeningFile = 0;
  g_TLInputSession.finishState = -1;
}

// The setter writes exactly the texts whose bits it is given, each cut to its field's length and
// terminated; the others keep what they held.
TEST_F(StatusBarTest, SettingTextsWritesOnlyTheChosenFieldsWithinTheirLengths) {
  WaveviewStatusFields& f = g_WaveviewStatusFields;
  struct Field {
    uint32_t bit;
    TCHAR* text;
    size_t capacity;
  };
  const Field fields[] = {{kWaveviewStatusLabel, f.StatusLabel, std::size(f.StatusLabel)},
                          {kWaveviewStatusTime, f.StatusTime, std::size(f.StatusTime)},
                          {kWaveviewStatusEndTime, f.StatusEndTime, std::size(f.StatusEndTime)},
                          {kWaveviewStatusNoteName, f.StatusNoteName, std::size(f.StatusNoteName)},
                          {kWaveviewStatusFrequency, f.StatusFrequency, std::size(f.StatusFrequency)}};
  struct Case {
    const char* name;
    uint32_t texts;
    std::u16string value;
  };
  const Case cases[] = {
      {"the label", kWaveviewStatusLabel, u"Note"},
      {"two values", kWaveviewStatusTime | kWaveviewStatusEndTime, u"0:01.00"},
      {"longer than every field", kWaveviewStatusLabel | kWaveviewStatusValues, std::u16string(300, u'x')},
      {"emptied", kWaveviewStatusNoteName, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const Field& field : fields) std::char_traits<char16_t>::copy(field.text, u"old", 4);
    SetWaveviewStatusTexts(c.texts, c.value.c_str());
    for (const Field& field : fields) {
      const std::u16string expected =
          (c.texts & field.bit) != 0 ? c.value.substr(0, field.capacity - 1) : u"old";
      EXPECT_EQ(std::u16string(field.text), expected) << "field " << field.bit;
    }
  }
}

TEST_F(StatusBarTest, TheTuningIndicatorLightsAboutOneBoxPerTenCents) {
  struct Case {
    double cents;
    int32_t boxes;
  };
  const Case cases[] = {{0, 0}, {12, 0}, {-12, 0}, {30, 3}, {-30, -3}, {49, 5}, {-49, -5}, {90, 5}, {20, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cents);
    EXPECT_EQ(TuningIndicatorBoxes(Detuned(60, c.cents), 60), c.boxes);
  }
  EXPECT_EQ(TuningIndicatorBoxes(0, 60), 0);
  EXPECT_EQ(TuningIndicatorBoxes(300.0f, 0), 0);
}

}  // namespace
}  // namespace waveview_test
