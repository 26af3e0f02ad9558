// The document record and the operations on it that need no window.
#include "song/document_record.h"

#include <cstring>

#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "platform/text/wide_format.h"
#include "song/song_globals.h"

TCHAR g_TLProjectPath[kFolderPathUnits] = {};
TCHAR g_TLProjectName[kFolderPathUnits] = {};
TCHAR g_TLDocumentNames[kTLDocumentNameCount][kFolderPathUnits] = {};
TCHAR g_TLRecentFiles[kTLRecentFiles][kTLRecentFileUnits] = {};
uint8_t g_TLProjectSaved = 1;
uint8_t AutoSaveFlag = 0;

void AddRecentFile(const TCHAR* path) {
  if (path == nullptr || path[0] == 0) return;
  TCHAR entry[kTLRecentFileUnits] = {};
  for (int i = 0; i < kTLRecentFileUnits - 1 && path[i] != 0; ++i) entry[i] = path[i];
  // The same file named again (letter case ignored) moves to the top; a new one pushes the
  // oldest out when the list is full.
  int keep = kTLRecentFiles - 1;  // entries moving down one place
  for (int i = 0; i < kTLRecentFiles && g_TLRecentFiles[i][0] != 0; ++i) {
    if (Str_ICompare(g_TLRecentFiles[i], entry) == 0) {
      keep = i;
      break;
    }
  }
  for (int i = keep; i > 0; --i) std::memcpy(g_TLRecentFiles[i], g_TLRecentFiles[i - 1], sizeof entry);
  std::memcpy(g_TLRecentFiles[0], entry, sizeof entry);
}

void TLEmptyDocumentNames() {
  std::memset(g_TLProjectPath, 0, sizeof g_TLProjectPath);
  std::memset(g_TLProjectName, 0, sizeof g_TLProjectName);
  std::memset(g_TLDocumentNames, 0, sizeof g_TLDocumentNames);
}

void SetProjectModified(uint8_t state, int32_t track) {
  // An edit of a track other than the current one is not the document's; the live input modes
  // edit nothing the user saves.
  if (track >= 0 && track != g_TLCurrentTrack) return;
  if (state == 0 && (g_TLMidiDriverMode != 0 || PluginModeFlag != 0)) return;
  g_TLProjectSaved = state;
  g_Hooks.updateWaveviewTitle();
}

void TLResetDocumentRecordForTests() {
  TLEmptyDocumentNames();
  std::memset(g_TLRecentFiles, 0, sizeof g_TLRecentFiles);
  g_TLProjectSaved = 1;
  AutoSaveFlag = 0;
}
