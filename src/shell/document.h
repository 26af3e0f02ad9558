// The application shell's document: the project's path and names, the recent files, the
// saved-state flag, starting a new song and the autosave.
//
// The shell is not built yet: src/shell/shell_stand_ins.cpp defines these until it is.
#pragma once

#include <cstdint>

#include "platform/folders.h"
#include "platform/tchar.h"

inline constexpr int kTLDocumentNameCount = 11;
extern TCHAR g_TLProjectPath[kFolderPathUnits];
extern TCHAR g_TLProjectName[kFolderPathUnits];
// The eleven further default document names (the project name without extension).
extern TCHAR g_TLDocumentNames[kTLDocumentNameCount][kFolderPathUnits];
inline constexpr int kTLRecentFiles = 5;
inline constexpr int kTLRecentFileUnits = 2048;
extern TCHAR g_TLRecentFiles[kTLRecentFiles][kTLRecentFileUnits];
extern uint8_t g_TLProjectSaved;  // the project's saved-state flag
extern uint8_t AutoSaveFlag;

void AddRecentFile(const TCHAR* path);
// Clears every track; 1 (the user never cancels here).
int32_t StartNewSong(int32_t unused, uint8_t keepScore);
void ClearSong(uint8_t keepScore, uint8_t all, int32_t unused, int32_t track);
void SetProjectModified(uint8_t state, int32_t track);
void AutoSaveProject(int32_t forced);
