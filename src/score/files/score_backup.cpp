// Writing the periodic score backup, recovering it after an unclean stop, and deleting it.
#include "score/files/score_backup.h"

#include <algorithm>
#include <cstdarg>

#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/hooks.h"
#include "platform/messages/messages.h"
#include "platform/platform_globals.h"
#include "platform/tasks/tasks.h"
#include "platform/text/wide_format.h"
#include "score/files/score_file.h"
#include "score/pages/score_pages.h"
#include "score/score_document.h"
#include "score/score_globals.h"

// Keeps a copy of the whole score in one backup file and offers it again after an unclean stop.
// Saving checks the period and whether the user is busy, writes pending page data, then the score
// file, and notes the time. At start-up the crash marker and the file together lead to a question,
// whose answer either reads the backup in or deletes it. Saving, recovery and deletion get the
// path from the same call, so they work on the same file.
int32_t g_ScoreAutosaveMinutes = 5;
// In centiseconds, on the clock of Time_Centiseconds.
int32_t g_ScoreLastBackupTime = 0;
bool g_ScoreDragInProgress = false;
uint8_t g_ScoreBackupPending = 1;

bool AutoSaveScore(bool force, bool skipPageData) {
  if (g_ScorePageCount == 0) return false;
  const int32_t now = Time_Centiseconds();
  if (force) {
    // Low disk space is only reported; the write is still tried.
    if (File_GetFreeSpace(nullptr) <= kFileLowSpaceBytes) ReportScoreMessage("ER_discspcr");
  } else {
    // Minutes to centiseconds: 5 gives 30000. Zero or a negative setting counts as one minute, so
    // it does not turn the backup off.
    const int32_t period = std::max(1, g_ScoreAutosaveMinutes) * 6000;
    if (now - g_ScoreLastBackupTime < period) return false;
    // The score is not written under the user's hands: not while it plays (a pause counts), nor
    // while a drag or the placing of an object runs in the score window.
    if (g_Hooks.isScorePlaying(true) || g_ScoreDragInProgress || g_PlacementMode) return false;
  }
  if (g_ScoreBackupPending != 0 && !skipPageData) WritePageData(false, nullptr);
  TCHAR path[kFolderPathUnits];
  File_BackupFilePath(path);
  const bool written = WriteScoreFile(path, true, true, false);
  // Set even when the write failed, so the next unforced try waits a full period instead of
  // repeating at each call.
  g_ScoreLastBackupTime = now;
  return written;
}

bool RecoverScoreBackup() {
  TCHAR path[kFolderPathUnits];
  File_BackupFilePath(path);
  if (!File_Exists(path)) return false;
  if (!ReadScoreFile(path, false, true)) return false;
  static constexpr TCHAR kName[] = u"Backup";
  // Seven units: the six letters and the terminator. The name is set only after a successful read,
  // so a failed one leaves it alone.
  std::copy(kName, kName + 7, g_ScoreDocument.name);
  SetScoreSavedState(0);
  return true;
}

void DeleteScoreBackup() {
  TCHAR path[kFolderPathUnits];
  File_BackupFilePath(path);
  if (File_Exists(path)) File_Delete(path);
}

bool OfferScoreBackupRecovery() {
  TCHAR path[kFolderPathUnits];
  File_BackupFilePath(path);
  if (!g_FileCrashMarkerFound || !File_Exists(path)) return false;
  // If the recovery fails the backup file stays on disk, as only the other answer deletes it.
  if (AskQuestionByKey("MGS_shutdwn") == 1) return RecoverScoreBackup();
  DeleteScoreBackup();
  return false;
}

int AskQuestionByKey(const char* key, ...) {
  if (!Task_IsMainTask()) return 2;
  TCHAR format[384];
  TCHAR text[1024];
  Msg_LookupKey(key, format, 384);
  va_list args;
  va_start(args, key);
  // The text found under the key is the format, so its placeholders must match the arguments in
  // number and type; the compiler cannot check this.
  Str_VPrintf(text, 1024, format, args);
  va_end(args);
  return Msg_ReportError(text, 0) == 1 ? 1 : 2;
}

void ResetScoreBackupForTests() {
  // These repeat the initial values at the top and must be changed together with them.
  g_ScoreAutosaveMinutes = 5;
  g_ScoreLastBackupTime = 0;
  g_ScoreDragInProgress = false;
  g_ScoreBackupPending = 1;
}
