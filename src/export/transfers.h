// Handing files to other programs: opening a file or folder with the desktop's default
// application.
//
// Not written yet: src/export/export_stand_ins.cpp defines this until it is.
#pragma once

#include "platform/tchar.h"

// Opens `path` (a file, or a folder in the file manager) with its default application.
void OpenFileInDefaultApp(const TCHAR* path);
