// The hooks the windows' owners install.
#include "platform/window_hooks.h"

#include "platform/platform_globals.h"

WindowHooks g_WindowHooks;

void WindowHooks_ResetForTests() { g_WindowHooks = WindowHooks(); }
