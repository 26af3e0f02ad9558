// The rip options dialog, which the engine asks through `g_Hooks.ripOptionsDeclined`
// (installed by `Shell_InstallHooks`). The settings the engine reads are in
// song/app_settings.h.
//
// Main task only.
#pragma once

#include <cstdint>

// Shows the rip options dialog; non-zero when the user cancelled it (or it was open already).
int32_t RipOptionsDeclined();

// For tests: queues the answer to the next rip options dialog (OK when `accepted`, else Cancel)
// and installs `RipOptionsDeclined` as the engine's `g_Hooks.ripOptionsDeclined`, so that
// the engine's asking reaches the dialog without the rest of the shell's start-up.
void TLSetRipOptionsAnswerForTests(bool accepted);
