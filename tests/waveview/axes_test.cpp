// The time axis (ruler marks, mapping between bar grids, easing after a track switch) and the
// frequency axis (staff positions, y mappings and their cache, the frequency scale, note names,
// row and note extents), and the staff-line tables.
#include <cmath>
#include <string>
#include <vector>

#include "common/tone_track.h"
#include "song/note_analysis.h"
#include "song/note_effects.h"
#include "song/note_helpers.h"
#include "song/song_globals.h"
#include "waveview/frequency_axis.h"
#include "waveview/staff_line_tables.h"
#include "waveview/view_control.h"
#include "waveview_fixture.h"

namespace {

using waveview_test::WaveviewTest;

// ---- Ruler subdivisions ----------------------------------------------------------------------------

struct RulerCase {
  const char* name;
  int numerator, denominator;
  float zoom;
  std::vector<std::pair<double, int>> marks;
};

TEST_F(WaveviewTest, RulerMarksFollowTheMetreAndTheZoom) {
  const RulerCase cases[] = {
      {"4/4 at 100 %", 4, 4, 4.0f, {{0.25, 1}, {0.5, 1}, {0.75, 1}}},
      {"4/4 at 200 %",
       4,
       4,
       8.0f,
       {{0.125, 2}, {0.25, 1}, {0.375, 2}, {0.5, 1}, {0.625, 2}, {0.75, 1}, {0.875, 2}}},
      {"6/8 at 180 %",
       6,
       8,
       7.2f,
       {{1 / 6.0, 2},
        {1.5 / 6, 255},
        {2 / 6.0, 2},
        {3 / 6.0, 1},
        {4 / 6.0, 2},
        {4.5 / 6, 255},
        {5 / 6.0, 2}}},
      {"top number 0", 0, 4, 4.0f, {}},
  };
  for (const RulerCase& c : cases) {
    SCOPED_TRACE(c.name);
    TLResetSongForTests();
    AddTrack(u"Piano", 1, 4, 2.0f, c.numerator, c.denominator);
    g_WaveviewZoom = c.zoom;
    BarSubdivisionMark marks[16 * 16 + 1];
    const int32_t count = ChooseRulerSubdivision(marks, 0);
    ASSERT_EQ(count, static_cast<int32_t>(c.marks.size()));
    for (int32_t i = 0; i < count; ++i) {
      EXPECT_NEAR(marks[i].position, c.marks[i].first, 1e-9) << i;
      EXPECT_EQ(marks[i].kind, c.marks[i].second) << i;
    }
    EXPECT_EQ(marks[count].position, 1.0);
    EXPECT_EQ(marks[count].kind, 0);
  }
}

// ---- Time mapping ---------------------------------------------------------------------------------

TEST_F(WaveviewTest, TimesMapToTheSamePlaceInTheOtherTracksBar) {
  const int32_t a = AddTrack(u"Piano", 1, 2, 2.0f);   // bars end at 2, 4
  const int32_t b = AddTrack(u"Violin", 1, 2, 3.0f);  // bars end at 3, 6
  // Halfway through bar 1 of a (3 s) is halfway through bar 1 of b (4.5 s).
  EXPECT_FLOAT_EQ(MapTimeBetweenTracks(b, a, 3.0f), 4.5f);
  EXPECT_FLOAT_EQ(MapTimeBetweenTracks(a, b, 1.5f), 1.0f);
  // Beyond the source's last barline: the last bar's proportions go on.
  EXPECT_FLOAT_EQ(MapTimeBetweenTracks(b, a, 5.0f), 7.5f);
  // A bar index beyond the target's barlines extends it by whole bars of the current bar length
  // (4/4 at 120: 2 s).
  const int32_t c = AddTrack(u"Flute", 1, 4, 1.0f);  // bars end at 1, 2, 3, 4
  EXPECT_FLOAT_EQ(MapTimeBetweenTracks(a, c, 3.5f), 4.0f + 2.0f + 1.0f);
  // A source without barlines, and pitch-bend mode, map unchanged.
  g_TLTracks[c].barCount = 0;
  EXPECT_FLOAT_EQ(MapTimeBetweenTracks(a, c, 3.5f), 3.5f);
  g_WaveviewNoteMode = kNoteModePitchBend;
  EXPECT_FLOAT_EQ(MapTimeBetweenTracks(b, a, 3.0f), 3.0f);
}

TEST_F(WaveviewTest, ATrackSwitchEasesFromThePreviousTracksMapping) {
  const int32_t a = AddTrack(u"Piano", 1, 2, 2.0f);
  const int32_t b = AddTrack(u"Violin", 1, 2, 3.0f);
  const int32_t c = AddTrack(u"Flute", 1, 2, 4.0f);
  g_TLCurrentTrack = b;
  g_TrackSwitchAnimation.previousTrack = c;
  const float before = MapTimeBetweenTracks(c, a, 3.0f);  // 6
  const float after = MapTimeBetweenTracks(b, a, 3.0f);   // 4.5
  g_TrackSwitchAnimation.stepsRemaining = 8;
  const float first = MapTimeToCurrentTrack(a, 3.0f);
  EXPECT_LT(std::fabs(first - before), std::fabs(first - after));
  g_TrackSwitchAnimation.stepsRemaining = 0;
  EXPECT_FLOAT_EQ(MapTimeToCurrentTrack(a, 3.0f), after);
  EXPECT_FLOAT_EQ(MapTimeToCurrentTrack(b, 3.0f), 3.0f);  // the current track itself
}

TEST_F(WaveviewTest, TheTimeAxisStartsAfterTheHeaders) {
  AddTrack(u"Piano", 1, 4, 2.0f);
  EXPECT_EQ(WaveviewTimeOrigin(), 102);
  EXPECT_DOUBLE_EQ(WaveviewPixelsPerSecond(), 128.0);
  // 8 s of bars and audio at 128 px/s, after the origin and the two margins.
  EXPECT_EQ(WaveviewExtentWidth(), 102 + 8 + 16 + 1024);
}

TEST_F(WaveviewTest, ScrollingToATimeBringsItIntoView) {
  AddTrack(u"Piano", 1, 40, 2.0f);  // 80 s
  g_WaveviewHeadlessArea.right = 1000;
  g_WaveviewLayout.TimeScrollRange = 100000;
  g_WaveviewTimeScroll = 1280;  // the view shows 10 s .. about 16.9 s
  ScrollWaveviewToTime(false, 12.0f, -1);
  EXPECT_EQ(g_WaveviewTimeScroll, 1280);  // inside: nothing changes
  ScrollWaveviewToTime(false, 5.0f, -1);  // left of the view: 6 px right of the time origin
  EXPECT_EQ(g_WaveviewTimeScroll, 5 * 128 - 6);
  ScrollWaveviewToTime(false, 30.0f, -1);  // right of it: 6 px from the right edge
  EXPECT_EQ(g_WaveviewTimeScroll, 30 * 128 + 102 + 6 - 1000);
  ScrollWaveviewToTime(true, 60.0f, 62.0f);  // following: the end keeps the view from moving on
  EXPECT_EQ(g_WaveviewTimeScroll, 62 * 128 - 11 * 898 / 12);
  g_WaveviewTimeScroll = 77;
  ScrollWaveviewToTime(false, -1.0f, -1);
  EXPECT_EQ(g_WaveviewTimeScroll, 77);
}

// ---- Frequency axis -------------------------------------------------------------------------------

TEST_F(WaveviewTest, NotesSpellOnTheirStaffPositions) {
  struct Case {
    uint8_t note;
    int32_t offset;
    uint8_t position;
    int8_t accidental;
  };
  const Case cases[] = {
      {60, 0, 35, 0}, {61, 0, 35, 1}, {63, 0, 37, -1}, {70, 0, 41, -1}, {64, 0, 37, 0}, {72, 12, 42, 0},
  };
  for (const Case& c : cases) {
    int8_t accidental = 9;
    EXPECT_EQ(StaffPositionOfNote(c.note, c.offset, &accidental), c.position) << int(c.note);
    EXPECT_EQ(accidental, c.accidental) << int(c.note);
  }
}

TEST_F(WaveviewTest, StaffYMovesLinearlyBetweenSemitones) {
  const int32_t H = 1000, L = 20, P = 60;
  auto y = [&](double note) {
    return StaffFrequencyToY(0, H, L, P, true, static_cast<float>(440.0 * std::pow(2.0, (note - 69) / 12)));
  };
  const double perPosition = static_cast<double>(H) / (P - L);
  // On a note: its own position (E4 = 37).
  EXPECT_EQ(y(64), H - static_cast<int32_t>((37 - L) * perPosition));
  // Halfway between E and F (one position apart): half a position above E.
  EXPECT_NEAR(y(64.5), H - (37.5 - L) * perPosition, 1.0);
  // Halfway between F and F sharp (a sharp sits half a position up): a quarter above F.
  EXPECT_NEAR(y(65.5), H - (38.25 - L) * perPosition, 1.0);
}

TEST_F(WaveviewTest, TheYCacheKeepsTransposedSpellingsApart) {
  // F sharp spelled with offset 0 sits on F's position; with offset 1 the table turns and the
  // same frequency is spelled on G's. A cached y of one offset must not answer for the other.
  const float fSharp = static_cast<float>(440.0 * std::pow(2.0, (66 - 69) / 12.0));
  const int32_t H = 1000, L = 20, P = 60;
  const int32_t plain = StaffFrequencyToY(0, H, L, P, false, fSharp);
  const int32_t transposedFresh = StaffFrequencyToY(1, H, L, P, true, fSharp);
  ASSERT_NE(plain, transposedFresh);
  EXPECT_EQ(StaffFrequencyToY(1, H, L, P, false, fSharp), transposedFresh);
  EXPECT_EQ(StaffFrequencyToY(0, H, L, P, false, fSharp), plain);
}

TEST_F(WaveviewTest, LogFormAndFadeMappings) {
  EXPECT_EQ(LogFrequencyToY(500, 0.0f, 100.0f, std::log(30.0f)), -1);
  const float f = 440.0f;
  FrequencyScale scale;
  AddTrack(u"Piano");
  ComputeFrequencyScale(&scale);
  g_WaveviewScaleMode = kScaleModeStaff;
  const int32_t staffY = FrequencyToY(0, scale.height, scale.lowPosition, scale.highPosition, f,
                                      scale.pixelsPerLogUnit, scale.logOfLowest);
  g_WaveviewScaleMode = kScaleModeLog;
  const int32_t logY = FrequencyToY(0, scale.height, scale.lowPosition, scale.highPosition, f,
                                    scale.pixelsPerLogUnit, scale.logOfLowest);
  g_WaveviewScaleMode = kScaleModeStaff | kScaleModeLog;
  EXPECT_EQ(FrequencyToY(0, scale.height, scale.lowPosition, scale.highPosition, f, scale.pixelsPerLogUnit,
                         scale.logOfLowest),
            (staffY + logY) / 2);
  g_WaveviewScaleMode = kScaleModeStaff;
  EXPECT_FLOAT_EQ(FrequencyAtY(scale.height + 50, 0, scale.height, scale.lowPosition, scale.highPosition,
                               scale.lowestFrequency, scale.highestFrequency, 0, 0),
                  scale.lowestFrequency);
  EXPECT_FLOAT_EQ(FrequencyAtY(-50, 0, scale.height, scale.lowPosition, scale.highPosition,
                               scale.lowestFrequency, scale.highestFrequency, 0, 0),
                  scale.highestFrequency);
  // A y inside the axis comes back to a frequency whose y is within a pixel of it.
  const float back = FrequencyAtY(staffY, 0, scale.height, scale.lowPosition, scale.highPosition,
                                  scale.lowestFrequency, scale.highestFrequency, 0, 0);
  EXPECT_NEAR(StaffFrequencyToY(0, scale.height, scale.lowPosition, scale.highPosition, true, back), staffY,
              1);
}

TEST_F(WaveviewTest, TheFrequencyScale) {
  AddTrack(u"Piano");
  FrequencyScale scale;
  // Default range, pane shorter than 450 px: 50 positions x 9 px.
  g_WaveviewHeadlessArea.bottom = 400;
  ComputeFrequencyScale(&scale);
  EXPECT_EQ(scale.height, 450);
  EXPECT_NEAR(scale.lowestFrequency, 30.87f, 0.01f);
  EXPECT_NEAR(scale.highestFrequency, 4434.92f, 0.01f);
  // A narrow range on a small pane still gives 120 px.
  g_WaveviewLayout.LowestShownFrequency = 440;
  g_WaveviewLayout.HighestShownFrequency = 880;
  g_WaveviewHeadlessArea.bottom = 100;
  ComputeFrequencyScale(&scale);
  EXPECT_EQ(scale.height, 120);
}

TEST_F(WaveviewTest, ATrackWithoutFramesFallsBackToTheDefaultRange) {
  // The track's own range is asked for, and a track without frames has 0 Hz at both ends: no
  // log of 0 Hz, no division by a log span of 0.
  const int32_t t = AddTrack(u"Piano");
  g_TLTracks[t].frameCount = 0;
  g_TLTracks[t].lowestFrequency = 0;
  g_TLTracks[t].highestFrequency = 0;
  g_WaveviewLayout.LowestShownFrequency = -1;
  g_WaveviewLayout.HighestShownFrequency = -1;
  FrequencyScale scale;
  ComputeFrequencyScale(&scale);
  EXPECT_NEAR(scale.lowestFrequency, 30.87f, 0.01f);
  EXPECT_NEAR(scale.highestFrequency, 4434.92f, 0.01f);
  EXPECT_TRUE(std::isfinite(scale.pixelsPerLogUnit));
  EXPECT_TRUE(std::isfinite(scale.logOfLowest));
  EXPECT_GT(scale.highPosition, scale.lowPosition);
  // The same with no current track at all.
  g_TLCurrentTrack = -1;
  ComputeFrequencyScale(&scale);
  EXPECT_TRUE(std::isfinite(scale.pixelsPerLogUnit));
  EXPECT_GT(scale.height, 0);
}

TEST_F(WaveviewTest, NoteNames) {
  struct Case {
    int32_t note;
    bool octave;
    bool table;
    const char16_t* text;
  };
  const Case cases[] = {
      {21, true, false, u"A0"},  {60, true, false, u"C4"}, {61, true, false, u"C#/Db4"},
      {70, true, true, u"Bb4"},  {66, false, true, u"F#"}, {-1, true, false, u""},
      {127, true, false, u"G9"},
  };
  for (const Case& c : cases) {
    TCHAR out[8];
    FormatNoteName(c.note, 0, out, c.octave, c.table ? SpellingTable : nullptr);
    EXPECT_EQ(std::u16string(out), std::u16string(c.text)) << c.note;
  }
}

TEST_F(WaveviewTest, ARowSpansBetweenTheNeighbouringNaturals) {
  AddTrack(u"Piano");
  g_WaveviewScaleMode = kScaleModeStaff;
  FrequencyScale scale;
  ComputeFrequencyScale(&scale);
  auto row = [&](uint8_t note) {
    int32_t upper = 0, lower = 0;
    GetPitchRowExtent(note, &upper, &lower);
    return std::pair<int32_t, int32_t>(upper, lower);
  };
  const int32_t b = StaffNoteToY(59, 0, scale.height, scale.lowPosition, scale.highPosition);
  const int32_t d = StaffNoteToY(62, 0, scale.height, scale.lowPosition, scale.highPosition);
  EXPECT_EQ(row(60), std::make_pair(d, b));
  EXPECT_EQ(row(61), std::make_pair(d, b));
}

TEST_F(WaveviewTest, TheRowExtentSpellsWithThePaintPassTransposition) {
  // A clarinet in B flat transposes by -2; the paint spells its notes with +2. The row of a note
  // must lie between the neighbours of that spelling, not of the -2 one.
  AddTrack(u"Clarinet");
  g_WaveviewScaleMode = kScaleModeStaff;
  FrequencyScale scale;
  ComputeFrequencyScale(&scale);
  auto neighbours = [&](uint8_t note, int32_t k) {
    const uint8_t own = StaffPositionOfNote(note, k, nullptr);
    int32_t lower = 0, upper = 0;
    for (int32_t n = note - 1; n >= 1; --n) {
      int8_t a;
      if (StaffPositionOfNote(static_cast<uint8_t>(n), k, &a) != own && a == 0) {
        lower = StaffNoteToY(static_cast<uint8_t>(n), k, scale.height, scale.lowPosition, scale.highPosition);
        break;
      }
    }
    for (int32_t n = note + 1; n <= 126; ++n) {
      int8_t a;
      if (StaffPositionOfNote(static_cast<uint8_t>(n), k, &a) != own && a == 0) {
        upper = StaffNoteToY(static_cast<uint8_t>(n), k, scale.height, scale.lowPosition, scale.highPosition);
        break;
      }
    }
    return std::make_pair(upper, lower);
  };
  uint8_t note = 0;
  for (uint8_t n = 48; n < 84 && note == 0; ++n) {
    if (neighbours(n, 2) != neighbours(n, -2)) note = n;
  }
  ASSERT_NE(note, 0) << "no note whose row differs between the two spellings";
  int32_t upper = 0, lower = 0;
  GetPitchRowExtent(note, &upper, &lower);
  EXPECT_EQ(std::make_pair(upper, lower), neighbours(note, 2));
}

TEST_F(WaveviewTest, ANoteInNoteModeCoversItsStaffRow) {
  AddTrack(u"Piano");
  g_WaveviewScaleMode = kScaleModeStaff;
  FrequencyScale scale;
  ComputeFrequencyScale(&scale);
  TLNote note{};
  note.start = 1;
  note.end = 2;
  note.partCount = 1;
  note.parts[0].pitch = 64.2f;
  int32_t lower = 0, upper = 0;
  GetNoteVerticalExtent(&note, 0, &lower, &upper, 0, 0, 5, scale.pixelsPerLogUnit, scale.logOfLowest,
                        scale.height, scale.lowPosition, scale.highPosition);
  const int32_t y = StaffNoteToY(64, 0, scale.height, scale.lowPosition, scale.highPosition);
  EXPECT_EQ(lower, y + 4);
  EXPECT_EQ(upper, y - 3);
}

// In the pitch-bend view a note is where its edited pitch curve is drawn: a slide that raises it
// by an octave over its length moves its extent at its end to the raised frequency, on both
// scales (the pointer's hit-test measures with this extent).
TEST_F(WaveviewTest, APitchBendNoteSpansItsEditedPitchCurve) {
  AddTrack(u"Piano");
  g_TLTracks[0].framePeriod = melo_test::kToneFramePeriod;
  g_WaveviewNoteMode = kNoteModePitchBend;
  constexpr int32_t kFrames = 172;  // about a second
  TLNote note{};
  note.start = 0;
  note.end = static_cast<float>(kFrames * melo_test::kToneFramePeriod);
  note.partCount = 1;
  note.parts[0].pitch = 60;
  note.parts[0].analysis = melo_test::MakeToneAnalysis(kFrames, 60, 1.0, 0.0);
  TLNoteAnalysis* analysis = note.parts[0].analysis;
  const float late = note.end - 0.05f;
  for (uint8_t scaleMode : {kScaleModeLog, kScaleModeStaff}) {
    SCOPED_TRACE(scaleMode == kScaleModeLog ? "log scale" : "staff scale");
    g_WaveviewScaleMode = scaleMode;
    FrequencyScale scale;
    ComputeFrequencyScale(&scale);
    auto extent = [&] {
      int32_t lower = 0, upper = 0;
      GetNoteVerticalExtent(&note, 0, &lower, &upper, 0, late, late, scale.pixelsPerLogUnit,
                            scale.logOfLowest, scale.height, scale.lowPosition, scale.highPosition);
      return std::make_pair(upper, lower);
    };
    auto yOf = [&](float hz) {
      return scaleMode == kScaleModeStaff
                 ? StaffFrequencyToY(0, scale.height, scale.lowPosition, scale.highPosition, false, hz)
                 : FrequencyToY(0, scale.height, scale.lowPosition, scale.highPosition, hz,
                                scale.pixelsPerLogUnit, scale.logOfLowest);
    };
    TLRemoveNoteEffect(analysis, kTLEffectSlide);
    const auto plain = extent();
    ASSERT_TRUE(TLAddNoteEffect(analysis, kTLEffectSlide, 1, 12.0f, 0.0f));
    TLNoteAnalysis* drawn = TLCloneWithPitchEffects(analysis, NoteFramePeriod(&note, 0).period);
    ASSERT_NE(drawn, nullptr);
    const int32_t frame = static_cast<int32_t>(late / melo_test::kToneFramePeriod);
    const float bentHz = NoteFrequencyAt(drawn, frame);
    TLReleaseNoteAnalysis(drawn);
    delete drawn;
    ASSERT_GT(bentHz, 1.6f * NoteFrequencyAt(analysis, frame));  // the slide raised it
    const auto bent = extent();
    const float y = static_cast<float>(yOf(bentHz));
    EXPECT_LT(bent.first, y);
    EXPECT_GT(bent.second, y);
    EXPECT_LT(bent.second, plain.first);  // wholly above where the unedited note lies
  }
  TLReleaseNoteAnalysis(analysis);
  delete analysis;
}

// ---- Staff-line tables -------------------------------------------------------------------------------

TEST_F(WaveviewTest, StaffLineTables) {
  InstrumentClefInfo bass{{8}, {0}, 1};
  InstrumentClefInfo grand{{12}, {0}, 1};
  InstrumentClefInfo unknown{{99}, {0}, 1};
  int32_t low = 0, high = 0;
  GetStaffPitchRange(&bass, -2, &low, &high);
  EXPECT_EQ(std::make_pair(low, high), std::make_pair(45, 59));
  GetStaffPitchRange(&unknown, 3, &low, &high);
  EXPECT_EQ(std::make_pair(low, high), std::make_pair(61, 74));
  EXPECT_TRUE(IsStaffLinePitch(&grand, 0, 53));
  EXPECT_FALSE(IsStaffLinePitch(&grand, 0, 60));
  EXPECT_TRUE(IsStaffLinePitch(&bass, 2, 41));  // 41 + 2 = 43, the bass staff's bottom line
  StaffLineRows rows;
  RecordStaffLineRows(&grand, 0, 77, 10, &rows);
  RecordStaffLineRows(&grand, 0, 43, 90, &rows);
  EXPECT_EQ(rows.topLine, 10);
  EXPECT_EQ(rows.lowerBottomLess1, 89);
  int32_t first = 0, last = 0, parity = 0;
  InstrumentClefInfo treble{{2}, {0}, 1};
  GetLedgerPitchRange(&treble, 0, 60, &first, &last, &parity);
  EXPECT_EQ(std::make_pair(first, last), std::make_pair(60, 63));
  GetLedgerPitchRange(&treble, 0, 82, &first, &last, &parity);  // B flat above the staff
  EXPECT_EQ(std::make_pair(first, last), std::make_pair(78, 83));
}

}  // namespace
