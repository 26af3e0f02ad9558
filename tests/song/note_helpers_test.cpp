/*
 * Checks the small functions that judge a note by its level and convert between times, frames,
 * decibels and frequencies. The tests write the fields of track 0 directly and then call the
 * function, often once per row of a case table. A track argument of -1 reaches the same track as
 * index 0, because it is the current one. Most analyses are zeroed local structs with just the
 * needed fields filled in; the last test allocates real harmonic storage and has to release it.
 * Missing tracks, null pointers and empty frame ranges are expected to give a plain false or 0.
 */
#include "song/note_helpers.h"

#include <gtest/gtest.h>

#include <cmath>

#include "song/note_analysis.h"
#include "song/song_globals.h"
#include "song/track_editing.h"
#include "song/track_table.h"
#include "track_fixture.h"

namespace {

// One current track (track 0) whose fields each test sets.
class NoteHelpersTest : public song_test::TrackStoreTest {
 protected:
  void SetUp() override {
    TrackStoreTest::SetUp();
    AddTracks(1);
  }
  static TLTrack& Track() { return g_TLTracks[0]; }
};

// The threshold runs from 0 to 200, and a note passes while level / 255 is at most threshold /
// 200. At 100 the limit is 0.5: level 127 gives 0.498 and passes, 128 gives 0.502 and fails. The
// filter switch is looked at before anything else, so even a percussive note passes when it is
// off.
TEST_F(NoteHelpersTest, LevelFilter) {
  TLNoteAnalysis percussive = {};
  percussive.flags = 0x8000;
  const struct {
    uint8_t trackFlags;
    float gridOrigin;
    float start, end;
    uint8_t level;
    bool percussive;
    float threshold;
    bool passes;
  } cases[] = {
      {0x00, 5.0f, 0.0f, 1.0f, 255, true, 0.0f, true},    // filter off: everything passes
      {0x40, 1.0f, 0.5f, 1.5f, 0, false, 100.0f, true},   // midpoint exactly on the origin
      {0x40, 1.0f, 0.5f, 1.4f, 0, false, 100.0f, false},  // midpoint before it
      {0x40, 0.0f, 0.0f, 1.0f, 0, true, 200.0f, false},   // percussive
      {0x80, 0.0f, 0.0f, 1.0f, 255, false, 199.9f, false}, {0x80, 0.0f, 0.0f, 1.0f, 255, false, 200.0f, true},
      {0x40, 0.0f, 0.0f, 1.0f, 0, false, 0.0f, true},      {0x40, 0.0f, 0.0f, 1.0f, 1, false, 0.0f, false},
      {0x40, 0.0f, 0.0f, 1.0f, 128, false, 100.0f, false},  // 128/255 > 0.5
      {0x40, 0.0f, 0.0f, 1.0f, 127, false, 100.0f, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.trackFlags) << " level " << int(c.level) << " thr "
                                    << c.threshold);
    Track().flags = c.trackFlags;
    Track().gridOrigin = c.gridOrigin;
    TLNote note = {};
    note.start = c.start;
    note.end = c.end;
    note.level = c.level;
    // The percussive flag is read from the analysis of a note's part, so the note needs a part to
    // count as percussive.
    if (c.percussive) {
      note.partCount = 1;
      note.parts[0].analysis = &percussive;
    }
    EXPECT_EQ(NotePassesLevelFilter(&note, -1, c.threshold), c.passes);
    EXPECT_EQ(NotePassesLevelFilter(&note, 0, c.threshold), c.passes);
  }
}

TEST_F(NoteHelpersTest, SongThresholdAndMissingTrack) {
  Track().flags = 0x40;
  TLNote note = {};
  note.end = 1.0f;
  note.level = 255;
  // The song-wide threshold is a global that outlives this test, so it is put back afterwards. A
  // negative argument selects it: level 255 passes at 200 but not at 100.
  const float saved = g_TLNoteLevelThreshold;
  g_TLNoteLevelThreshold = 200.0f;
  EXPECT_TRUE(NotePassesLevelFilter(&note, -1, -1.0f));
  g_TLNoteLevelThreshold = 100.0f;
  EXPECT_FALSE(NotePassesLevelFilter(&note, -1, -1.0f));
  g_TLNoteLevelThreshold = saved;
  EXPECT_FALSE(NotePassesLevelFilter(&note, 5, 200.0f));  // no such track
  EXPECT_FALSE(NotePassesLevelFilter(nullptr, -1, 200.0f));
}

// The level slider is shown only for a track whose display flags switch the filter on (64 and
// up) and that has a rated note: a level byte or one of the two bytes before it.
TEST_F(NoteHelpersTest, TheLevelFilterIsShownForRatedNotesOfAFilteredTrack) {
  // The row with 0x0100 sets only the upper byte of the word, which alone is enough to rate the
  // note. 0x3F lies just below 64, so there the slider stays hidden despite level 7.
  const struct {
    uint8_t trackFlags;
    uint8_t level;
    uint16_t clearedWord;
    bool shown;
  } cases[] = {
      {0x40, 0, 0, false}, {0x40, 7, 0, true},  {0x40, 0, 0x0100, true},
      {0x80, 7, 0, true},  {0x3F, 7, 0, false},
  };
  for (const auto& c : cases) {
    Track().flags = c.trackFlags;
    ASSERT_TRUE(TLAddNote(0, 0));
    TLNote& note = Track().lists[0].notes[Track().lists[0].count - 1];
    TLInitNote(&note, 1);
    note.level = c.level;
    note.clearedWord = c.clearedWord;
    LevelFilterShown = c.shown ? 0 : 1;  // the call must set it either way
    // The return value is 1 even where the slider is hidden: it reports that there are notes, not
    // that one is rated.
    EXPECT_EQ(CheckNoteLevelsPresent(), 1);
    EXPECT_EQ(LevelFilterShown, c.shown ? 1 : 0) << int{c.trackFlags} << " " << int{c.level};
    // Each row must see only its own note. Otherwise the level 7 of the second row would still
    // show the slider in the third and hide a failure there.
    Track().lists[0].count = 0;
  }
  g_TLCurrentTrack = -1;  // no current track: hidden, no notes
  EXPECT_EQ(CheckNoteLevelsPresent(), 0);
  EXPECT_EQ(LevelFilterShown, 0);
}

TEST_F(NoteHelpersTest, TimeToFrameAndFramePeriod) {
  Track().framePeriod = 0.01;
  // 0.0996 / 0.01 is 9.96, which rounds to 10; cutting off the fraction would give 9.
  EXPECT_EQ(TimeToFrame(-1, 0.0996), 10);
  EXPECT_EQ(TimeToFrame(-1, 0.0), 0);
  EXPECT_EQ(TimeToFrame(0, 1.0), 100);
  // A period of 0 cannot be divided by, so every time maps to frame 0, the same answer as for a
  // missing track.
  Track().framePeriod = 0.0;
  EXPECT_EQ(TimeToFrame(-1, 123.0), 0);
  EXPECT_EQ(TimeToFrame(7, 1.0), 0);

  Track().framePeriod = 0.01;
  TLNoteAnalysis analysis = {};
  analysis.firstFrame = 0;
  analysis.endFrame = 50;
  TLNote note = {};
  note.start = 1.0f;
  note.end = 2.0f;
  NoteFrames frames = NoteFramePeriod(&note, -1);
  EXPECT_FLOAT_EQ(frames.period, 0.01f);  // no analysis: the track's period
  note.partCount = 1;
  note.parts[0].analysis = &analysis;
  // The 50 frames cover 0.5 s at the track's period, but the note lasts 1 s. The period is
  // therefore the note's length over the frame count, 1 / 50 = 0.02.
  frames = NoteFramePeriod(&note, -1);
  EXPECT_EQ(frames.count, 50);
  EXPECT_FLOAT_EQ(frames.period, 0.02f);  // stretched: 1 s over 50 frames
}

TEST_F(NoteHelpersTest, DecibelGains) {
  // The formula 10^(dB / 20) would give 1e-10 here. The exact comparison demands true silence
  // instead.
  EXPECT_EQ(DecibelsToGain(-200.0), 0.0);
  EXPECT_NEAR(DecibelsToGain(-6.0), 0.5011872336, 1e-10);
}

// NoteFrequencyAt clamps the frame into the analysis; NoteFrequencyInside reads 0 outside it.
TEST_F(NoteHelpersTest, FrequencyAtAFrame) {
  float fundamental[3] = {100.0f, 200.0f, 300.0f};
  TLNoteAnalysis analysis = {};
  // Frames count from firstFrame, so frame 11 reads index 1, 200 Hz. endFrame is exclusive: with
  // 13 the last frame is 12, and frame 13 is clamped to it or reads 0.
  analysis.firstFrame = 10;
  analysis.fundamental = fundamental;
  const struct {
    uint16_t flags;
    int32_t endFrame;
    int32_t frame;
    float clampedHz;
    float insideHz;
  } cases[] = {
      {0, 13, 11, 200.0f, 200.0f},      {0, 13, 10, 100.0f, 100.0f},  {0, 13, 2, 100.0f, 0.0f},
      {0, 13, 9, 100.0f, 0.0f},         {0, 13, 99, 300.0f, 0.0f},    {0, 13, 13, 300.0f, 0.0f},
      {0x8000, 13, 12, 100.0f, 100.0f},                                // percussive: its one value
      {0x8000, 13, 13, 100.0f, 0.0f},   {0x8000, 10, 10, 0.0f, 0.0f},  // no frames
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags << " end " << c.endFrame << " frame " << c.frame);
    analysis.flags = c.flags;
    analysis.endFrame = c.endFrame;
    EXPECT_EQ(NoteFrequencyAt(&analysis, c.frame), c.clampedHz);
    EXPECT_EQ(NoteFrequencyInside(&analysis, c.frame), c.insideHz);
  }
  analysis.endFrame = 13;
  // The frame range is valid here, so the missing array alone must lead to 0.
  analysis.fundamental = nullptr;
  EXPECT_EQ(NoteFrequencyAt(&analysis, 11), 0.0f);
  EXPECT_EQ(NoteFrequencyInside(&analysis, 11), 0.0f);
  EXPECT_EQ(NoteFrequencyAt(nullptr, 10), 0.0f);
  EXPECT_EQ(NoteFrequencyInside(nullptr, 10), 0.0f);
}

TEST_F(NoteHelpersTest, LevelAtSumsEveryHarmonicAndComponent) {
  TLNoteAnalysis analysis = {};
  analysis.endFrame = 2;
  uint8_t counts[kTLMaxHarmonics] = {2, 1};  // the table holds a count for every harmonic
  ASSERT_TRUE(TLAllocNoteAnalysis(&analysis, -1, 2, counts));
  analysis.harmonicCount = 2;
  // The arguments after the analysis are harmonic, frame, component and level. Frame 1 sums to 100
  // + 20 + 3 = 123, while frame 0 has only the 7 of the second harmonic.
  TLSetHarmonicLevel(&analysis, 0, 1, 0, 100.0f);
  TLSetHarmonicLevel(&analysis, 0, 1, 1, 20.0f);
  TLSetHarmonicLevel(&analysis, 1, 1, 0, 3.0f);
  TLSetHarmonicLevel(&analysis, 1, 0, 0, 7.0f);
  EXPECT_EQ(NoteLevelAt(&analysis, 1), 123.0f);
  EXPECT_EQ(NoteLevelAt(&analysis, 0), 7.0f);
  EXPECT_EQ(NoteLevelAt(&analysis, 5), 123.0f);  // clamped to the last frame
  // Release frees the arrays inside the analysis and not the struct, which is a local here.
  TLReleaseNoteAnalysis(&analysis);
}

}  // namespace
