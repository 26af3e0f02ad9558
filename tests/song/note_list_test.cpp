// Note lists: growth and shrinking of the block, the 100,000-note limit, failed allocations,
// the merged-list flag, clearing notes, and freeing their notation arrays and analyses.
#include <cstdlib>
#include <cstring>

#include "song/note_analysis.h"
#include "song/song_globals.h"
#include "song/track_fixture.h"

namespace {

using song_test::TrackStoreTest;

class NoteListTest : public TrackStoreTest {
 protected:
  void SetUp() override {
    TrackStoreTest::SetUp();
    AddTracks(1);
  }
  static TLNoteList& List() { return g_TLTracks[0].lists[0]; }
  static void AddTagged(uint32_t count) {
    for (uint32_t note = 0; note < count; ++note) {
      AddNote(0, static_cast<float>(note), static_cast<float>(note) + 0.5f, 1000 + note);
    }
  }
  static void ExpectTagsIntact(uint32_t count) {
    ASSERT_EQ(List().count, count);
    for (uint32_t note = 0; note < count; ++note) {
      ASSERT_EQ(List().notes[note].exportScratch, 1000 + note) << note;
    }
  }
};

TEST_F(NoteListTest, GrowsInStepsOf128AndZeroesEachNewNote) {
  AddTagged(128);
  EXPECT_EQ(List().capacity, 128u);
  ASSERT_TRUE(TLAddNote(0, 0));
  EXPECT_EQ(List().capacity, 256u);
  const TLNote& fresh = List().notes[128];
  EXPECT_EQ(fresh.exportScratch, 0u);
  EXPECT_EQ(fresh.start, 0.0f);
  EXPECT_EQ(fresh.staff, 0);
  EXPECT_EQ(List().notes[127].exportScratch, 1000u + 127);
  EXPECT_FALSE(TLAddNote(1, 0));  // no such track
  EXPECT_FALSE(TLAddNote(0, 2));  // no such list
  EXPECT_TRUE(AlertMessages().empty());
}

TEST_F(NoteListTest, MergedListsPutEveryNoteInListZeroKeepingTheStaff) {
  g_TLTracks[0].listCount = 2;
  g_TLMergedNoteLists = 1;
  ASSERT_TRUE(TLAddNote(0, 1));
  EXPECT_EQ(g_TLTracks[0].lists[1].count, 0u);
  ASSERT_EQ(List().count, 1u);
  EXPECT_EQ(List().notes[0].staff, 1);
  g_TLMergedNoteLists = 0;
  ASSERT_TRUE(TLAddNote(0, 1));
  EXPECT_EQ(g_TLTracks[0].lists[1].count, 1u);
}

TEST_F(NoteListTest, AcceptsTheHundredThousandthNoteAndRefusesTheNext) {
  ASSERT_TRUE(TLSetNumNotes(0, 0, kTLMaxNotesPerList - 1));
  EXPECT_EQ(List().capacity, kTLMaxNotesPerList - 1 + 32);
  EXPECT_TRUE(TLAddNote(0, 0));
  EXPECT_EQ(List().count, kTLMaxNotesPerList);
  EXPECT_FALSE(TLAddNote(0, 0));
  EXPECT_EQ(List().count, kTLMaxNotesPerList);
  EXPECT_FALSE(TLSetNumNotes(0, 0, kTLMaxNotesPerList + 1));
  EXPECT_EQ(List().count, kTLMaxNotesPerList);
  EXPECT_TRUE(AlertMessages().empty());  // refused silently
  // The gained records were never filled: drop them without freeing what they seem to hold.
  EXPECT_TRUE(TLSetNumNotes(0, 0, 0));
}

TEST_F(NoteListTest, ShrinksOnlyWhen160RecordsAreFreeAndFreesTheLastBlock) {
  AddTagged(256);
  ASSERT_EQ(List().capacity, 256u);
  while (List().count > 97) {
    ASSERT_TRUE(TLRemoveNote(0, 0));
  }
  EXPECT_EQ(List().capacity, 256u);
  ASSERT_TRUE(TLRemoveNote(0, 0));  // 96 left = 256 - 160
  EXPECT_EQ(List().capacity, 128u);
  ExpectTagsIntact(96);
  // Below 160 records of capacity it never shrinks again; the last removal frees the block.
  while (List().count > 1) {
    ASSERT_TRUE(TLRemoveNote(0, 0));
    ASSERT_EQ(List().capacity, 128u);
  }
  ASSERT_TRUE(TLRemoveNote(0, 0));
  EXPECT_EQ(List().capacity, 0u);
  EXPECT_EQ(List().notes, nullptr);
}

TEST_F(NoteListTest, RemovalRefusalsAreReported) {
  EXPECT_FALSE(TLRemoveNote(0, 0));
  EXPECT_FALSE(TLRemoveNote(3, 0));
  EXPECT_FALSE(TLSetNumNotes(3, 0, 5));
  EXPECT_EQ(AlertMessages(), (std::vector<std::u16string>{u"TLRemoveNote() - Note does not exist",
                                                          u"TLRemoveNote() - Track does not exist",
                                                          u"TLSetNumNotes() - Track does not exist"}));
  EXPECT_EQ(g_TLSongDiagnostics.reportCount, 3u);
}

// A failed reallocation leaves the list with all its notes (the block is not dropped).
TEST_F(NoteListTest, FailedAllocationsKeepTheList) {
  AddTagged(128);
  TLNote* block = List().notes;
  TLSetNoteAllocFailAfter(0);
  EXPECT_FALSE(TLAddNote(0, 0));
  EXPECT_EQ(List().notes, block);
  EXPECT_EQ(List().capacity, 128u);
  ExpectTagsIntact(128);

  EXPECT_FALSE(TLSetNumNotes(0, 0, 500));
  EXPECT_EQ(List().capacity, 128u);
  ExpectTagsIntact(128);

  TLSetNoteAllocFailAfter(-1);
  AddTagged(0);
  for (uint32_t note = 128; note < 256; ++note) {
    AddNote(0, 0.0f, 0.0f, 1000 + note);
  }
  while (List().count > 97) {
    ASSERT_TRUE(TLRemoveNote(0, 0));
  }
  TLSetNoteAllocFailAfter(0);
  EXPECT_TRUE(TLRemoveNote(0, 0));  // the note goes; the shrink fails and the block stays
  EXPECT_EQ(List().capacity, 256u);
  ExpectTagsIntact(96);

  TLNoteList& empty = g_TLTracks[0].lists[1];
  EXPECT_FALSE(TLAddNote(0, 1));
  EXPECT_EQ(empty.capacity, 0u);
  EXPECT_EQ(empty.notes, nullptr);
}

TEST_F(NoteListTest, SetNumNotesKeepsRecordsAndFreesAtZero) {
  AddTagged(10);
  EXPECT_TRUE(TLSetNumNotes(0, 0, 10));
  EXPECT_EQ(List().capacity, 128u);
  ASSERT_TRUE(TLSetNumNotes(0, 0, 4));
  EXPECT_EQ(List().capacity, 36u);
  ExpectTagsIntact(4);
  ASSERT_TRUE(TLSetNumNotes(0, 0, 0));
  EXPECT_EQ(List().notes, nullptr);
  EXPECT_EQ(List().capacity, 0u);
}

TEST_F(NoteListTest, InitNoteClearsEverythingButTheTimes) {
  TLNote note;
  std::memset(&note, 0x5A, sizeof note);
  note.start = 1.5f;
  note.end = 2.5f;
  note.chordStart = 1.25f;
  note.partCount = 7;
  TLInitNote(&note, 2);
  EXPECT_EQ(note.start, 1.5f);
  EXPECT_EQ(note.end, 2.5f);
  EXPECT_EQ(note.chordStart, 1.25f);
  EXPECT_EQ(note.chordLink, 100.0f);
  EXPECT_EQ(note.partCount, 2);
  EXPECT_EQ(note.parts[1].analysis, nullptr);
  EXPECT_EQ(note.parts[1].frequency, 0.0f);
  EXPECT_EQ(note.notationCount, 0);
  EXPECT_EQ(note.restCount, 0);
  EXPECT_EQ(note.notation[63].data, nullptr);
  EXPECT_EQ(note.rests[15].items, nullptr);
  EXPECT_EQ(note.groupId, 0);
  EXPECT_EQ(note.level, 0);
  EXPECT_EQ(note.flagWord, 0u);
  EXPECT_EQ(note.staff, 0);
  EXPECT_EQ(note.voice, 0);
  EXPECT_EQ(note.gridStartIndex, 0);
  EXPECT_EQ(note.extraFloats[2], 0.0f);
}

// Notation arrays and analyses are owned by the note: clearing the track frees them (the leak
// checker of the sanitizer build fails the run otherwise); with keep-analyses they survive.
TEST_F(NoteListTest, FreeingTheTrackFreesWhatTheNotesOwn) {
  for (const uint8_t keepAnalyses : {uint8_t{0}, uint8_t{1}}) {
    TLResetSongForTests();
    AddTracks(1);
    AddNote(0, 0.0f, 1.0f, 1);
    TLNote& note = NoteAt(0, 0);
    note.notationCount = 2;
    note.notation[1].data = static_cast<uint8_t*>(std::malloc(12));
    note.notation[1].dataLength = 12;
    note.notation[0].items = static_cast<TLNotationItem*>(std::calloc(3, sizeof(TLNotationItem)));
    note.notation[0].itemCount = 3;
    note.restCount = 1;
    note.rests[0].data = static_cast<uint8_t*>(std::malloc(1));
    note.rests[0].dataLength = 0;  // a set pointer with a zero count is still freed
    auto* analysis = new TLNoteAnalysis{};
    analysis->endFrame = 4;
    ASSERT_TRUE(TLAllocNoteAnalysis(analysis, -1, 2, nullptr));
    note.partCount = 1;
    note.parts[0].analysis = analysis;

    TLFreeTrackNotes(&g_TLTracks[0], keepAnalyses);
    EXPECT_EQ(g_TLTracks[0].lists[0].notes, nullptr);
    EXPECT_EQ(g_TLTracks[0].lists[0].capacity, 0u);
    if (keepAnalyses != 0) {
      // The caller (the undo store) still owns the analysis.
      EXPECT_NE(analysis->fundamental, nullptr);
      TLFreeNoteAnalysisArrays(analysis);
      delete analysis;
    }
  }
}

}  // namespace
