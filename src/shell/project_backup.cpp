// The project's backup "BackupScore.qtl": the automatic save while the program runs, its recovery
// after a crash and its deletion at a normal end.
#include <algorithm>
#include <cstdint>

#include "audio/playback.h"
#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/messages/messages.h"
#include "platform/tasks/tasks.h"
#include "platform/text/text.h"
#include "shell/document.h"
#include "shell/shell_globals.h"
#include "shell/shutdown.h"
#include "song/app_settings.h"
#include "song/project_file.h"
#include "song/song_globals.h"
#include "song/time_base.h"

int32_t g_ProjectBackupTime = 0;

namespace {

constexpr int32_t kCentisecondsPerMinute = 6000;

// Tracks are played: the notes or the wave, a paused playback included.
bool TracksPlaying() { return TLPlaybackNoteIndexExists() || TLIsPlaying(true); }

}  // namespace

void AutoSaveProject(int32_t forced) {
  if (forced == 0) {
    const int32_t periodCs = std::max(1, g_TLPreferences.autoSavePeriodMinutes) * kCentisecondsPerMinute;
    // Unsigned difference: the centisecond clock may wrap between two backups.
    const uint32_t elapsedCs =
        static_cast<uint32_t>(Time_Centiseconds()) - static_cast<uint32_t>(g_ProjectBackupTime);
    if (elapsedCs < static_cast<uint32_t>(periodCs)) return;
    if (TracksPlaying() || TLIsInputBusy() || g_WaveviewDragInProgress != 0) return;
  }
  if (g_TLCurrentTrack < 0 || TLGetFrameCount(g_TLCurrentTrack) == 0) return;
  if (forced != 0 && File_GetFreeSpace(nullptr) <= kFileLowSpaceBytes) Msg_Report(0, "ER_discspcr");
  TCHAR path[kFolderPathUnits];
  File_BackupScorePath(path);
  // Quiet: the user did not ask for it, and a failure keeps the previous backup whole.
  TLSaveProject(path, true, true, false, -1);
  g_ProjectBackupTime = Time_Centiseconds();
}

void ResetProjectAutoSave() { g_ProjectBackupTime = 0; }

void RecoverProjectBackup() {
  TCHAR path[kFolderPathUnits];
  File_BackupScorePath(path);
  if (!File_Exists(path)) return;
  if (TLOpenProject(path, true, true, false, -1) < 0) return;
  Str_CopyPadded(g_TLProjectName, u"Backup", kFolderPathUnits);
  SetProjectModified(0, g_TLCurrentTrack);
}

void DeleteProjectBackup() {
  TCHAR path[kFolderPathUnits];
  File_BackupScorePath(path);
  if (File_Exists(path)) File_Delete(path);
}
