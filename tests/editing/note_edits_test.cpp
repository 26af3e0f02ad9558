// The note edits of the waveform window on a small song: deleting selected notes, deleting a time
// selection, moving and copying notes to other tracks, copying and pasting notes, cutting and
// pasting a time range. Each leaves the notes, groups and bars it should, and its undo steps give
// the song back byte for byte.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "editing/edit_song_fixture.h"
#include "editing/note_clipboard.h"
#include "editing/note_deletion.h"
#include "editing/waveview_command.h"
#include "platform/input/keys.h"
#include "platform/messages/message_tables.h"
#include "platform/text/text.h"
#include "song/song_globals.h"
#include "song/unit_conversion.h"

namespace {

using editing_test::BarsAre;
using testing::ElementsAre;
using testing::ElementsAreArray;

class NoteEditsTest : public editing_test::EditSongTest {
 protected:
  static uint32_t GroupCount(uint32_t track) {
    uint32_t count = 0;
    for (const TLNoteGroup* group = g_TLTracks[track].noteGroups; group != nullptr; group = group->next)
      ++count;
    return count;
  }
};

TEST_F(NoteEditsTest, EachEditLeavesItsSongAndItsUndoGivesTheSongBack) {
  struct Case {
    const char* name;
    std::function<void()> edit;
    std::function<void()> check;
    int undoSteps;
  };
  const std::vector<float> allPitches = {60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71};
  const Case cases[] = {
      {"delete two selected notes",
       [] {
         Select({4, 5});
         WaveviewDelete();
       },
       [] {
         EXPECT_THAT(Pitches(0), ElementsAre(60, 61, 62, 63, 66, 67, 68, 69, 70, 71));
         EXPECT_THAT(Bars(0), BarsAre(std::vector<float>{2.0f, 4.0f}));
         EXPECT_EQ(g_NoteSelectionList->count, 0u);
         EXPECT_EQ(GroupCount(0), 1u);
       },
       1},
      {"delete a time selection: its notes go, later notes and bars move back",
       [] {
         SelectTime(0.85f, 1.65f);
         WaveviewDelete();
       },
       [] {
         EXPECT_THAT(Pitches(0), ElementsAre(60, 61, 64, 65, 66, 67, 68, 69, 70, 71));
         EXPECT_NEAR(Notes(0)[2].start, NoteAt(0, 2).start, 0.0);
         EXPECT_NEAR(Notes(0)[2].start, 1.7f - 0.8f, 0.003f);
         EXPECT_THAT(Bars(0), BarsAre(std::vector<float>{1.2f, 3.2f}));
         EXPECT_FLOAT_EQ(g_NoteSelectionList->spanStart, 0.85f);
         EXPECT_FLOAT_EQ(g_NoteSelectionList->spanEnd, 0.85f);
         EXPECT_EQ(GroupCount(0), 0u);  // both members deleted
       },
       1},
      {"move two notes to a new track after the current one",
       [] {
         Select({0, 1});
         ASSERT_TRUE(TLMoveSelectedNotesToTrack(false, true));
       },
       [] {
         ASSERT_EQ(g_TLTrackCount, 3u);
         EXPECT_THAT(Pitches(0), ElementsAre(62, 63, 64, 65, 66, 67, 68, 69, 70, 71));
         EXPECT_THAT(Pitches(1), ElementsAre(60, 61));
         EXPECT_THAT(Pitches(2), ElementsAre(50));
         EXPECT_THAT(Bars(1), BarsAre(std::vector<float>{2.0f, 4.0f}));
         EXPECT_EQ(g_TLTracks[1].waveSourceTrack, 0);
         EXPECT_GE(g_TLTracks[1].frameCount, 999u);
         EXPECT_EQ(g_TLTrackMarks[1], 1);
         EXPECT_EQ(g_TLCurrentTrack, 0);
         EXPECT_TRUE(AnalysesDistinct());
       },
       1},
      {"copy grouped notes, one listed twice, to the marked track",
       [] {
         g_TLTrackMarks[1] = 1;
         Select({2, 3, 3});
         ASSERT_TRUE(TLMoveSelectedNotesToTrack(true, true));
       },
       [] {
         EXPECT_EQ(Notes(0).size(), 12u);
         EXPECT_THAT(Pitches(1), ElementsAre(50, 62, 63));
         EXPECT_EQ(NoteAt(1, 1).groupId, 0);  // a group of track 0 means nothing in track 1
         EXPECT_EQ(g_NoteSelectionList->count, 3u);
         EXPECT_TRUE(AnalysesDistinct());
       },
       1},
      {"copy grouped notes and paste them at a later note",
       [] {
         Select({2, 3});
         WaveviewCopy();
         Select({6});
         WaveviewPaste();
       },
       [] {
         EXPECT_THAT(Pitches(0),
                     testing::UnorderedElementsAre(60, 61, 62, 62, 63, 63, 64, 65, 66, 67, 68, 69, 70, 71));
         // The pasted pair is what is selected now: at the note pasted at, 0.4 s apart, a group of
         // its own.
         const std::vector<uint32_t> pasted = SelectionEntries(g_NoteSelectionList);
         ASSERT_EQ(pasted.size(), 2u);
         const TLNote& first = NoteAt(0, pasted[0]);
         const TLNote& second = NoteAt(0, pasted[1]);
         EXPECT_EQ(first.parts[0].pitch, 62.0f);
         EXPECT_EQ(second.parts[0].pitch, 63.0f);
         EXPECT_NEAR(first.start, NoteAt(0, 6).start, 0.0015f);
         EXPECT_NEAR(second.start - first.start, 0.4f, 0.003f);
         EXPECT_EQ(GroupCount(0), 2u);
         EXPECT_NE(first.groupId, NoteAt(0, 2).groupId);
         EXPECT_EQ(first.groupId, second.groupId);
         EXPECT_TRUE(AnalysesDistinct());
       },
       1},
      {"cut a time range and paste it back where it was",
       [] {
         SelectTime(0.85f, 1.65f);
         WaveviewCut();
         WaveviewPaste();
       },
       [allPitches] {
         EXPECT_THAT(Pitches(0), ElementsAreArray(allPitches));
         for (uint32_t note = 0; note < 12; ++note) {
           EXPECT_NEAR(NoteAt(0, note).start, 0.1f + 0.4f * static_cast<float>(note), 0.006f) << note;
         }
         // The gap repeats the barline that lay inside it (at 1.2 s after the cut).
         EXPECT_THAT(Bars(0), BarsAre(std::vector<float>{1.2f, 2.0f, 4.0f}));
         EXPECT_FLOAT_EQ(g_NoteSelectionList->spanStart, 0.85f);
         EXPECT_NEAR(g_NoteSelectionList->spanEnd, 1.65f, 0.003f);
         EXPECT_TRUE(AnalysesDistinct());
       },
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    melo_test::ResetEngine();
    SetUp();
    const std::vector<uint8_t> before = SongBytes();
    c.edit();
    c.check();
    for (int step = 0; step < c.undoSteps; ++step) {
      ASSERT_TRUE(TLCanUndo());
      TLUndo();
    }
    EXPECT_EQ(song_test::FirstDifference(SongBytes(), before), -1);
    EXPECT_TRUE(AlertMessages().empty());
  }
}

// With the song full and no track marked, moving notes is refused with its message and the notes
// stay where they are.
TEST_F(NoteEditsTest, MovingNotesIntoANewTrackOfAFullSongIsRefused) {
  AddTracks(0);
  while (g_TLTrackCount < kTLApplicationMaxTracks)
    ASSERT_NE(TLAddTrack(g_TLTrackCount, 1, 1, 1, 0, 0, -1), kTLTrackRefused);
  g_TLCurrentTrack = 0;
  Select({0, 1});
  EXPECT_FALSE(TLMoveSelectedNotesToTrack(false, false));
  EXPECT_EQ(g_TLTrackCount, kTLApplicationMaxTracks);
  EXPECT_EQ(Notes(0).size(), 12u);
  TCHAR text[512];
  Msg_LookupKey("MGS_TLMaxTracksReached", text, 512);
  EXPECT_THAT(AlertMessages(), ElementsAre(std::u16string(text)));
}

// Escape held stops a deletion after the note it is deleting: the rest stay selected.
TEST_F(NoteEditsTest, EscapeStopsADeletionWithTheRestStillSelected) {
  Select({1, 3, 5});
  Key_SetState(kKeyEscape, true);
  int32_t last = -2;
  TLDeleteSelectedNotes(&last);
  Key_SetState(kKeyEscape, false);
  EXPECT_EQ(last, 1);
  EXPECT_EQ(Notes(0).size(), 11u);
  EXPECT_THAT(SelectionEntries(g_NoteSelectionList), ElementsAre(2, 4));  // notes 3 and 5, moved down
  TLDeleteSelectedNotes(&last);
  EXPECT_EQ(last, 3);  // the old note 5, at 3 once the old note 3 went
  EXPECT_THAT(Pitches(0), ElementsAre(60, 62, 64, 66, 67, 68, 69, 70, 71));
}

// Moving into marked tracks: a shorter one is first lengthened to the source's length; one
// without barlines, or whose barlines end before the moved notes, takes the source's grid; one
// whose grid reaches past them keeps its own.
TEST_F(NoteEditsTest, MarkedTargetsAreLengthenedAndGivenAGridWhereTheirsFallsShort) {
  struct Case {
    const char* name;
    uint32_t targetFrames;
    std::vector<float> targetBars;
    std::vector<float> expectedBars;
  };
  const Case cases[] = {
      {"shorter, without barlines", 500, {}, {2.0f, 4.0f}},
      {"its grid ends before the moved notes", 1000, {1.0f}, {2.0f, 4.0f}},
      {"longer, its grid reaches past the notes", 1200, {1.5f, 3.0f, 4.5f, 6.0f}, {1.5f, 3.0f, 4.5f, 6.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    melo_test::ResetEngine();
    SetUp();
    TLTrack& target = g_TLTracks[1];
    target.frameCount = c.targetFrames;
    target.barCount = 0;
    for (float time : c.targetBars) target.barTimes[target.barCount++] = time;
    g_TLTrackMarks[1] = 1;
    Select({8, 9});  // 3.3 s and 3.7 s
    ASSERT_TRUE(TLMoveSelectedNotesToTrack(false, false));
    EXPECT_EQ(g_TLTrackCount, 2u);
    EXPECT_GE(target.frameCount + 1, std::max(c.targetFrames, 1000u));
    EXPECT_THAT(Pitches(1), ElementsAre(50, 68, 69));
    EXPECT_THAT(Bars(1), BarsAre(c.expectedBars));
    EXPECT_EQ(Notes(0).size(), 10u);
    EXPECT_EQ(g_NoteSelectionList->count, 0u);
  }
}

// A clipboard note is the note's own copy: cut to the copied range, times relative to it, with an
// analysis of its own that outlives the song's.
TEST_F(NoteEditsTest, ACopyCutsItsNotesToTheRangeAndOwnsTheirAnalyses) {
  const float start = NoteAt(0, 2).start + 0.05f;
  ASSERT_TRUE(TLCopyTimeRange(1, start, 1.0f));
  ASSERT_EQ(g_NoteClipboard.count, 3u);  // notes 2, 3 and 4 reach into it
  const TLNote& cut = g_NoteClipboard.notes[0];
  EXPECT_FLOAT_EQ(cut.start, 0.0f);  // began more than a frame before the range: cut to it
  EXPECT_NEAR(g_NoteClipboard.notes[1].start, NoteAt(0, 3).start - start, 0.006f);
  EXPECT_NEAR(g_NoteClipboard.length, 1.0f, editing_test::kPeriod);
  ASSERT_NE(cut.parts[0].analysis, nullptr);
  EXPECT_NE(cut.parts[0].analysis, NoteAt(0, 2).parts[0].analysis);
  TLResetSongForTests();
  EXPECT_EQ(g_NoteClipboard.notes[2].parts[0].analysis->harmonicCount, 3);
  // An empty range or busy input copies nothing and keeps the clipboard.
  EXPECT_FALSE(TLCopyTimeRange(1, 0.5f, 0.0f));
  EXPECT_EQ(g_NoteClipboard.count, 3u);
}

// Pasted notes that would start within 1.5 frame periods of the track's end are left out, and
// leave no empty note behind.
TEST_F(NoteEditsTest, NotesPastedPastTheTrackEndAreLeftOut) {
  Select({10, 11});
  WaveviewCopy();
  ASSERT_EQ(g_NoteClipboard.count, 2u);
  const float end = static_cast<float>(1000 * editing_test::kPeriod);
  // The second note would start 0.4 s after the first: past the end.
  ASSERT_TRUE(TLPasteClipboard(1, nullptr, 1, end - 0.2f, 1.0f));
  ASSERT_EQ(Notes(0).size(), 13u);
  EXPECT_NEAR(Notes(0).back().start, end - 0.2f, 0.0015f);
  EXPECT_EQ(Notes(0).back().pitch, 70.0f);
  for (const editing_test::NoteView& note : Notes(0)) EXPECT_GT(note.end, note.start);
}

// Moving the clipboard to a pitch moves every part and every analysed fundamental by the same
// number of semitones, the mean pitch landing on the target.
TEST_F(NoteEditsTest, TransposingTheClipboardKeepsPitchAndFrequencyTogether) {
  Select({0, 2});  // pitches 60 and 62: the mean is 61
  WaveviewCopy();
  const float before = g_NoteClipboard.notes[0].parts[0].analysis->fundamental[3];
  TransposeClipboard(68.0f);
  EXPECT_FLOAT_EQ(g_NoteClipboard.pitchShift, 7.0f);
  for (uint32_t at = 0; at < g_NoteClipboard.count; ++at) {
    const TLNotePart& part = g_NoteClipboard.notes[at].parts[0];
    EXPECT_NEAR(part.pitch, FrequencyToPitch(part.frequency, 440.0), 1e-3);
  }
  EXPECT_NEAR(g_NoteClipboard.notes[0].parts[0].analysis->fundamental[3] / before, std::pow(2.0, 7.0 / 12.0),
              1e-3);
  TransposeClipboard(0.0f);
  EXPECT_FLOAT_EQ(g_NoteClipboard.pitchShift, 0.0f);
}

}  // namespace
