// The busy pointer and progress bar calls (busy_progress.h): accepted, and nothing shown.
#include "shell/busy_progress.h"

void Busy_Begin() {}
void Busy_End() {}
int32_t Progress_Begin(const TCHAR*) { return 0; }
void Progress_Set(int32_t) {}
void Progress_End() {}
