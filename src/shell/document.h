// The application shell's document: the song's document record (song/document_record.h: the
// project's path and names, the recent files, the saved-state flag, starting a new song) and the
// autosave, which the engine reaches through g_EngineHooks.autoSaveProject.
//
// The shell is not built yet: src/shell/shell_stand_ins.cpp defines the autosave until it is.
#pragma once

#include <cstdint>

#include "song/document_record.h"

void AutoSaveProject(int32_t forced);
