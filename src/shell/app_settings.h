// The rip options dialog, which the engine asks through `g_EngineHooks.ripOptionsDeclined`
// (installed by `Shell_InstallEngineHooks`). The settings the engine reads are in
// song/app_settings.h.
//
// The shell is not built yet: src/shell/shell_stand_ins.cpp defines this until it is.
#pragma once

#include <cstdint>

// Shows the rip options dialog; non-zero when the user cancelled it.
int32_t RipOptionsDeclined();
