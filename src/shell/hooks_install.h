// The shell's entries of the one table of upward calls (`g_Hooks`, platform/hooks.h).
#pragma once

// Fills every entry of `g_Hooks` with the shell's function for it (the application's start-up
// runs it first). Main task.
void Shell_InstallHooks();
// Only the drop model's entries (part of the above): dropped files go to the open-file queue.
void Shell_InstallDropHooks();
