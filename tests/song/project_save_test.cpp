// Saving and opening projects: round trips, the header forms, the safe write and its failures.
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "audio/playback.h"
#include "common/written_files.h"
#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "song/document_record.h"
#include "song/project_fixture.h"
#include "song/rip_list.h"
#include "song/song_globals.h"
#include "song/time_base.h"

namespace song_test {
namespace {

class ProjectSaveTest : public ProjectTest {};

TEST_F(ProjectSaveTest, SaveOpenSaveGivesTheSameBytesAndTheSameSong) {
  BuildSong();
  const auto first = File("song.qtl");
  const auto second = File("again.qtl");
  // The song is its project's rip, as after an open: both saves keep that rip's id.
  SetCurrentProjectRip(Wide(first).c_str());
  ASSERT_NE(g_CurrentProjectRipId, 0);
  ASSERT_TRUE(TLSaveProject(Wide(first).c_str(), false, false, false, -1));
  EXPECT_EQ(g_TLProjectDiagnostics.reportCount, 0u);
  EXPECT_TRUE(melo_test::TemporariesIn(first.parent_path()).empty());

  TLResetSongForTests();
  ASSERT_EQ(TLOpenProject(Wide(first).c_str(), false, false, false, -1), 0);
  ASSERT_EQ(g_TLTrackCount, 2u);
  const TLTrack& t0 = g_TLTracks[0];
  ASSERT_EQ(t0.lists[0].count, 3u);
  EXPECT_EQ(t0.barCount, 2u);
  EXPECT_EQ(t0.barValues[1], 2.5);
  EXPECT_EQ(t0.keySignature, -2);
  EXPECT_EQ(t0.timeSigNumerator, 3);
  const TLNote& n0 = t0.lists[0].notes[0];
  EXPECT_FLOAT_EQ(n0.start, 0.5f);
  EXPECT_FLOAT_EQ(n0.parts[0].pitch, 69.0f);
  ASSERT_NE(n0.parts[0].analysis, nullptr);
  const TLNoteAnalysis* a = n0.parts[0].analysis;
  EXPECT_EQ(a->endFrame - a->firstFrame, 12);
  EXPECT_EQ(a->harmonicCount, 3);
  EXPECT_EQ(a->harmonics[2]->amplitudes[5], 3000 + 37 * 5);
  EXPECT_EQ(a->harmonics[1]->phases[4], 65536u + 400u);
  EXPECT_EQ(a->pan[11], -2000);
  EXPECT_EQ(a->effectCount, 1);
  const TLNote& n1 = t0.lists[0].notes[1];
  EXPECT_EQ(n1.parts[0].analysis, nullptr);
  ASSERT_EQ(n1.notationCount, 1);
  ASSERT_EQ(n1.notation[0].dataLength, 3u);
  EXPECT_EQ(std::memcmp(n1.notation[0].data, "abc", 3), 0);
  EXPECT_EQ(n1.notation[0].items[0].values[6], 7);
  EXPECT_EQ(n1.restCount, -1);
  ASSERT_EQ(t0.instrumentCount, 1u);
  EXPECT_EQ(t0.instruments[0].level, -640);
  EXPECT_EQ(t0.instruments[0].instrumentId, 3);
  // The application writes 0 after an entry's red, green and blue (the worker writes 255).
  EXPECT_EQ(FourthColourByteOf(ReadFileBytes(first), t0.instruments[0].name), 0);
  ASSERT_NE(t0.noteGroups, nullptr);
  EXPECT_EQ(t0.noteGroups->memberCount, 2);
  EXPECT_EQ(g_TLCurrentTrack, 0);  // the first track without flag 0x80
  EXPECT_EQ(std::u16string(g_TLProjectPath), Wide(first));
  EXPECT_EQ(std::u16string(g_TLRecentFiles[0]), Wide(first));

  ASSERT_TRUE(TLSaveProject(Wide(second).c_str(), false, false, false, -1));
  EXPECT_EQ(FirstDifference(ReadFileBytes(first), ReadFileBytes(second)), -1);
}

// After reading, an analysis flagged for re-alignment has its phases re-aligned from (0, 0) at its
// first frame and the flag cleared; the others keep their stored phases. The tidying is no edit:
// the opened project counts as saved.
TEST_F(ProjectSaveTest, OpeningRealignsFlaggedPhasesAndLeavesTheProjectSaved) {
  BuildSong();
  g_TLTracks[0].lists[0].notes[0].parts[0].analysis->flags |= kTLAnalysisRealignPhases;
  const auto path = File("flagged.qtl");
  ASSERT_TRUE(TLSaveProject(Wide(path).c_str(), false, false, false, -1));
  TLResetSongForTests();
  SetProjectModified(0, -1);
  ASSERT_EQ(TLOpenProject(Wide(path).c_str(), false, false, false, -1), 0);
  EXPECT_EQ(g_TLProjectSaved, 1);
  const TLNoteAnalysis* flagged = g_TLTracks[0].lists[0].notes[0].parts[0].analysis;
  ASSERT_NE(flagged, nullptr);
  EXPECT_EQ(flagged->flags & kTLAnalysisRealignPhases, 0);
  for (int h = 0; h < flagged->harmonicCount; ++h) EXPECT_EQ(TLGetHarmonicPhases(flagged, h, 0, 0), 0u) << h;
  EXPECT_NE(TLGetHarmonicPhases(flagged, 1, 4, 0), 65536u + 400u);
  const TLNoteAnalysis* kept = g_TLTracks[0].lists[0].notes[2].parts[0].analysis;
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->harmonics[1]->phases[4], 65536u + 400u);
}

// What a save shows the user through the engine's hooks: a save the user asked for keeps the busy
// pointer and one progress bar up from start to end, every position within 0..100; a quiet save,
// a backup and an undo snapshot show nothing.
std::string g_shown;
void ShownBusyBegin() { g_shown += "busy+ "; }
void ShownBusyEnd() { g_shown += "busy- "; }
int32_t ShownProgressBegin(const TCHAR*) {
  g_shown += "bar+ ";
  return 1;
}
void ShownProgressSet(int32_t percent) {
  if (percent < 0 || percent > 100) g_shown += "out-of-range ";
}
void ShownProgressEnd() { g_shown += "bar- "; }

TEST_F(ProjectSaveTest, OnlyASaveTheUserSeesShowsTheBusyPointerAndProgress) {
  struct Case {
    bool quiet, backup, snapshot;
    const char* shown;
  };
  const Case cases[] = {
      {false, false, false, "busy+ bar+ busy- bar- "},
      {true, false, false, ""},
      {true, true, false, ""},
      {true, true, true, ""},
  };
  BuildSong();
  g_Hooks.busyBegin = ShownBusyBegin;
  g_Hooks.busyEnd = ShownBusyEnd;
  g_Hooks.progressBegin = ShownProgressBegin;
  g_Hooks.progressSet = ShownProgressSet;
  g_Hooks.progressEnd = ShownProgressEnd;
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(index);
    g_shown.clear();
    const auto path = File("shown" + std::to_string(index++) + ".qtl");
    EXPECT_TRUE(TLSaveProject(Wide(path).c_str(), c.quiet, c.backup, c.snapshot, -1));
    EXPECT_EQ(g_shown, c.shown);
  }
  Hooks_ResetForTests();
}

TEST_F(ProjectSaveTest, HeaderFormsPlaceTheFirstTrackHeaderAt41Or50) {
  BuildSong();
  const auto project = File("p.qtl");
  const auto backup = File("b.qtl");
  ASSERT_TRUE(TLSaveProject(Wide(project).c_str(), true, false, false, -1));
  ASSERT_TRUE(TLSaveProject(Wide(backup).c_str(), true, true, false, -1));
  const std::vector<uint8_t> p = ReadFileBytes(project);
  const std::vector<uint8_t> b = ReadFileBytes(backup);
  ASSERT_GT(p.size(), 60u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.data())), "QTLProject");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.data() + 11)), "Quillmere Melograver");
  EXPECT_EQ(p[32], 75);
  EXPECT_EQ(p[33], 2);  // track count
  EXPECT_EQ(p[37], 740 & 0xFF);
  EXPECT_EQ(p[38], 740 >> 8);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data())), "Backup");
  EXPECT_EQ(b[28], 75);
  EXPECT_EQ(b[29], 0);  // first of the 13 clock bytes
  // The track header of track 0 is identical in both files, at 41 and 50.
  const size_t header = 4 + 6 + 2 + 4;
  EXPECT_TRUE(std::equal(p.begin() + 41, p.begin() + 41 + header, b.begin() + 50));
  // Apart from the magic and the clock bytes, the bodies are the same.
  EXPECT_TRUE(std::equal(p.begin() + 33, p.end(), b.begin() + 42, b.end()));
}

TEST_F(ProjectSaveTest, BackupRoundTripsWithItsClockBytesMasked) {
  BuildSong();
  const auto first = File("BackupScore.qtl");
  const auto second = File("again.qtl");
  ASSERT_TRUE(TLSaveProject(Wide(first).c_str(), true, true, false, -1));
  TLResetSongForTests();
  ASSERT_EQ(TLOpenProject(Wide(first).c_str(), true, true, false, -1), 0);
  // A backup neither becomes the project path nor enters the recent files.
  EXPECT_EQ(g_TLProjectPath[0], 0);
  EXPECT_EQ(g_TLRecentFiles[0][0], 0);
  ASSERT_TRUE(TLSaveProject(Wide(second).c_str(), true, true, false, -1));
  std::vector<uint8_t> a = ReadFileBytes(first);
  std::vector<uint8_t> b = ReadFileBytes(second);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 29; i < 42; ++i) a[i] = b[i] = 0;
  EXPECT_EQ(FirstDifference(a, b), -1);
}

TEST_F(ProjectSaveTest, MagicAndBackupExpectationDecideWhatOpens) {
  BuildSong();
  const auto project = File("p.qtl");
  ASSERT_TRUE(TLSaveProject(Wide(project).c_str(), true, false, false, -1));
  EXPECT_EQ(TLOpenProject(Wide(project).c_str(), true, true, false, -1), -1);
  EXPECT_STREQ(g_TLProjectDiagnostics.lastKey, "ER_TLQTLOpenError");
  EXPECT_EQ(g_TLTrackCount, 0u);
}

TEST_F(ProjectSaveTest, SnapshotCarriesIdentifiersAndEveryNoteWithParts) {
  BuildSong();
  // A note whose analysis has no harmonics: left out of a normal save, kept in a snapshot.
  TLNoteAnalysis* empty = MakeAnalysis(4, 1, 200.0f);
  empty->harmonicCount = 0;
  AddPartNote(0, 3.0f, 3.5f, 55.0f, 10, empty);
  const int32_t ids[] = {g_TLTracks[0].lists[0].notes[0].parts[0].analysis->id, empty->id};
  const auto normal = File("normal.qtl");
  const auto undo = File("undo.qtl");
  ASSERT_TRUE(TLSaveProject(Wide(normal).c_str(), true, false, false, -1));
  ASSERT_TRUE(TLSaveProject(Wide(undo).c_str(), true, true, true, -1));
  EXPECT_LT(ReadFileBytes(undo).size(), ReadFileBytes(normal).size());  // no records

  TLResetSongForTests();
  ASSERT_EQ(TLOpenProject(Wide(normal).c_str(), false, false, false, -1), 0);
  EXPECT_EQ(g_TLTracks[0].lists[0].count, 3u);

  TLResetSongForTests();
  ASSERT_EQ(TLOpenProject(Wide(undo).c_str(), true, true, true, -1), 0);
  ASSERT_EQ(g_TLTracks[0].lists[0].count, 4u);
  // The slots hold the identifiers for the undo store to re-link; clear them before freeing.
  TLNoteList& list = g_TLTracks[0].lists[0];
  EXPECT_EQ(reinterpret_cast<intptr_t>(list.notes[0].parts[0].analysis), ids[0]);
  EXPECT_EQ(reinterpret_cast<intptr_t>(list.notes[3].parts[0].analysis), ids[1]);
  EXPECT_EQ(list.notes[1].parts[0].analysis, nullptr);
  for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
    for (uint32_t i = 0; i < g_TLTracks[t].lists[0].count; ++i) {
      for (TLNotePart& part : g_TLTracks[t].lists[0].notes[i].parts) part.analysis = nullptr;
    }
  }
}

// A note left out of the file (no parts) shifts the notes after it: the chord links and group
// members written must be the indexes those notes have in the file, in both save forms.
TEST_F(ProjectSaveTest, LeftOutNoteShiftsChordLinksAndGroupMembersWithTheNotes) {
  for (const bool snapshot : {false, true}) {
    SCOPED_TRACE(snapshot ? "snapshot" : "normal save");
    BuildSong();
    ASSERT_TRUE(TLAddNote(0, 0));
    TLNoteList& list = g_TLTracks[0].lists[0];
    TLNote& bare = list.notes[list.count - 1];
    TLInitNote(&bare, 0);
    bare.start = bare.chordStart = 0.75f;
    bare.end = bare.chordEnd = 0.8f;
    // Notes: 0 kept, 1 left out, 2 and 3 a chord led by 2 and grouped with the left-out note.
    std::rotate(list.notes + 1, list.notes + 3, list.notes + 4);
    list.notes[2].chordLink = 2.0f;
    list.notes[3].chordLink = 2.0f;
    list.notes[0].chordLink = 1.0f;  // names the left-out note
    TLNoteGroup* group = g_TLTracks[0].noteGroups;
    group->members = static_cast<int32_t*>(std::realloc(group->members, 3 * sizeof(int32_t)));
    group->members[0] = 3;
    group->members[1] = 1;
    group->members[2] = 2;
    group->memberCount = 3;
    group->memberCapacity = 3;

    const auto path = File(snapshot ? "undo.qtl" : "song.qtl");
    ASSERT_TRUE(TLSaveProject(Wide(path).c_str(), true, snapshot, snapshot, -1));
    TLResetSongForTests();
    ASSERT_EQ(TLOpenProject(Wide(path).c_str(), snapshot, snapshot, snapshot, -1), 0);
    TLNoteList& read = g_TLTracks[0].lists[0];
    ASSERT_EQ(read.count, 3u);
    EXPECT_FLOAT_EQ(read.notes[1].start, 1.0f);
    EXPECT_EQ(read.notes[0].chordLink, -1.0f);
    EXPECT_EQ(read.notes[1].chordLink, 1.0f);
    EXPECT_EQ(read.notes[2].chordLink, 1.0f);
    const TLNoteGroup* readGroup = g_TLTracks[0].noteGroups;
    ASSERT_NE(readGroup, nullptr);
    ASSERT_EQ(readGroup->memberCount, 2);
    EXPECT_EQ(readGroup->members[0], 2);
    EXPECT_EQ(readGroup->members[1], 1);
    if (snapshot) {
      for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
        for (uint32_t i = 0; i < g_TLTracks[t].lists[0].count; ++i) {
          for (TLNotePart& part : g_TLTracks[t].lists[0].notes[i].parts) part.analysis = nullptr;
        }
      }
    }
    TLResetSongForTests();
  }
}

TEST_F(ProjectSaveTest, EmptySongSavesHeaderAndTrailerAndOpensAsNoTrack) {
  const auto path = File("empty.qtl");
  ASSERT_TRUE(TLSaveProject(Wide(path).c_str(), true, false, false, -1));
  const std::vector<uint8_t> bytes = ReadFileBytes(path);
  EXPECT_EQ(bytes[33], 0);
  EXPECT_EQ(TLOpenProject(Wide(path).c_str(), false, false, false, -1), -1);
  EXPECT_EQ(g_TLProjectDiagnostics.reportCount, 0u);
}

// The outcome of an open says what became of the song and names the alert a failure showed,
// which `TLOpenProject` alone cannot tell apart from a project without tracks.
TEST_F(ProjectSaveTest, OpenOutcomeTellsOpenedEmptyAndFailedApart) {
  BuildSong();
  ASSERT_TRUE(TLSaveProject(Wide(File("song.qtl")).c_str(), true, false, false, -1));
  TLResetSongForTests();
  ASSERT_TRUE(TLSaveProject(Wide(File("empty.qtl")).c_str(), true, false, false, -1));
  WriteFileBytes(File("damaged.qtl"), {'Q', 'T', 'L', 'P', 'r', 'o', 'j', 'e', 'c', 't', 0, 'x'});

  struct Case {
    const char* file;
    TLProjectOpenStatus status;
    const char* alertKey;  // null: no alert
    uint32_t tracks;
  };
  const Case cases[] = {
      {"song.qtl", TLProjectOpenStatus::kOpened, nullptr, 2},
      {"empty.qtl", TLProjectOpenStatus::kEmpty, nullptr, 0},
      {"missing.qtl", TLProjectOpenStatus::kFailed, "ER_noopen_", 0},
      {"damaged.qtl", TLProjectOpenStatus::kFailed, "ER_TLQTLOpenError", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TLResetProjectFileGlobals();
    const TLProjectOpenOutcome outcome = TLOpenProjectOutcome(Wide(File(c.file)).c_str());
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.Read(), c.status != TLProjectOpenStatus::kFailed);
    EXPECT_EQ(std::string(outcome.alertKey != nullptr ? outcome.alertKey : ""),
              std::string(c.alertKey != nullptr ? c.alertKey : ""));
    EXPECT_EQ(g_TLTrackCount, c.tracks);
    // The project's own alerts are the ones it names; the file library shows "ER_noopen_".
    const bool projectAlert = c.alertKey != nullptr && std::string(c.alertKey) != "ER_noopen_";
    EXPECT_EQ(g_TLProjectDiagnostics.reportCount, projectAlert ? 1u : 0u);
    if (projectAlert) {
      EXPECT_STREQ(g_TLProjectDiagnostics.lastKey, c.alertKey);
    }
    TLResetSongForTests();
  }
}

// Each failure of the write keeps the old file as it was, removes the temporary file, reports
// and returns false.
TEST_F(ProjectSaveTest, FailedWriteKeepsTheOldFileAndIsReported) {
  BuildSong();
  const auto path = File("keep.qtl");
  ASSERT_TRUE(TLSaveProject(Wide(path).c_str(), false, false, false, -1));
  const std::vector<uint8_t> before = ReadFileBytes(path);
  g_TLTracks[0].lists[0].notes[0].start = 0.75f;  // a different song now

  for (int64_t failAt : {int64_t{0}, int64_t{40}, int64_t{1000}, static_cast<int64_t>(before.size()) - 1}) {
    SCOPED_TRACE(failAt);
    TLResetProjectFileGlobals();
    TLSetProjectWriteFailAfter(failAt);
    EXPECT_FALSE(TLSaveProject(Wide(path).c_str(), false, false, false, -1));
    EXPECT_EQ(ReadFileBytes(path), before);
    EXPECT_TRUE(melo_test::TemporariesIn(path.parent_path()).empty());
    EXPECT_STREQ(g_TLProjectDiagnostics.lastKey, "ER_TLQTLSaveError");
    EXPECT_EQ(g_TLProjectDiagnostics.reportCount, 1u);
  }
  TLSetProjectWriteFailAfter(-1);
  ASSERT_TRUE(TLSaveProject(Wide(path).c_str(), false, false, false, -1));
  EXPECT_NE(ReadFileBytes(path), before);
}

// Names of 252 to 255 bytes are legal, but "<name>.tmp" is not: such a project is written under
// a short temporary name beside it, which nothing leaves behind.
TEST_F(ProjectSaveTest, NamesUpToTheLongestLegalNameAreSaved) {
  BuildSong();
  const auto names = [](const std::filesystem::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      found.push_back(entry.path().filename());
    std::sort(found.begin(), found.end());
    return found;
  };
  for (const size_t bytes : {251u, 252u, 255u}) {
    SCOPED_TRACE(bytes);
    const auto path = File(std::string(bytes - 4, 'n') + ".qtl");
    std::vector<std::string> expected = names(path.parent_path());
    expected.push_back(path.filename());
    std::sort(expected.begin(), expected.end());
    ASSERT_TRUE(TLSaveProject(Wide(path).c_str(), false, false, false, -1));
    EXPECT_EQ(g_TLProjectDiagnostics.reportCount, 0u);
    EXPECT_GT(ReadFileBytes(path).size(), 100u);
    EXPECT_EQ(names(path.parent_path()), expected);
    std::filesystem::remove(path);
  }
}

// A file at the name that older versions wrote their temporary under is not the save's to follow
// or remove (a link there once redirected saves): the save writes beside it and leaves it alone.
TEST_F(ProjectSaveTest, AFileAtTheOldTemporaryNameIsLeftAloneAndUnwritableFolderFails) {
  BuildSong();
  const auto path = File("stale.qtl");
  WriteFileBytes(path.string() + ".tmp", {1, 2, 3});
  ASSERT_TRUE(TLSaveProject(Wide(path).c_str(), true, false, false, -1));
  EXPECT_EQ(ReadFileBytes(path.string() + ".tmp"), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_TRUE(melo_test::TemporariesIn(path.parent_path()).empty());
  EXPECT_GT(ReadFileBytes(path).size(), 100u);

  const auto missing = File("no-such-folder") / "x.qtl";
  EXPECT_FALSE(TLSaveProject(Wide(missing).c_str(), false, false, false, -1));
  EXPECT_STREQ(g_TLProjectDiagnostics.lastKey, "ER_TLQTLSaveError");
}

TEST_F(ProjectSaveTest, BusyInputRefusesSaveAndOpenSilently) {
  BuildSong();
  const auto path = File("busy.qtl");
  ASSERT_TRUE(TLSaveProject(Wide(path).c_str(), true, false, false, -1));
  const std::vector<uint8_t> before = ReadFileBytes(path);
  for (uint8_t* flag : {&g_TLRecording, &g_TLOpeningWave, &g_TLRecordingMidi}) {
    *flag = 1;
    EXPECT_FALSE(TLSaveProject(Wide(path).c_str(), false, false, false, -1));
    EXPECT_EQ(TLOpenProject(Wide(path).c_str(), false, false, false, -1), -1);
    *flag = 0;
  }
  EXPECT_EQ(g_TLTrackCount, 2u);  // the song was not cleared
  EXPECT_EQ(ReadFileBytes(path), before);
  EXPECT_EQ(g_TLProjectDiagnostics.reportCount, 0u);
}

TEST_F(ProjectSaveTest, RipModeSetsTheStateOfAFinishedRip) {
  // One track with note-mode word 1 (flag 0x80 clear): read (101); flag 0x80 set: unread (100).
  AddTracks(1);
  const auto path = File("rip.qtl");
  ASSERT_TRUE(TLSaveProject(Wide(path).c_str(), true, false, false, -1));
  g_TLTracks[0].flags |= kTLTrackFlagSequence;
  const auto worker = File("rip-worker.qtl");
  ASSERT_TRUE(TLSaveProject(Wide(worker).c_str(), true, false, false, -1));
  AddTracks(0);
  ASSERT_EQ(TLAddTrack(g_TLTrackCount, 1, 1, 1, 0, 0, -1), 1u);
  const auto two = File("rip-two.qtl");
  ASSERT_TRUE(TLSaveProject(Wide(two).c_str(), true, false, false, -1));
  TLResetSongForTests();

  TLResetRipListForTests();
  g_TLRipCount = 4;
  ASSERT_TRUE(TLResizeRipList());
  for (int32_t rip = 0; rip < 4; ++rip) TLInitRip(rip);
  g_TLRips[0].state = g_TLRips[1].state = g_TLRips[2].state = 101;
  g_TLRips[3].state = 50;  // not finished: left alone
  EXPECT_EQ(TLOpenProject(Wide(path).c_str(), false, false, false, 0), 0);
  EXPECT_EQ(TLOpenProject(Wide(worker).c_str(), false, false, false, 1), 0);
  EXPECT_EQ(TLOpenProject(Wide(two).c_str(), false, false, false, 2), 0);
  EXPECT_EQ(TLOpenProject(Wide(worker).c_str(), false, false, false, 3), 0);
  EXPECT_EQ(g_TLRips[0].state, 101);
  EXPECT_EQ(g_TLRips[1].state, 100);
  EXPECT_EQ(g_TLRips[2].state, 101);
  EXPECT_EQ(g_TLRips[3].state, 50);
  TLResetRipListForTests();
  EXPECT_EQ(g_TLTrackCount, 0u);  // nothing of the song changes
  WriteFileBytes(File("bad.qtl"), {'X', 0});
  EXPECT_EQ(TLOpenProject(Wide(File("bad.qtl")).c_str(), false, false, false, 0), -1);
  EXPECT_EQ(g_TLProjectDiagnostics.reportCount, 0u);
}

// A thread that takes the locks as the rip poll does (rip-list locks, then the track lock, with a
// time-out on the track lock) runs beside saves and opens, which take them in the same order and
// rename the current project rip under them. Were the order reversed, the poll would hold the
// rip-list lock while the save held the track lock and waited for it: the poll's wait would time
// out.
TEST_F(ProjectSaveTest, SaveAndOpenTakeTheLocksInTheRipPollOrder) {
  BuildSong();
  const auto path = File("locks.qtl");
  ASSERT_TRUE(TLSaveProject(Wide(path).c_str(), true, false, false, -1));
  std::atomic<bool> stop{false};
  std::atomic<int> timeouts{0};
  std::thread poll([&] {
    while (!stop.load()) {
      TLLockRipList();
      if (Mutex_Lock(&g_TLTrackLock, 5000) == kWaitTimeout) {
        ++timeouts;
      } else {
        Mutex_Unlock(&g_TLTrackLock);
      }
      TLUnlockRipList();
    }
  });
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(TLSaveProject(Wide(path).c_str(), false, false, false, -1));
    ASSERT_EQ(TLOpenProject(Wide(path).c_str(), false, false, false, -1), 0);
  }
  stop.store(true);
  poll.join();
  EXPECT_EQ(timeouts.load(), 0);
}

// Rip mode runs for a caller that holds the rip-list lock alone, while another thread holds the
// outer lock and waits for the rip-list lock (the rip list's load and removal take them in that
// order). Rip mode must not wait for the outer lock: the other thread's wait would time out.
TEST_F(ProjectSaveTest, RipModeUnderTheRipListLockDoesNotWaitForTheOuterLock) {
  AddTracks(1);
  const auto path = File("rip.qtl");
  ASSERT_TRUE(TLSaveProject(Wide(path).c_str(), true, false, false, -1));
  TLResetSongForTests();
  TLResetRipListForTests();
  g_TLRipCount = 1;
  ASSERT_TRUE(TLResizeRipList());
  TLInitRip(0);
  g_TLRips[0].state = 101;

  Mutex_Lock(&g_TLRipListLock, kWaitForever);
  std::atomic<bool> outerHeld{false};
  std::atomic<int> timeouts{0};
  std::thread loader([&] {
    Mutex_Lock(&g_TLRipListOuterLock, kWaitForever);
    outerHeld.store(true);
    if (Mutex_Lock(&g_TLRipListLock, 3000) == kWaitTimeout) {
      ++timeouts;
    } else {
      Mutex_Unlock(&g_TLRipListLock);
    }
    Mutex_Unlock(&g_TLRipListOuterLock);
  });
  while (!outerHeld.load()) std::this_thread::yield();
  EXPECT_EQ(TLOpenProject(Wide(path).c_str(), false, false, false, 0), 0);
  Mutex_Unlock(&g_TLRipListLock);
  loader.join();
  EXPECT_EQ(timeouts.load(), 0);
  EXPECT_EQ(g_TLRips[0].state, 101);
  TLResetRipListForTests();
}

}  // namespace
}  // namespace song_test
