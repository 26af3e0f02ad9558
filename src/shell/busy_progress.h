// The application shell's busy pointer and progress bar.
//
// The shell is not built yet: src/shell/shell_stand_ins.cpp defines these until it is.
#pragma once

#include <cstdint>

#include "platform/tchar.h"

void Busy_Begin();
void Busy_End();
int32_t Progress_Begin(const TCHAR* title);
void Progress_Set(int32_t percent);
void Progress_End();
