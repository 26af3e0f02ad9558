// Process-wide records of the platform layer: their declarations (platform_records.h) with the
// topic headers that define their types, and `Platform_ResetGlobals`, which puts every record there
// (and the key map, the message tables and the null-event table, and the window layer: windows,
// slots, extents, hooks, drag state, cursors) back to its start-up state, so that each test starts
// from a known state.
#pragma once

#include <cstdint>

#include "platform/folders.h"
#include "platform/platform_records.h"
#include "platform/preferences.h"
#include "platform/system_services.h"

// Puts every record of platform_records.h, the key map, the message tables and the null-event table
// back to their start-up state. Main thread, with no background task running.
void Platform_ResetGlobals();
