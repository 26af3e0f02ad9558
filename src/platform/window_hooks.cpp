// The hooks the windows' owners install.
#include "platform/window_hooks.h"

WindowHooks g_WindowHooks;

void WindowHooks_ResetForTests() { g_WindowHooks = WindowHooks(); }
