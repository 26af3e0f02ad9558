// The score preview: the stem directions its painter writes into the notation parts, the same
// directions from a headless pass and a pass into an image surface, accidentals against the
// bar state, the voice count of a bar, whole-bar rests by voice, the overflow message, the key
// estimate, the header tables, and the painter's table limits.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/test_support.h"
#include "editing/note_selection_sets.h"
#include "host/cairo_draw.h"
#include "platform/hooks.h"
#include "score/files/score_file.h"
#include "score/staff/staff_abbreviation.h"
#include "song/note_operations.h"
#include "song/song_globals.h"
#include "waveview/preview_headers.h"
#include "waveview/preview_painter.h"
#include "waveview/waveview_globals.h"
#include "waveview/waveview_paint.h"
#include "waveview_fixture.h"

namespace {

using waveview_test::NoteSpec;
using waveview_test::PartSpec;
using waveview_test::WaveviewTest;

constexpr uint32_t kStart = 1, kInner = 2, kEnd = 3;

// Four beamed sixteenths at the pitch, in bar 0 from t.
std::vector<NoteSpec> Sixteenths(float t, float pitch, uint8_t voice = 0) {
  std::vector<NoteSpec> notes;
  const uint32_t states[4] = {kStart, kInner, kInner, kEnd};
  for (int i = 0; i < 4; ++i) {
    NoteSpec n{t + 0.125f * i, t + 0.125f * (i + 1), pitch + i, voice};
    n.parts = {PartSpec{3, 0, 0, states[i]}};
    notes.push_back(n);
  }
  return notes;
}

std::vector<uint8_t> Stems(int32_t track) {
  std::vector<uint8_t> out;
  const TLNoteList& list = g_TLTracks[track].lists[0];
  for (uint32_t i = 0; i < list.count; ++i) {
    for (int32_t p = 0; p < list.notes[i].notationCount; ++p) out.push_back(list.notes[i].notation[p].stem);
  }
  return out;
}

void ClearStems(int32_t track) {
  TLNoteList& list = g_TLTracks[track].lists[0];
  for (uint32_t i = 0; i < list.count; ++i) {
    for (int32_t p = 0; p < list.notes[i].notationCount; ++p) list.notes[i].notation[p].stem = kStemNotChosen;
  }
}

// ---- Stem write-back --------------------------------------------------------------------------------

TEST_F(WaveviewTest, ABeamedGroupGetsOneDirectionInEveryEntry) {
  struct Case {
    const char* name;
    float pitch;
    uint8_t direction;
  };
  // Heads high on the treble staff take stems down; low heads take stems up.
  const Case cases[] = {{"high", 74.0f, kStemDown}, {"low", 57.0f, kStemUp}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLResetSongForTests();
    const int32_t t = AddTrack(u"Violin");
    SetNotes(t, Sixteenths(0.0f, c.pitch));
    RunScorePreviewPass();
    EXPECT_EQ(Stems(t), std::vector<uint8_t>(4, c.direction));
    EXPECT_EQ(ScorePreviewPass, 0);  // the pass clears its flag
  }
}

TEST_F(WaveviewTest, TwoVoicesTakeTheirDefaultDirections) {
  const int32_t t = AddTrack(u"Violin");
  // Voice 0 low and voice 1 high, against the single-voice rule: the voice decides.
  SetNotes(t, {NoteSpec{0.0f, 0.5f, 57.0f, 0}, NoteSpec{0.0f, 0.5f, 79.0f, 1}, NoteSpec{0.5f, 1.0f, 79.0f, 0},
               NoteSpec{0.5f, 1.0f, 57.0f, 1}});
  RunScorePreviewPass();
  EXPECT_EQ(Stems(t), (std::vector<uint8_t>{kStemUp, kStemDown, kStemUp, kStemDown}));
}

TEST_F(WaveviewTest, PartsThatAreNotPaintedKeepNotChosen) {
  const int32_t notes = AddTrack(u"Violin");
  const int32_t contour = AddTrack(u"Flute");
  g_TLTracks[contour].flags = kTLTrackFlagSequence;  // shown as a pitch contour: no staves
  // A note without a voice (255) stands on no staff.
  SetNotes(notes, {NoteSpec{0.0f, 0.5f, 72.0f, 0}, NoteSpec{0.5f, 1.0f, 72.0f, 255}});
  SetNotes(contour, {NoteSpec{0.0f, 0.5f, 72.0f, 0}});
  RunScorePreviewPass();
  EXPECT_EQ(Stems(notes), (std::vector<uint8_t>{kStemDown, kStemNotChosen}));
  EXPECT_EQ(Stems(contour), std::vector<uint8_t>{kStemNotChosen});
}

TEST_F(WaveviewTest, ChordMatesShareTheirNotesDirection) {
  const int32_t t = AddTrack(u"Violin");
  NoteSpec mate{0.0f, 1.0f, 76.0f};
  mate.chordMate = true;
  SetNotes(t, {NoteSpec{0.0f, 1.0f, 72.0f}, mate});
  RunScorePreviewPass();
  EXPECT_EQ(Stems(t), (std::vector<uint8_t>{kStemDown, kStemDown}));
}

// A song of three tracks (a melody with beams and a tuplet, a two-voice staff, a piano grand
// staff) passed with a recording context, into an image surface and with no context at all.
TEST_F(WaveviewTest, HeadlessAndImagePassesWriteTheSameDirections) {
  const int32_t melody = AddTrack(u"Violin");
  const int32_t voices = AddTrack(u"Flute");
  const int32_t piano = AddTrack(u"Piano", 2);
  std::vector<NoteSpec> m = Sixteenths(0.0f, 70.0f);
  std::vector<NoteSpec> low = Sixteenths(0.5f, 60.0f);
  m.insert(m.end(), low.begin(), low.end());
  for (int i = 0; i < 3; ++i) {
    NoteSpec n{1.0f + i / 3.0f, 1.0f + (i + 1) / 3.0f, 67.0f + 2 * i};
    n.parts = {PartSpec{4, 0, 0,
                        static_cast<uint32_t>(i == 0   ? kStart
                                              : i == 1 ? kInner
                                                       : kEnd),
                        2, 3, static_cast<uint8_t>(i)}};
    m.push_back(n);
  }
  m.push_back(NoteSpec{2.0f, 4.0f, 65.0f, 0, 0, {PartSpec{6, 0, 1}}});
  SetNotes(melody, m);
  SetNotes(voices, {NoteSpec{0.0f, 1.0f, 76.0f, 0}, NoteSpec{0.0f, 1.0f, 69.0f, 1},
                    NoteSpec{1.0f, 2.0f, 77.0f, 0}, NoteSpec{1.0f, 2.0f, 67.0f, 1}});
  SetNotes(piano, {NoteSpec{0.0f, 2.0f, 72.0f, 0, 0, {PartSpec{6}}},
                   NoteSpec{0.0f, 2.0f, 48.0f, 0, 1, {PartSpec{6}}},
                   NoteSpec{2.0f, 4.0f, 74.0f, 0, 0, {PartSpec{6, 0, 1}}},
                   NoteSpec{2.0f, 4.0f, 43.0f, 0, 1, {PartSpec{6, 0, 1}}}});

  auto pass = [&](host::draw::Context* context) {
    for (int32_t t : {melody, voices, piano}) ClearStems(t);
    Gdi_SetCurrentContext(context);
    RunScorePreviewPass();
    Gdi_SetCurrentContext(nullptr);
    std::vector<uint8_t> all;
    for (int32_t t : {melody, voices, piano}) {
      const std::vector<uint8_t> s = Stems(t);
      all.insert(all.end(), s.begin(), s.end());
    }
    return all;
  };
  const std::vector<uint8_t> headless = pass(&recording);
  EXPECT_GT(recording.calls.size(), 0u);
  host::draw::ImageTarget image(1400, 900);
  const std::vector<uint8_t> drawn = pass(&image.context());
  const std::vector<uint8_t> blind = pass(nullptr);
  EXPECT_EQ(headless, drawn);
  EXPECT_EQ(headless, blind);
  for (uint8_t stem : headless) EXPECT_NE(stem, kStemNotChosen);
  EXPECT_GT(image.CountInk(0, 0, 1400, 900), 1000);
}

// ---- Accidentals --------------------------------------------------------------------------------------

TEST_F(WaveviewTest, AccidentalGlyphsAgainstTheBarState) {
  struct Case {
    int32_t alteration, state;
    const char* glyph;
  };
  const Case cases[] = {
      {1, 0, "sharp"},     {1, 1, nullptr},    {0, 1, "natural"}, {0, 0, nullptr},
      {2, 1, "dsharp"},    {1, 2, "natsharp"}, {2, 2, nullptr},   {-1, 0, "flat"},
      {-1, -2, "natflat"}, {-2, -1, "dflat"},  {-2, -2, nullptr}, {-1, -1, nullptr},
  };
  for (const Case& c : cases) {
    const char* glyph = ChooseAccidentalGlyph(c.alteration, c.state);
    EXPECT_EQ(std::string(glyph ? glyph : "none"), std::string(c.glyph ? c.glyph : "none"))
        << c.alteration << " over " << c.state;
  }
}

TEST_F(WaveviewTest, AccidentalsFollowTheBarState) {
  // C major: F sharp twice in bar 0, then F natural; F sharp again in bar 1.
  const int32_t t = AddTrack(u"Violin");
  SetNotes(t, {NoteSpec{0.0f, 0.5f, 78.0f}, NoteSpec{0.5f, 1.0f, 78.0f}, NoteSpec{1.0f, 1.5f, 77.0f},
               NoteSpec{2.0f, 2.5f, 78.0f, 0, 0, {PartSpec{5, 0, 1}}}});
  g_TLKeySetForAllTracks = 1;  // keep key 0
  Gdi_SetCurrentContext(&recording);
  RunScorePreviewPass();
  EXPECT_EQ(GlyphYs("sharp").size(), 2u);    // the first F sharp of each bar
  EXPECT_EQ(GlyphYs("natural").size(), 1u);  // the cancel in bar 0
}

TEST_F(WaveviewTest, WholeBarRestsShiftByVoice) {
  const int32_t t = AddTrack(u"Violin");
  // Bar 0 holds a note of voice 0 and one of voice 1; bar 1 a whole-bar rest in each voice
  // (stored before the notes in bar 2).
  NoteSpec v0{4.0f, 6.0f, 72.0f, 0, 0, {PartSpec{6, 0, 2}}};
  NoteSpec v1{4.0f, 6.0f, 64.0f, 1, 0, {PartSpec{6, 0, 2}}};
  v0.rests = {PartSpec{7, 0, 1, 1}};
  v1.rests = {PartSpec{7, 0, 1, 1}};
  SetNotes(
      t, {NoteSpec{0.0f, 2.0f, 72.0f, 0, 0, {PartSpec{6}}}, NoteSpec{0.0f, 2.0f, 64.0f, 1, 0, {PartSpec{6}}},
          NoteSpec{2.0f, 2.1f, 72.0f, 0, 0, {PartSpec{0, 0, 1}}},
          NoteSpec{2.0f, 2.1f, 64.0f, 1, 0, {PartSpec{0, 0, 1}}}, v0, v1});
  g_TLTracks[t].barCount = 3;
  Gdi_SetCurrentContext(&recording);
  RunScorePreviewPass();
  const std::vector<double> ys = GlyphYs("sbrest");
  ASSERT_EQ(ys.size(), 2u);
  EXPECT_NEAR(ys[1] - ys[0], 24.0, 0.01);  // voice 0 12 px up, voice 1 12 px down
}

TEST_F(WaveviewTest, BarVoicesCountTheHighestVoiceOfTheStaffInTheBar) {
  const int32_t t = AddTrack(u"Piano", 2);  // bars of 2 s from 0 s
  SetNotes(t, {NoteSpec{0.0f, 2.0f, 72.0f, 0},
               NoteSpec{1.0f, 2.00005f, 67.0f, 3},  // ends within the overlap: bar 0 only
               NoteSpec{1.5f, 2.0002f, 64.0f, 2},   // ends past it: also in bar 1
               NoteSpec{2.5f, 3.0f, 60.0f, 254},    // too many voices: not counted
               NoteSpec{2.5f, 3.0f, 62.0f, 8},      // never assigned: not counted
               NoteSpec{4.5f, 5.0f, 48.0f, 5, 1},   // the second staff
               NoteSpec{6.0f, 7.0f, 72.0f, 1}});
  struct Case {
    int32_t track, staff, bar, voices;
  };
  const Case cases[] = {
      {t, 0, 0, 4},      // voices 0, 2 and 3
      {t, 0, 1, 3},      // voice 2 reaches into it, voice 3 does not
      {t, 0, 2, 1},      // the other staff's note does not count
      {t, 1, 2, 6},      // the second staff
      {t, 0, 3, 2},      // voice 1 alone
      {t, 0, -1, 1},     // bars outside the grid
      {t, 0, 4, 1},      // the bar count itself
      {t + 1, 0, 0, 1},  // no such track
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CountBarVoices(c.track, c.staff, c.bar), c.voices)
        << "track " << c.track << " staff " << c.staff << " bar " << c.bar;
  }
}

// ---- Tuplets and seconds ------------------------------------------------------------------------------

// The rows (y) of the beams of a beamed pair: every level either note has shows, the end's extra
// level as a stub ending at its stem.
TEST_F(WaveviewTest, BeamedPairsShowEveryLevelOfEitherNote) {
  struct Case {
    const char* name;
    PartSpec first, second;
    size_t levels;
  };
  const Case cases[] = {
      {"two eighths", PartSpec{4, 0, 0, kStart}, PartSpec{4, 0, 0, kEnd}, 1},
      {"dotted eighth and sixteenth", PartSpec{4, 1, 0, kStart}, PartSpec{3, 0, 0, kEnd}, 2},
      {"sixteenth and dotted eighth", PartSpec{3, 0, 0, kStart}, PartSpec{4, 1, 0, kEnd}, 2},
      {"eighth and thirty-second", PartSpec{4, 0, 0, kStart}, PartSpec{2, 0, 0, kEnd}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLResetSongForTests();
    const int32_t t = AddTrack(u"Violin");
    SetNotes(t,
             {NoteSpec{0.0f, 0.75f, 72.0f, 0, 0, {c.first}}, NoteSpec{0.75f, 1.0f, 74.0f, 0, 0, {c.second}}});
    recording.calls.clear();
    Gdi_SetCurrentContext(&recording);
    RunScorePreviewPass();
    Gdi_SetCurrentContext(nullptr);
    // Beams are the fills 3 pixels high: "fill <rule> <colour> M x,y L x,y L x,y2 ...".
    std::vector<int> rows;
    for (const std::string& call : recording.calls) {
      if (call.rfind("fill", 0) != 0) continue;
      int x0, y0, x1, y1, x2, y2;
      const size_t m = call.find(" M ");
      if (m == std::string::npos ||
          std::sscanf(call.c_str() + m, " M %d,%d L %d,%d L %d,%d", &x0, &y0, &x1, &y1, &x2, &y2) != 6)
        continue;
      if (std::abs(y2 - y0) != 3 || std::find(rows.begin(), rows.end(), y0) != rows.end()) continue;
      rows.push_back(y0);
    }
    EXPECT_EQ(rows.size(), c.levels);
  }
}

// A note's head colour: a note without notation values is a plain head, grey or red in a failed
// bar, and the selection's colour when selected; a transcribed note of the current track takes
// its voice's colour of the colour scheme, and the voice's highlighted colour when selected.
TEST_F(WaveviewTest, HeadsShowTheirBarsStateAndTheSelection) {
  struct Case {
    const char* name;
    bool transcribed, failedBar, selected;
    uint8_t voice;
    const char* colour;
  };
  const Case cases[] = {
      {"plain", false, false, false, 0, "0.5,0.5,0.5,1"},
      {"plain in a failed bar", false, true, false, 0, "0.75,0,0,1"},
      {"plain and selected", false, false, true, 0, "0.24,0.43,1,1"},
      {"plain and selected in a failed bar", false, true, true, 0, "0.24,0.43,1,1"},
      {"plain and selected in voice 2", false, false, true, 1, "0.24,0.43,1,1"},
      {"quarter", true, false, false, 0, "0.05,0.05,0.55,1"},
      {"quarter selected", true, false, true, 0, "0.24,0.43,1,1"},
      {"quarter in voice 2", true, false, false, 1, "0.13,0.44,0,1"},
      {"quarter selected in voice 2", true, false, true, 1, "0.2,0.78,0,1"},
      {"quarter in voice 4", true, false, false, 3, "0.5,0,0.5,1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    melo_test::ResetEngine();
    File_InitFolderPaths();
    InitNoteSelections();  // as the program's start-up makes the selection list
    const int32_t t = AddTrack(u"Violin");
    SetNotes(t, {NoteSpec{0.5f, 1.0f, 72.0f, c.voice, 0,
                          c.transcribed ? std::vector<PartSpec>{PartSpec{}} : std::vector<PartSpec>{}}});
    if (c.failedBar) g_TLTracks[t].barValues[0] = -2.0;
    if (c.selected) {
      ASSERT_TRUE(TLSelectNote(0, nullptr, nullptr));
    }
    recording.calls.clear();
    Gdi_SetCurrentContext(&recording);
    RunScorePreviewPass();
    Gdi_SetCurrentContext(nullptr);
    int heads = 0;
    for (const std::string& call : recording.calls) {
      if (call.rfind(GlyphPrefix("chead"), 0) != 0) continue;
      ++heads;
      EXPECT_NE(call.find(c.colour), std::string::npos) << call;
    }
    EXPECT_EQ(heads, 1);
  }
}

TEST_F(WaveviewTest, TupletNumbersShowTheRatioOnlyWhenItIsUnusual) {
  const int32_t t = AddTrack(u"Violin");
  std::vector<NoteSpec> notes;
  for (int i = 0; i < 3; ++i) {  // three eighths in the time of two
    notes.push_back(NoteSpec{
        i / 3.0f, (i + 1) / 3.0f, 72.0f, 0, 0, {PartSpec{4, 0, 0, 0, 2, 3, static_cast<uint8_t>(i)}}});
  }
  for (int i = 0; i < 5; ++i) {  // five in the time of three
    notes.push_back(NoteSpec{2.0f + i * 0.3f,
                             2.3f + i * 0.3f,
                             72.0f,
                             0,
                             0,
                             {PartSpec{4, 0, 1, 0, 3, 5,
                                       static_cast<uint8_t>(i == 4   ? 2
                                                            : i == 0 ? 0
                                                                     : 1)}}});
  }
  SetNotes(t, notes);
  Gdi_SetCurrentContext(&recording);
  RunScorePreviewPass();
  EXPECT_EQ(CountCalls("text \"3\""), 1);
  EXPECT_EQ(CountCalls("text \"5:3\""), 1);
}

// A tuplet whose members do not start with a first member shows its bracket in a warning
// colour: green when it starts inside, red when it starts with its last member; a whole one
// takes its voice's colour.
TEST_F(WaveviewTest, BrokenTupletsShowInWarningColours) {
  struct Case {
    const char* name;
    std::vector<uint8_t> states;        // member state of each of three eighths in 2:3
    std::vector<std::string> brackets;  // the colours of the brackets' numbers, in order
  };
  const std::string voice = "0.05,0.05,0.55,1", green = "0.13,0.6,0.13,1", red = "0.87,0,0,1";
  const Case cases[] = {
      {"whole", {0, 1, 2}, {voice}},
      {"starting inside", {1, 1, 2}, {green}},
      {"starting with its end", {2, 0, 2}, {red, voice}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLResetSongForTests();
    const int32_t t = AddTrack(u"Violin");
    std::vector<NoteSpec> notes;
    for (size_t i = 0; i < c.states.size(); ++i) {
      notes.push_back(
          NoteSpec{i / 3.0f, (i + 1) / 3.0f, 72.0f, 0, 0, {PartSpec{4, 0, 0, 0, 2, 3, c.states[i]}}});
    }
    SetNotes(t, notes);
    recording.calls.clear();
    Gdi_SetCurrentContext(&recording);
    RunScorePreviewPass();
    Gdi_SetCurrentContext(nullptr);
    std::vector<std::string> brackets;
    for (const std::string& call : recording.calls) {
      if (call.rfind("text \"3\"", 0) == 0) brackets.push_back(call.substr(call.rfind(' ') + 1));
    }
    EXPECT_EQ(brackets, c.brackets);
  }
}

TEST_F(WaveviewTest, AChordWithASecondDisplacesItsUpperHead) {
  const int32_t t = AddTrack(u"Violin");
  NoteSpec d{0.0f, 1.0f, 62.0f};
  d.chordMate = true;
  SetNotes(t, {NoteSpec{0.0f, 1.0f, 60.0f}, d});
  Gdi_SetCurrentContext(&recording);
  RunScorePreviewPass();
  std::vector<double> xs;
  const std::string prefix = GlyphPrefix("chead");
  for (const std::string& call : recording.calls) {
    if (call.rfind(prefix, 0) == 0) xs.push_back(std::stod(call.substr(prefix.size())));
  }
  ASSERT_EQ(xs.size(), 2u);
  EXPECT_EQ(xs[1] - xs[0], 8.0);  // stems up: the D moves to the right of the C
  EXPECT_EQ(Note(t, 0).notation[0].stem, kStemUp);
}

// ---- A window paint -----------------------------------------------------------------------------------

TEST_F(WaveviewTest, NotesOutsideTheViewAreCountedInBars) {
  // Bars of 2 s; the view shows 2.34 s .. 5.45 s (scrolled by 300 px in a 500 px window).
  const int32_t t = AddTrack(u"Violin");
  SetNotes(t, {NoteSpec{0.2f, 0.5f, 72.0f}, NoteSpec{2.5f, 3.0f, 72.0f, 0, 0, {PartSpec{5, 0, 1}}},
               NoteSpec{6.2f, 6.5f, 72.0f, 0, 0, {PartSpec{5, 0, 3}}}});
  g_WaveviewHeadlessArea.right = 500;
  g_WaveviewTimeScroll = 300;
  Gdi_SetCurrentContext(&recording);
  const IntRect dirty{0, 0, 384, 500};
  DrawWaveview(g_WaveviewState.WaveviewWindowHandle, &dirty, 2);
  EXPECT_EQ(CountCalls("text \"1 bar\""), 2);  // one bar to the note on each side
  EXPECT_EQ(g_PreviewHeaderAreas.leftTarget, 0);
  EXPECT_EQ(g_PreviewHeaderAreas.rightTarget, 2);
  EXPECT_NEAR(g_VisibleTimeRange.start, 300.0 / 128, 1e-4);
  // A note less than a bar away shows nothing.
  recording.calls.clear();
  g_WaveviewTimeScroll = 100;  // the view starts at 0.78 s, still in the bar of the first note
  SetNotes(t, {NoteSpec{0.2f, 0.5f, 72.0f}, NoteSpec{2.5f, 3.0f, 72.0f, 0, 0, {PartSpec{5, 0, 1}}}});
  DrawWaveview(g_WaveviewState.WaveviewWindowHandle, &dirty, 2);
  EXPECT_EQ(CountCalls("text \"1 bar\""), 0);
  EXPECT_EQ(g_PreviewHeaderAreas.leftTarget, -1);
}

// ---- Overflow message -----------------------------------------------------------------------------------

TEST_F(WaveviewTest, TheOverflowMessageNamesTheEarlierBar) {
  const int32_t t = AddTrack(u"Violin", 1, 6, 1.0f);
  SetNotes(t, {NoteSpec{4.2f, 4.5f, 72.0f, 254}});
  int32_t bar = -1;
  // Only the voice marker: the too-many-voices text for the bar it starts in.
  EXPECT_STREQ(ChooseOverflowMessage(t, &bar), "MGS_TLtoomanyvoicesinbar");
  EXPECT_EQ(bar, 4);
  // A bar marked too full before it wins.
  g_TLTracks[t].barValues[2] = -1.0;
  EXPECT_STREQ(ChooseOverflowMessage(t, &bar), "MGS_TLtoomanynotesinbar");
  EXPECT_EQ(bar, 2);
  // A failed bar (-2) is not a full one.
  g_TLTracks[t].barValues[2] = -2.0;
  EXPECT_STREQ(ChooseOverflowMessage(t, &bar), "MGS_TLtoomanyvoicesinbar");
  SetNotes(t, {NoteSpec{4.2f, 4.5f, 72.0f}});
  EXPECT_EQ(ChooseOverflowMessage(t, &bar), nullptr);
}

TEST_F(WaveviewTest, TheOverflowMessageIsDrawnWithTheBarNumber) {
  const int32_t t = AddTrack(u"Violin", 1, 6, 1.0f);
  SetNotes(t, {NoteSpec{0.2f, 0.5f, 72.0f}});
  g_TLTracks[t].barValues[2] = -1.0;
  Gdi_SetCurrentContext(&recording);
  RunScorePreviewPass();
  int shown = 0;
  for (const std::string& call : recording.calls)
    shown += call.find("Too many notes in bar 3") != std::string::npos;
  EXPECT_EQ(shown, 1);
}

// ---- Keys --------------------------------------------------------------------------------------------

TEST_F(WaveviewTest, ThePassEstimatesEachTracksKeyUnlessTheUserSetIt) {
  const int32_t t = AddTrack(u"Violin");
  std::vector<NoteSpec> scale;
  const float gMajor[] = {67, 69, 71, 72, 74, 76, 78, 79, 78, 74, 71, 67, 62, 66, 67, 79};
  for (int i = 0; i < 16; ++i) scale.push_back(NoteSpec{i * 0.5f, i * 0.5f + 0.5f, gMajor[i]});
  SetNotes(t, scale);
  g_TLKeySetForAllTracks = 1;
  RunScorePreviewPass();
  EXPECT_EQ(g_TLTracks[t].keySignature, 0);
  g_TLKeySetForAllTracks = 0;
  RunScorePreviewPass();
  EXPECT_EQ(g_TLTracks[t].keySignature, 1);
}

// ---- Headers ---------------------------------------------------------------------------------------------

TEST_F(WaveviewTest, KeySignaturePlacements) {
  EXPECT_EQ(KeySignatureRow(2, 0), 1);
  EXPECT_EQ(KeySignatureRow(8, 0), 7);
  EXPECT_EQ(KeySignatureRow(12, 0), 1);
  EXPECT_EQ(KeySignatureRow(12, 1), 7);
  const int32_t flats = AddTrack(u"Violin");
  const int32_t plain = AddTrack(u"Flute");
  g_TLTracks[flats].keySignature = -3;
  g_TLTracks[plain].keySignature = 0;
  StaffClefRecord treble{{2, 0}, {}};
  Gdi_SetCurrentContext(&recording);
  const PreviewCanvas canvas;
  // Three flats on the treble staff: B, E, A at positions 16, 19, 15 (top line 44 + 37 - 4v).
  EXPECT_EQ(DrawPreviewKeySignature(treble, -3, 0, 100, 0, Gdi_RGB(0, 0, 0), false, canvas), 30);
  EXPECT_EQ(GlyphYs("flat"), (std::vector<double>{61, 49, 65}));
  // A C-major track still reserves room for the widest key of the song.
  EXPECT_EQ(DrawPreviewKeySignature(treble, 0, 0, 100, 0, Gdi_RGB(0, 0, 0), true, canvas), 30);
  StaffClefRecord bass{{8, 0}, {}};
  recording.calls.clear();
  DrawPreviewKeySignature(bass, 2, 0, 100, 0, Gdi_RGB(0, 0, 0), false, canvas);
  EXPECT_EQ(GlyphYs("sharp"), (std::vector<double>{81 - 28, 81 - 16}));  // F and C of the bass staff
}

TEST_F(WaveviewTest, TrackNamesAreCutWithoutATrailingSpaceOrStop) {
  const char16_t* name = u"Acoustic Grand. Piano";
  int32_t width = 0;
  Font_SetFont(u"Times", 0, 16);
  EXPECT_EQ(FitTrackName(name, 10000, &width), std::u16string(name));
  const std::u16string abbreviation = AbbreviateStaffName(name);
  int cuts = 0;
  for (int32_t available = 150; available >= 20; available -= 5) {
    const std::u16string shown = FitTrackName(name, available, &width);
    if (shown == name || shown == abbreviation) continue;  // the abbreviation is tried before any cut
    ++cuts;
    ASSERT_GE(shown.size(), 3u) << available;
    EXPECT_EQ(shown.back(), u'.') << available;
    const char16_t before = shown[shown.size() - 2];
    EXPECT_NE(before, u' ') << available;
    if (shown.size() > 3) {
      EXPECT_NE(before, u'.') << available;
      EXPECT_LE(width, available) << available;
    }
  }
  EXPECT_GT(cuts, 3);
  EXPECT_EQ(FitTrackName(name, 1, &width), u"Ac.");
}

// ---- Table limits --------------------------------------------------------------------------------------

TEST_F(WaveviewTest, ThePaintersTablesAreBounds) {
  const int32_t t = AddTrack(u"Violin", 1, 40, 2.0f);
  std::vector<NoteSpec> notes;
  // A chord of 14 notes: 10 are handled, the others ignored.
  notes.push_back(NoteSpec{0.0f, 1.0f, 60.0f});
  for (int i = 1; i < 14; ++i) {
    NoteSpec mate{0.0f, 1.0f, 60.0f + i};
    mate.chordMate = true;
    notes.push_back(mate);
  }
  // 300 beamed 128ths without an end, and 40 members of one tuplet.
  for (int i = 0; i < 300; ++i) {
    NoteSpec n{2.0f + i * 0.05f, 2.0f + i * 0.05f + 0.05f, 72.0f};
    n.parts = {
        PartSpec{0, 0, static_cast<uint32_t>(1 + i / 40), static_cast<uint32_t>(i == 0 ? kStart : kInner)}};
    notes.push_back(n);
  }
  for (int i = 0; i < 40; ++i) {
    NoteSpec n{20.0f + i * 0.1f, 20.0f + i * 0.1f + 0.1f, 72.0f};
    n.parts = {
        PartSpec{4, 0, static_cast<uint32_t>(10 + i / 20), 0, 2, 3, static_cast<uint8_t>(i == 0 ? 0 : 1)}};
    notes.push_back(n);
  }
  SetNotes(t, notes);
  Gdi_SetCurrentContext(&recording);
  RunScorePreviewPass();
  // The chord's ten handled notes share its direction; the mates beyond them are ignored.
  EXPECT_EQ(Note(t, 0).notation[0].stem, kStemUp);
  for (uint32_t i = 1; i < 10; ++i) EXPECT_EQ(Note(t, i).notation[0].stem, kStemUp) << i;
  for (uint32_t i = 10; i < 14; ++i) EXPECT_EQ(Note(t, i).notation[0].stem, kStemNotChosen) << i;
  // The open beam group and the long tuplet leave every entry with its voice's default.
  EXPECT_EQ(Note(t, 14 + 299).notation[0].stem, kStemDown);
  EXPECT_EQ(Note(t, 14 + 300 + 39).notation[0].stem, kStemDown);
}

}  // namespace

namespace waveview_test {
namespace {

// The marked tracks whose rows lie above or below the preview pane get an arrow at the pane's
// top or bottom (the highest such track on each side); the others none.
TEST_F(WaveviewTest, ArrowsPointToMarkedTracksOutsideThePreview) {
  for (int t = 0; t < 5; ++t) AddTrack(u"Flute");  // one staff: rows of 180 px
  g_WaveviewLayout.PreviewPaneHeight = 200;
  struct Case {
    std::vector<int> marked;
    int32_t scroll;
    int32_t up, down;
  };
  const Case cases[] = {
      {{}, 200, -1, -1},          // nothing marked
      {{0, 4}, 200, 0, 4},        // one above (middle -140), one below (middle 580)
      {{0, 1, 3, 4}, 200, 0, 4},  // track 1 (middle 40) inside; the highest below wins
      {{0}, 0, -1, -1},           // its middle (60) inside the pane
      {{2, 3}, 0, -1, 3},         // 2's middle (420) and 3's (600) lie below: the highest
  };
  for (const Case& c : cases) {
    std::memset(g_TLTrackMarks, 0, sizeof g_TLTrackMarks);
    for (int t : c.marked) g_TLTrackMarks[t] = 1;
    g_WaveviewState.PreviewScroll = c.scroll;
    recording.calls.clear();
    Gdi_SetCurrentContext(&recording);
    const IntRect dirty{0, 0, 200, 1024};
    DrawWaveview(3, &dirty, 2);
    Gdi_SetCurrentContext(nullptr);
    EXPECT_EQ(g_PreviewArrowTargets.up, c.up) << c.scroll;
    EXPECT_EQ(g_PreviewArrowTargets.down, c.down) << c.scroll;
    int arrows = 0;
    for (const std::string& call : recording.calls) {
      arrows += call.rfind("fill evenodd 0.24,0.43,1,1 M 16,", 0) == 0;
    }
    EXPECT_EQ(arrows, (c.up >= 0) + (c.down >= 0));
  }
}

// The score preview's own playback cursor: a line in (133,136,163) over the pane's background while
// the preview's playback runs before its end; on the notation clock the position is bar time,
// placed on the current track's bars (here 3-second bars: half a bar of the song's 2-second bar
// is 1.5 s). The performance pane's playback draws no cursor here.
TEST_F(WaveviewTest, ThePreviewsPlaybackShowsItsOwnCursor) {
  AddTrack(u"Flute", 1, 4, 3.0f);
  g_WaveviewLayout.PreviewPaneHeight = 200;
  static bool preview = false, bars = false;
  static int32_t position = -1;
  g_Hooks.wavePreviewPlaying = [] { return preview; };
  g_Hooks.wavePlayingBars = [] { return bars; };
  g_Hooks.wavePlaybackPosition = [] { return position; };
  g_Hooks.wavePlaybackEnd = [] { return int32_t{1000}; };
  struct Case {
    const char* what;
    bool preview, bars;
    int32_t position;
    double seconds;  // where the cursor stands; -1 none
  };
  const Case cases[] = {
      {"no playback", true, false, -1, -1},
      {"the performance pane's playback", false, false, 199, -1},
      {"the preview's playback", true, false, 199, 2.0},
      {"at the played range's end", true, false, 1000, -1},
      {"on the notation clock", true, true, 99, 1.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    preview = c.preview;
    bars = c.bars;
    position = c.position;
    recording.calls.clear();
    Gdi_SetCurrentContext(&recording);
    const IntRect dirty{0, 0, 200, 1024};
    DrawWaveview(3, &dirty, 2);
    Gdi_SetCurrentContext(nullptr);
    int cursors = 0, at = 0;
    const int32_t x = WaveviewTimeOrigin() + static_cast<int32_t>(c.seconds * WaveviewPixelsPerSecond()) - 1;
    for (const std::string& call : recording.calls) {
      if (call.rfind("fill", 0) != 0 || call.find(" 0.59,0.6,0.72,1 M ") == std::string::npos) continue;
      ++cursors;
      at += call.find(" M " + std::to_string(x) + ",") != std::string::npos;
    }
    EXPECT_EQ(cursors, c.seconds < 0 ? 0 : 1);
    EXPECT_EQ(at, c.seconds < 0 ? 0 : 1);
  }
  Hooks_ResetForTests();
}

}  // namespace
}  // namespace waveview_test
