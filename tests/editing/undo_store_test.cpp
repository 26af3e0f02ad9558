// The track undo store: undo and redo of a run of random edits give back each step's song byte for
// byte, the ring's limits, the note lists, and the faults: a step that cannot be written stores
// nothing and refuses its edit, undo after the song was cleared does nothing.
#include "song/undo_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "editing/editing_globals.h"
#include "editing/note_selection_sets.h"
#include "editing/undo_commands.h"
#include "host/ui.h"
#include "platform/files/folders.h"
#include "platform/hooks.h"
#include "platform/messages/message_tables.h"
#include "platform/platform_globals.h"
#include "platform/system/system_services.h"
#include "platform/text/text.h"
#include "shell/undo_view_state.h"
#include "song/instrument_store.h"
#include "song/note_operations.h"
#include "song/note_split.h"
#include "song/project_fixture.h"
#include "song/song_clear.h"

namespace {

namespace fs = std::filesystem;

class UndoStoreTest : public song_test::ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    AddTracks(2);
    for (TLTrack* track : {&g_TLTracks[0], &g_TLTracks[1]}) {
      track->framePeriod = 256.0 / 44100.0;
      track->frameLength = 256;
      track->frameCount = 2000;
    }
    for (int i = 0; i < 12; ++i)
      AddNoteAt(0, 0.2f * static_cast<float>(i), 60.0f + static_cast<float>(i % 7));
    AddNoteAt(1, 0.5f, 64.0f);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(UndoFolder(), fs::perms::owner_all, ignored);
    ProjectTest::TearDown();
  }

  static fs::path UndoFolder() {
    TCHAR folder[kFolderPathUnits];
    File_SharedPath(folder, u"TLUndo");
    return fs::path(Str_Utf16ToUtf8(folder));
  }

  // A note of 0.15 s at `start` with an analysis of its length (track 0's frame period).
  static void AddNoteAt(uint32_t track, float start, float pitch) {
    AddPartNote(track, start, start + 0.15f, pitch, 100,
                song_test::MakeAnalysis(26, 3, 220.0f + 10.0f * pitch));
  }

  // The song as the project writer gives it.
  std::vector<uint8_t> SongBytes() {
    const fs::path path = File("song.qtl");
    EXPECT_TRUE(TLSaveProject(song_test::Wide(path).c_str(), true, false, false, -1));
    return song_test::ReadFileBytes(path);
  }

  static uint32_t NoteCount(uint32_t track) { return g_TLTracks[track].lists[0].count; }
  static TLUndoRing& Ring() { return g_TLUndoRing; }

  // One random edit of the current track (the track store's deletion, insertion, moves and pitch
  // changes, the editor's time shifts and deletions with their time), with its undo step stored
  // first as an edit does.
  void RandomEdit(std::mt19937& random) {
    const uint32_t count = g_TLTracks[0].lists[0].count;
    auto pick = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };
    TLUndoNoteList list{};
    switch (count < 3 ? 1 : pick(6)) {
      case 0: {  // delete a note
        const uint32_t note = pick(count);
        InitUndoNoteListForNote(&list, -1, static_cast<int32_t>(note));
        ASSERT_TRUE(TLStoreUndoStep(&list, 0, -1));
        TLDeleteNote(note, 0, 0);
        break;
      }
      case 1: {  // insert a note
        ASSERT_TRUE(TLStoreUndoStep(nullptr, 0, -1));
        const float start = 0.05f * static_cast<float>(pick(60));
        AddNoteAt(0, start, 55.0f + static_cast<float>(pick(20)));
        TLSortTrackNotes(0, 0, 0, 0, 0, 0);
        break;
      }
      case 2: {  // move a note
        const uint32_t note = pick(count);
        InitUndoNoteListForNote(&list, -1, static_cast<int32_t>(note));
        ASSERT_TRUE(TLStoreUndoStep(&list, 0, -1));
        TLNote& moved = g_TLTracks[0].lists[0].notes[note];
        const float shift = 0.01f * static_cast<float>(static_cast<int32_t>(pick(200)) - 100);
        moved.start = std::max(0.0f, moved.start + shift);
        moved.end = moved.start + 0.15f;
        TLSortTrackNotes(0, 0, 0, 0, 0, 0);
        break;
      }
      case 3: {  // open a gap in the track's time, or close one
        ASSERT_TRUE(TLStoreUndoStep(nullptr, 0, -1));
        const float at = 0.1f * static_cast<float>(1 + pick(20));
        ShiftTrackTimes(0, at, pick(2) == 0 ? 0.3f : -0.05f);
        break;
      }
      case 4: {  // delete the notes of a time range with their time
        const float from = 0.1f * static_cast<float>(pick(20));
        const int32_t id = SelectNotesInTimeRange(0, 0, from, from + 0.3f);
        ASSERT_GE(id, 0);
        InitUndoNoteListForSelection(&list, false, FindNoteSelection(id));
        ASSERT_TRUE(TLStoreUndoStep(&list, 0, -1));
        DeleteSelectionNotesAndTime(id, 1);
        DeleteNoteSelection(id);
        break;
      }
      default: {  // change a note's pitch over its frames
        const uint32_t note = pick(count);
        InitUndoNoteListForNote(&list, -1, static_cast<int32_t>(note));
        ASSERT_TRUE(TLStoreUndoStep(&list, 0, -1));
        TLNote& changed = g_TLTracks[0].lists[0].notes[note];
        const float hz = 200.0f + static_cast<float>(pick(400));
        int32_t first = 0;
        int32_t end = 0;
        TLGetNotePartFrames(&changed, 0, &first, &end, 0, 0);
        for (int32_t frame = first; frame < end; ++frame) TLSetNotePartFrequencyAt(&changed, 0, frame, 1, hz);
        changed.parts[0].pitch = 69.0f + 12.0f * std::log2(hz / 440.0f);
        break;
      }
    }
  }
};

TEST_F(UndoStoreTest, UndoAndRedoOfFiftyRandomEditsGiveBackEachStepsSong) {
  std::mt19937 random(20261214);
  std::vector<std::vector<uint8_t>> songs{SongBytes()};
  for (int edit = 0; edit < 50; ++edit) {
    RandomEdit(random);
    songs.push_back(SongBytes());
  }
  EXPECT_EQ(Ring().depth, 50);
  for (int step = 49; step >= 0; --step) {
    ASSERT_TRUE(TLCanUndo()) << step;
    TLUndo();
    ASSERT_EQ(song_test::FirstDifference(SongBytes(), songs[step]), -1) << "undo to step " << step;
  }
  EXPECT_FALSE(TLCanUndo());
  for (int step = 1; step <= 50; ++step) {
    ASSERT_TRUE(TLCanRedo()) << step;
    TLRedo();
    ASSERT_EQ(song_test::FirstDifference(SongBytes(), songs[step]), -1) << "redo to step " << step;
  }
  EXPECT_FALSE(TLCanRedo());
  EXPECT_TRUE(host::ui::Headless_Alerts().empty());
}

// Each way the undo files can fail to be written: nothing is stored, the fault is reported, and the
// edit that asked for the step is refused. The slot's earlier files stay whole.
TEST_F(UndoStoreTest, AStepThatCannotBeWrittenStoresNothingAndRefusesItsEdit) {
  struct Case {
    const char* name;
    void (*breakStore)(const fs::path& folder);
  };
  const Case cases[] = {
      {"read-only folder",
       [](const fs::path& folder) {
         fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
       }},
      {"the folder is a file",
       [](const fs::path& folder) {
         fs::remove_all(folder);
         song_test::WriteFileBytes(folder, {1, 2, 3});
       }},
      {"the snapshot fails midway", [](const fs::path&) { TLSetProjectWriteFailAfter(100); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    melo_test::ResetEngine();
    SetUp();
    fs::remove_all(UndoFolder());
    // Two steps, one undone: slot 1 holds the step a redo-then-undo reads again.
    ASSERT_TRUE(TLStoreUndoStepForNote(-1, 0));
    ASSERT_TRUE(TLStoreUndoStepForNote(-1, 1));
    TLUndo();
    const fs::path kept = UndoFolder() / "Undo0001";
    const std::vector<uint8_t> keptBytes = song_test::ReadFileBytes(kept);
    const TLUndoRing before = Ring();
    const std::vector<uint8_t> song = SongBytes();
    const uint16_t instruments = g_TLTracks[0].instrumentCount;
    const size_t alerts = AlertMessages().size();

    c.breakStore(UndoFolder());
    if (std::FILE* probe = std::fopen((UndoFolder() / "probe").c_str(), "wb")) {
      // Permissions do not hold for this user (root): nothing to show here.
      std::fclose(probe);
      fs::remove(UndoFolder() / "probe");
      fs::permissions(UndoFolder(), fs::perms::owner_all);
      continue;
    }
    EXPECT_EQ(TLAddTrackInstrument(5, true, 0, -1), 0);
    TLSetProjectWriteFailAfter(-1);
    EXPECT_TRUE(TLLastUndoStoreFailed());
    EXPECT_EQ(g_TLTracks[0].instrumentCount, instruments);
    EXPECT_EQ(song_test::FirstDifference(SongBytes(), song), -1);
    EXPECT_EQ(Ring().writeIndex, before.writeIndex);
    EXPECT_EQ(Ring().depth, before.depth);
    ASSERT_EQ(AlertMessages().size(), alerts + 1) << Str_Utf16ToUtf8(AlertMessages().front().c_str());
    TCHAR expected[512];
    Msg_LookupKey("ER_TLundowriteerror", expected, 512);
    EXPECT_EQ(AlertMessages().back(), std::u16string(expected));

    std::error_code ignored;
    fs::permissions(UndoFolder(), fs::perms::owner_all, ignored);
    if (fs::is_directory(UndoFolder())) {
      EXPECT_EQ(song_test::ReadFileBytes(kept), keptBytes);
      for (const auto& entry : fs::directory_iterator(UndoFolder())) {
        EXPECT_EQ(entry.path().extension(), "") << entry.path();
      }
    }
  }
}

TEST_F(UndoStoreTest, UndoAfterTheSongWasClearedDoesNothing) {
  ASSERT_TRUE(TLStoreUndoStepForNote(-1, 0));
  TLDeleteNote(0, 0, 0);
  ClearSong(false, false, 0, -1);
  SetUp();  // a new song with frames, as a new recording gives
  const std::vector<uint8_t> song = SongBytes();
  const int beeps = g_SysServices.beepCount.load();

  EXPECT_FALSE(TLCanUndo());
  TLUndo();
  EXPECT_EQ(g_SysServices.beepCount.load(), beeps + 1);
  EXPECT_EQ(song_test::FirstDifference(SongBytes(), song), -1);
  EXPECT_TRUE(fs::is_empty(UndoFolder()));
}

// A step whose snapshot is gone (removed behind the program's back) brings nothing back and takes
// nothing away.
TEST_F(UndoStoreTest, AStepWithoutItsSnapshotLeavesTheSongAsItIs) {
  ASSERT_TRUE(TLStoreUndoStepForNote(-1, 0));
  TLDeleteNote(0, 0, 0);
  const std::vector<uint8_t> song = SongBytes();
  fs::remove(UndoFolder() / "Undo0000");
  TLUndo();
  EXPECT_EQ(song_test::FirstDifference(SongBytes(), song), -1);
}

// The ring: at most 75 reachable steps, a new edit cuts the redo steps off, an undo across the
// wrap of the write index keeps its redo step.
TEST_F(UndoStoreTest, TheRingKeepsSeventyFiveStepsAndCutsRedoOnANewEdit) {
  for (int i = 0; i < 80; ++i) ASSERT_TRUE(TLStoreUndoStep(nullptr, 0, -1));
  EXPECT_EQ(Ring().depth, 75);
  EXPECT_EQ(Ring().writeIndex, 80 - kTLUndoSlots);
  EXPECT_EQ(Ring().oldestIndex, Ring().writeIndex + 1);
  TLUndo();  // across the wrap: from slot 4 back to 3
  EXPECT_TRUE(TLCanRedo());
  int undone = 1;
  while (TLCanUndo()) {
    TLUndo();
    ++undone;
  }
  // The first undo's redo step took the slot of the oldest step.
  EXPECT_EQ(undone, 74);
  EXPECT_EQ(Ring().writeIndex, Ring().oldestIndex);

  TLRedo();
  EXPECT_TRUE(TLCanRedo());
  ASSERT_TRUE(TLStoreUndoStep(nullptr, 0, -1));
  EXPECT_FALSE(TLCanRedo());
  EXPECT_TRUE(TLCanUndo());
}

TEST_F(UndoStoreTest, UndoAndRedoRefuseWithABeepDuringADrag) {
  ASSERT_TRUE(TLStoreUndoStepForNote(-1, 0));
  g_WaveviewDragInProgress = 9;
  const int beeps = g_SysServices.beepCount.load();
  EXPECT_FALSE(TLCanUndo());
  TLUndo();
  TLRedo();
  EXPECT_EQ(g_SysServices.beepCount.load(), beeps + 2);
  EXPECT_EQ(Ring().writeIndex, 1);
  g_WaveviewDragInProgress = 0;
}

// The waveview state comes back with a step of the current track; a step of another track
// restores an empty selection.
TEST_F(UndoStoreTest, AStepBringsBackItsSelectionOnlyForTheCurrentTrack) {
  g_Hooks.captureUndoViewExtras = Shell_CaptureUndoViewExtras;
  g_Hooks.restoreUndoPreviewScroll = Shell_RestoreUndoPreviewScroll;
  for (const int32_t track : {0, 1}) {
    SCOPED_TRACE(track);
    SetSelection({2, 5});
    g_NoteSelectionList->spanStart = 0.4f;
    g_NoteSelectionList->spanEnd = 1.15f;
    g_WaveviewZoom = 6.0f;
    g_BarlineSelection.indices[0] = 1;
    g_BarlineSelection.indices[1] = 3;
    g_BarlineSelection.count = 2;
    g_TimeSelectionShown = 1;
    g_KeySignatureSelected = 1;
    ASSERT_TRUE(TLStoreUndoStep(nullptr, 0, track));
    SetSelection({7});
    g_WaveviewZoom = 2.0f;
    g_BarlineSelection.count = 0;
    g_KeySignatureSelected = 0;
    TLUndo();
    if (track == 0) {
      EXPECT_EQ(SelectionEntries(g_NoteSelectionList), (std::vector<uint32_t>{2, 5}));
      EXPECT_EQ(g_NoteSelectionList->spanEnd, 1.15f);
      EXPECT_EQ(g_WaveviewZoom, 6.0f);
      EXPECT_EQ(std::vector<int32_t>(g_BarlineSelection.indices,
                                     g_BarlineSelection.indices + g_BarlineSelection.count),
                (std::vector<int32_t>{1, 3}));
      EXPECT_EQ(g_KeySignatureSelected, 1);
      EXPECT_EQ(g_TimeSelectionShown, 1);
    } else {
      EXPECT_TRUE(SelectionEntries(g_NoteSelectionList).empty());
      EXPECT_EQ(g_NoteSelectionList->spanStart, -1.0f);
      EXPECT_EQ(g_BarlineSelection.count, 0);
      EXPECT_EQ(g_TimeSelectionShown, 0);
    }
  }
}

// Note lists: duplicates and additions past the capacity are ignored; the selection form adds the
// unselected pitched notes that overlap a selected one.
TEST_F(UndoStoreTest, NoteListsHoldEachNoteOnceWithinTheirCapacity) {
  TLUndoNoteList list{};
  InitUndoNoteList(&list, 0, 3);
  AddNoteRangeToUndoList(&list, 0, 4, 5);
  AddNoteToUndoList(&list, -1, 4);
  AddNoteToUndoList(&list, 1, 0);
  AddNoteToUndoList(&list, 0, 9);
  EXPECT_EQ(std::vector<int32_t>(list.notes, list.notes + list.count), (std::vector<int32_t>{4, 5, 0}));
  EXPECT_EQ(std::vector<int32_t>(list.tracks, list.tracks + list.count), (std::vector<int32_t>{0, 0, 1}));
  FreeUndoNoteList(&list);
  EXPECT_EQ(list.count, 0u);

  // Notes are 0.15 s long every 0.2 s: stretching note 3 over note 4 makes them overlap.
  NoteAt(0, 3).end = 0.9f;
  SetSelection({3, 8});
  for (const bool withOverlaps : {false, true}) {
    InitUndoNoteListForSelection(&list, withOverlaps, nullptr);
    EXPECT_EQ(std::vector<int32_t>(list.notes, list.notes + list.count),
              withOverlaps ? (std::vector<int32_t>{3, 4, 8}) : (std::vector<int32_t>{3, 8}));
    FreeUndoNoteList(&list);
  }
  InitUndoNoteListForTrack(&list, 1);
  EXPECT_EQ(list.count, NoteCount(1));
  FreeUndoNoteList(&list);
}

// A note whose second analysis slot is empty: the id file carries -1 for it, and the redo list
// read back from it names the note.
TEST_F(UndoStoreTest, EmptyAnalysisSlotsAreWrittenAsMinusOne) {
  TLNote& note = NoteAt(0, 2);
  note.partCount = 2;
  TLUndoNoteList list{};
  InitUndoNoteListForNote(&list, 0, 2);
  ASSERT_TRUE(TLStoreUndoStep(&list, 0, 0));
  const std::vector<uint8_t> ids = song_test::ReadFileBytes(UndoFolder() / "Undo0000ID");
  song_test::ByteWriter expected;
  int32_t largest = 0;
  for (uint32_t n = 0; n < NoteCount(0); ++n) largest = std::max(largest, NoteAt(0, n).parts[0].analysis->id);
  largest = std::max(largest, NoteAt(1, 0).parts[0].analysis->id);
  expected.I32(largest).I32(note.parts[0].analysis->id).I32(-1).I32(0);
  EXPECT_EQ(ids, expected.bytes);

  InitUndoNoteList(&list, -1, -1);
  // As an undo asks it: the write index is one slot past the step.
  ASSERT_TRUE(CollectUndoNoteList(&list));
  EXPECT_EQ(std::vector<int32_t>(list.notes, list.notes + list.count), (std::vector<int32_t>{2}));
  FreeUndoNoteList(&list);
}

// The snapshot leaves out notes without parts: the object file names the changed notes by their
// place in the snapshot, so the analyses come back to the right notes. An entry naming no note
// does not stop the notes after it.
TEST_F(UndoStoreTest, AnalysesComeBackToTheirNotesPastNotesWithoutParts) {
  NoteAt(0, 1).partCount = 0;
  TLFreeNoteAnalysisArrays(NoteAt(0, 1).parts[0].analysis);
  delete NoteAt(0, 1).parts[0].analysis;
  NoteAt(0, 1).parts[0].analysis = nullptr;
  const float start = NoteAt(0, 4).start;
  const float fundamental = NoteAt(0, 4).parts[0].analysis->fundamental[0];
  TLUndoNoteList list{};
  InitUndoNoteList(&list, 0, 3);
  AddNoteToUndoList(&list, 0, 9999);
  AddNoteToUndoList(&list, 0, 4);
  ASSERT_TRUE(TLStoreUndoStep(&list, 0, 0));
  NoteAt(0, 4).parts[0].analysis->fundamental[0] = 999.0f;

  TLUndo();
  ASSERT_EQ(NoteAt(0, 3).start, start);  // one place earlier: the note without parts is gone
  EXPECT_EQ(NoteAt(0, 3).parts[0].analysis->fundamental[0], fundamental);
}

// Object files that do not match the song or are cut short: the read stops at the first bad
// entry, every note before it is read, and nothing is left half-read.
TEST_F(UndoStoreTest, BadObjectFileEntriesEndTheRead) {
  const TLNoteAnalysis* original = NoteAt(0, 1).parts[0].analysis;
  const int32_t frames = original->endFrame - original->firstFrame;
  struct Case {
    const char* name;
    song_test::ByteWriter entry;
  };
  std::vector<Case> cases;
  cases.push_back({"track outside the song", song_test::ByteWriter().U8(1).I32(7).I32(0).U8(1)});
  cases.push_back({"note outside the track", song_test::ByteWriter().U8(1).I32(0).I32(9999).U8(1)});
  cases.push_back({"more slots than the note has", song_test::ByteWriter().U8(1).I32(0).I32(1).U8(200)});
  cases.push_back({"cut inside the entry", song_test::ByteWriter().U8(1).I32(0)});
  cases.push_back({"record cut short", song_test::ByteWriter().U8(1).I32(0).I32(1).U8(1).I32(720).I32(5)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = File("objects");
    song_test::WriteFileBytes(path, c.entry.bytes);
    EXPECT_TRUE(ReadUndoObjectFile(song_test::Wide(path).c_str()));
    const TLNoteAnalysis* now = NoteAt(0, 1).parts[0].analysis;
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->endFrame - now->firstFrame, frames);
  }
}

}  // namespace
