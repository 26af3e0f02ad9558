// The song's reset: one track against all tracks, the keep flags, and the new song's questions,
// which only the main task asks and whose refusal keeps the song.
#include "song/song_clear.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/files/files.h"
#include "platform/hooks.h"
#include "platform/input/drag_state.h"
#include "platform/platform_globals.h"
#include "platform/text/text.h"
#include "song/document_record.h"
#include "track_fixture.h"

namespace song_test {
namespace {

// What the discard-question hooks answer, and how often they were asked.
bool g_waveMayGo = true;
bool g_scoreMayGo = true;
int g_waveQuestions = 0;
int g_scoreQuestions = 0;

// Counts each call before answering, so a refusal is counted as well.
bool AskWave() {
  ++g_waveQuestions;
  return g_waveMayGo;
}

bool AskScore(const char*, bool, bool) {
  ++g_scoreQuestions;
  return g_scoreMayGo;
}

// The arguments of the last release of the recording (all, keep files, keep edit state).
struct Release {
  // ClearSong's own flags come in another order, so a row of three booleans must be read against
  // these names.
  bool all, keepWorkingFiles, keepEditState;
  // Comparing whole records lets one EXPECT_EQ check the three arguments together.
  bool operator==(const Release&) const = default;
};
Release g_release{};

// Each call overwrites the record, so the tests see only the last release.
void RecordRelease(bool all, bool keepWorkingFiles, bool keepEditState) {
  g_release = {all, keepWorkingFiles, keepEditState};
}

std::u16string SharedPath(const TCHAR* name) {
  TCHAR path[kFolderPathUnits];
  File_SharedPath(path, name);
  return path;
}

// The temporary stream closes at the end of its statement, so the content is written before the
// check. A failed ASSERT leaves only this helper; the calling test goes on.
void MakeFile(const std::u16string& path) {
  std::ofstream(std::filesystem::path(path)) << "working";
  ASSERT_TRUE(File_Exists(path.c_str()));
}

// Builds the path from the number alone, so it also works for a track that has been cleared away.
// EXPECT is used because ASSERT cannot leave a function that returns a value.
std::u16string TrackFile(uint32_t track, const TCHAR* type) {
  TCHAR path[kFolderPathUnits];
  EXPECT_TRUE(TLGetTrackFilePath(path, kFolderPathUnits, track, type, 0));
  return path;
}

class SongClearTest : public TrackStoreTest {
 protected:
  // The hooks go in after the base set-up, because that resets the engine. A test that resets the
  // engine again and needs the questions must install them again.
  void SetUp() override {
    TrackStoreTest::SetUp();
    g_waveMayGo = g_scoreMayGo = true;
    g_waveQuestions = g_scoreQuestions = 0;
    g_Hooks.confirmDiscardUnsavedWave = AskWave;
    g_Hooks.discardScore = AskScore;
    g_Hooks.releaseRecording = RecordRelease;
    g_release = {};
  }

  // Three tracks of two notes each, with their working files, frames and a partial window;
  // track 2 current; the pointer state, the project's names and the scrolls set.
  void MakeSong() {
    // AddTracks expects numbering from 0, so the table must be empty here. It also makes track 0
    // current, which is why the current track is set only further down.
    AddTracks(3);
    for (uint32_t track = 0; track < 3; ++track) {
      // The tags tell the notes apart after a clear: track 2 gets 20 and 21.
      AddNote(track, 0.0f, 1.0f, 10 * track);
      AddNote(track, 1.0f, 2.0f, 10 * track + 1);
      g_TLTracks[track].frameCount = 400;
      g_TLTracks[track].partialFirstFrame = 10;
      g_TLTracks[track].partialFrameCount = 20;
      MakeFile(TrackFile(track, u"fw"));
      MakeFile(TrackFile(track, u"ssk"));
    }
    MakeFile(SharedPath(u"TL.wav"));
    MakeFile(SharedPath(u"TEMP.fw"));
    g_TLCurrentTrack = 2;
    // These values all differ from what ExpectPointerStateReset looks for (-1, -1, 0 and 0), so a
    // reset that did nothing would be noticed.
    g_WaveviewPointerNote = 1;
    g_WaveviewSecondNote = 0;
    g_WaveviewDragInProgress = 9;
    TimeRangeMode = 1;
    g_WaveviewTimeScroll = 120.0f;
    g_WaveviewFreqScroll = 30;
    Str_CopyPadded(g_TLProjectName, u"Tune", kFolderPathUnits);
    Str_CopyPadded(g_TLProjectPath, u"/music/Tune.qtl", kFolderPathUnits);
  }

  // True only when both working files are there.
  static bool TrackFilesExist(uint32_t track) {
    return File_Exists(TrackFile(track, u"fw").c_str()) && File_Exists(TrackFile(track, u"ssk").c_str());
  }

  static void ExpectPointerStateReset() {
    EXPECT_EQ(g_WaveviewPointerNote, -1);
    EXPECT_EQ(g_WaveviewSecondNote, -1);
    EXPECT_EQ(g_WaveviewDragInProgress, 0);
    EXPECT_EQ(TimeRangeMode, 0);
    EXPECT_EQ(g_TLCurrentTrack, 0);
  }
};

TEST_F(SongClearTest, OneTrackLeavesTheOtherTracksButResetsThePointerState) {
  MakeSong();
  // The last argument picks the track, and -1 stands for all of them. The first two are the keep
  // flags for the working files and the edit state.
  ClearSong(false, false, 0, 1);
  // The release deletes the current track's wave; track 2 is current, so it must keep it.
  EXPECT_EQ(g_release, (Release{false, true, false}));

  // Clearing one track empties its record but does not take it out of the table, so the tracks
  // after it keep their numbers.
  EXPECT_EQ(g_TLTrackCount, 3u);
  EXPECT_EQ(g_TLTracks[1].lists[0].count, 0u);
  EXPECT_EQ(g_TLTracks[1].frameCount, 0u);
  EXPECT_FALSE(File_Exists(TrackFile(1, u"fw").c_str()));
  EXPECT_FALSE(File_Exists(TrackFile(1, u"ssk").c_str()));
  for (uint32_t other : {0u, 2u}) {
    ASSERT_EQ(g_TLTracks[other].lists[0].count, 2u) << other;
    EXPECT_EQ(NoteAt(other, 1).exportScratch, 10 * other + 1) << other;
    EXPECT_EQ(g_TLTracks[other].frameCount, 400u) << other;
    EXPECT_TRUE(TrackFilesExist(other)) << other;
  }
  // The shared files belong to the whole song and outlive the clearing of a single track.
  EXPECT_TRUE(File_Exists(SharedPath(u"TL.wav").c_str()));
  ExpectPointerStateReset();
}

TEST_F(SongClearTest, AllTracksEmptyTheSongAndItsFiles) {
  MakeSong();
  ClearSong(false, false, 0, -1);
  // With every track going, the release may delete the wave too, so keepWorkingFiles is false
  // here, unlike in the one-track case.
  EXPECT_EQ(g_release, (Release{true, false, false}));

  EXPECT_EQ(g_TLTrackCount, 0u);
  // The count is 0 by now, but the records stay readable in the table; the old slots must be
  // cleared as well, not just hidden by the count.
  for (uint32_t track = 0; track < 3; ++track) {
    EXPECT_FALSE(TrackFilesExist(track)) << track;
    EXPECT_EQ(g_TLTracks[track].frameCount, 0u) << track;
    EXPECT_EQ(g_TLTracks[track].partialFrameCount, 0) << track;
  }
  EXPECT_FALSE(File_Exists(SharedPath(u"TL.wav").c_str()));
  EXPECT_FALSE(File_Exists(SharedPath(u"TEMP.fw").c_str()));
  EXPECT_EQ(g_TLProjectName[0], 0);
  EXPECT_EQ(g_TLProjectPath[0], 0);
  EXPECT_EQ(g_WaveviewTimeScroll, 0.0f);
  ExpectPointerStateReset();
}

TEST_F(SongClearTest, TheKeepFlagsKeepFilesAndEditState) {
  struct Case {
    bool keepWorkingFiles, keepEditState;
    bool filesKept, editStateKept;
  };
  // Keeping the edit state implies keeping the files: the third row passes false for the files and
  // still finds them afterwards.
  const Case cases[] = {
      {false, false, false, false},
      {true, false, true, false},
      {false, true, true, true},
      {true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "keep files " << c.keepWorkingFiles << ", keep edit state "
                                    << c.keepEditState);
    // MakeSong needs an empty table, so each row starts from a fresh engine. The folder paths are
    // then set up again, as the fixture does.
    melo_test::ResetEngine();
    File_InitFolderPaths();
    MakeSong();
    ClearSong(c.keepWorkingFiles, c.keepEditState, 0, -1);
    EXPECT_EQ(g_TLTrackCount, 0u);
    EXPECT_EQ(TrackFilesExist(0), c.filesKept);
    EXPECT_EQ(File_Exists(SharedPath(u"TL.wav").c_str()), c.filesKept);
    EXPECT_EQ(std::u16string(g_TLProjectName) == u"Tune", c.editStateKept);
    EXPECT_EQ(g_WaveviewTimeScroll == 120.0f, c.editStateKept);
    // The pointer state is reset even where the edit state stays: in the last two rows the name
    // and the scroll survive, yet the pointer notes become -1.
    ExpectPointerStateReset();
  }
}

TEST_F(SongClearTest, ARefusedQuestionKeepsTheSong) {
  struct Case {
    const char* what;
    HWND waveWindow, scoreWindow;
    bool askAboutScore, waveMayGo, scoreMayGo;
    bool cleared;
    int waveQuestions, scoreQuestions;
  };
  // The wave is asked about first, and its refusal ends the matter: the first row counts 1 and 0.
  // With the window values 3 and 1 neither hook is called, so the two refusals in that row have no
  // effect and the song is cleared.
  const Case cases[] = {
      {"the wave window keeps its audio", 11, 12, true, false, true, false, 1, 0},
      {"the score is kept", 11, 12, true, true, false, false, 1, 1},
      {"the score is not asked about", 11, 12, false, true, false, true, 1, 0},
      {"no windows, nothing to ask", 3, 1, true, false, false, true, 0, 0},
      {"both may go", 11, 12, true, true, true, true, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    melo_test::ResetEngine();
    File_InitFolderPaths();
    g_Hooks.confirmDiscardUnsavedWave = AskWave;
    g_Hooks.discardScore = AskScore;
    g_waveQuestions = g_scoreQuestions = 0;
    g_waveMayGo = c.waveMayGo;
    g_scoreMayGo = c.scoreMayGo;
    MakeSong();
    g_WaveWindow = c.waveWindow;
    g_OutputWindow = c.scoreWindow;
    g_Drag.dragging = true;  // the waveview's drag of MakeSong under the pointer

    // The result tells whether the song was cleared. The second argument is the wish to keep the
    // working files, false here, so a cleared song loses them.
    EXPECT_EQ(StartNewSong(c.askAboutScore, false), c.cleared);
    EXPECT_EQ(g_WaveviewDragInProgress, 0);  // cancelled before any question
    EXPECT_FALSE(Mouse_Dragging());
    EXPECT_EQ(g_TLTrackCount, c.cleared ? 0u : 3u);
    EXPECT_EQ(TrackFilesExist(0), !c.cleared);
    // After a refusal the current track is still 2, as MakeSong left it; only the drag has been
    // given up.
    EXPECT_EQ(g_TLCurrentTrack, c.cleared ? 0 : 2);
    EXPECT_EQ(g_waveQuestions, c.waveQuestions);
    EXPECT_EQ(g_scoreQuestions, c.scoreQuestions);
  }
}

TEST_F(SongClearTest, FromABackgroundTaskTheNewSongNeverAsksAndAlwaysClears) {
  MakeSong();
  g_WaveWindow = 11;
  g_OutputWindow = 12;
  // Both hooks would refuse, so a cleared song shows that their answers played no part.
  g_waveMayGo = g_scoreMayGo = false;
  bool started = false;
  std::thread task([&] { started = StartNewSong(true, true); });
  // The join comes before `started` is read; without it the two threads would race on that
  // variable.
  task.join();

  EXPECT_TRUE(started);
  EXPECT_EQ(g_TLTrackCount, 0u);
  EXPECT_TRUE(TrackFilesExist(0));  // the working files were to be kept
  EXPECT_EQ(g_waveQuestions, 0);
  EXPECT_EQ(g_scoreQuestions, 0);
}

}  // namespace
}  // namespace song_test
