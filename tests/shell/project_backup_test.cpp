// The project's backup: when the automatic backup is written, a failed backup write keeping the
// older backup, and the recovery and deletion of the backup.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/audio_globals.h"
#include "audio/midi_note_tracker.h"
#include "shell/backup_fixture.h"
#include "shell/document.h"
#include "shell/shell_globals.h"
#include "shell/shutdown.h"
#include "song/app_settings.h"
#include "song/project_file.h"

namespace shell_test {
namespace {

using audio_test::AlertTexts;
using audio_test::ReadFile;

// Adds nothing to BackupTest; it only gives these tests a suite name of their own.
class ProjectBackupTest : public BackupTest {};

// One row of the table: the state set up before AutoSaveProject, and in saved the one expected
// outcome, which decides both whether the file exists and whether the backup time moves.
struct AutoSaveCase {
  const char* name;
  int32_t forced;
  int32_t periodMinutes;
  int32_t elapsedCs;  // since the last backup
  bool playing;
  bool inputBusy;
  bool dragging;
  uint32_t frames;
  bool saved;
};

TEST_F(ProjectBackupTest, TheBackupIsWrittenOnlyWhenDueAndWorthIt) {
  // The due check includes the boundary: with a period of 5, 30000 centiseconds are enough and
  // 29999 are not. The unforced rows for playing, busy input, dragging and no frames use a period
  // of 1 with 6000 elapsed, exactly due, so only the named condition can hold the backup back.
  const std::vector<AutoSaveCase> cases = {
      {"period not yet over", 0, 5, 5 * 6000 - 1, false, false, false, 40, false},
      {"period over", 0, 5, 5 * 6000, false, false, false, 40, true},
      {"a period of 0 counts as one minute", 0, 0, 6000, false, false, false, 40, true},
      {"within that minute", 0, 0, 5999, false, false, false, 40, false},
      {"tracks playing", 0, 1, 6000, true, false, false, 40, false},
      {"input busy", 0, 1, 6000, false, true, false, 40, false},
      {"a drag in the waveform view", 0, 1, 6000, false, false, true, 40, false},
      {"no analysis frames", 0, 1, 6000, false, false, false, 0, false},
      {"forced, at once and while playing", 1, 5, 0, true, false, false, 40, true},
      {"forced, no analysis frames", 1, 5, 0, false, false, false, 0, false},
  };
  for (const AutoSaveCase& c : cases) {
    // A backup left by the row before would make the file check below pass or fail for the wrong
    // reason.
    Fresh();
    OneTrackSong(c.frames);
    g_TLPreferences.autoSavePeriodMinutes = c.periodMinutes;
    g_ProjectBackupTime = kNowCs - c.elapsedCs;
    if (c.playing) {  // a key held on the MIDI input: its note is in the playback note index
      TLCreateMidiRecorder();
      TLMidiTrackerReset(g_TLMidiRecorder);
      TLMidiNoteOn(g_TLMidiRecorder, 60, 100, 0.0f);
    }
    g_TLInputSession.leadIn = c.inputBusy ? 1 : 0;
    g_WaveviewDragInProgress = c.dragging ? 9 : 0;

    AutoSaveProject(c.forced);
    EXPECT_EQ(fs::exists(BackupPath()), c.saved) << c.name;
    // A skipped backup must leave the time alone; moving it would put off the next attempt by
    // another period although nothing was written.
    EXPECT_EQ(g_ProjectBackupTime, c.saved ? kNowCs : kNowCs - c.elapsedCs) << c.name;
    EXPECT_TRUE(AlertTexts().empty()) << c.name;
    g_TLInputSession.leadIn = 0;
    TLResetMidiRecorderForTests();
  }
}

TEST_F(ProjectBackupTest, AFailedBackupWriteKeepsTheOlderBackup) {
  OneTrackSong(40);
  AutoSaveProject(1);
  const std::vector<uint8_t> older = ReadFile(BackupPath());
  ASSERT_FALSE(older.empty());

  // The song has to differ from the one in the first backup, or equal bytes below would not show
  // that the older file was kept.
  g_TLTracks[0].frameCount = 80;
  TLSetProjectWriteFailAfter(64);
  AutoSaveProject(1);
  // Lifted before the checks so that the failure covers just the second backup.
  TLSetProjectWriteFailAfter(-1);
  EXPECT_EQ(ReadFile(BackupPath()), older);
  EXPECT_FALSE(fs::exists(BackupPath().string() + ".tmp"));
  EXPECT_TRUE(AlertTexts().empty()) << "the backup is written quietly";
}

TEST_F(ProjectBackupTest, TheRecoveredBackupIsTheUnsavedProjectNamedBackup) {
  RecoverProjectBackup();  // none there: nothing happens
  EXPECT_EQ(g_TLTrackCount, 0u);
  EXPECT_TRUE(AlertTexts().empty());

  OneTrackSong(40);
  AutoSaveProject(1);
  // Without this the track still in memory could satisfy the checks below; now its 40 frames have
  // to come from the backup.
  TLResetSongForTests();
  RecoverProjectBackup();
  ASSERT_EQ(g_TLTrackCount, 1u);
  EXPECT_EQ(g_TLTracks[0].frameCount, 40u);
  EXPECT_EQ(std::u16string(g_TLProjectName), u"Backup");
  EXPECT_EQ(g_TLProjectSaved, 0) << "quitting asks about it";
  EXPECT_EQ(g_TLProjectPath[0], 0) << "a save never goes to the backup file";
  EXPECT_TRUE(AlertTexts().empty());

  DeleteProjectBackup();
  EXPECT_FALSE(fs::exists(BackupPath()));
  DeleteProjectBackup();  // a missing backup is no error
  EXPECT_TRUE(AlertTexts().empty());
}

}  // namespace
}  // namespace shell_test
