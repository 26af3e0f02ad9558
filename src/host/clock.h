// The engine's monotonic clock. By default it is the system's monotonic time since boot; tests
// install a manual clock that stands still until they advance it. The clocks of the engine
// (`Time_Centiseconds`, `Time_Milliseconds`), the timers and the timed null-event queue read
// this clock. Waits for locks and semaphores and `Task_Sleep` always use real time.
#pragma once

#include <cstdint>

namespace host {

// Microseconds since the system started (real clock) or the manual clock's current value.
// Safe from any thread.
std::int64_t Clock_NowMicros();

// Replaces the real clock with a manual clock reading `startMicros` (>= 0) until advanced.
void Clock_InstallManual(std::int64_t startMicros);

// Moves the manual clock forward by `micros` (>= 0; negative values are ignored). No effect on
// the real clock. Timers that became due fire at the next pump of the main context.
void Clock_Advance(std::int64_t micros);

// Goes back to the real clock.
void Clock_UseReal();

// True while a manual clock is installed.
bool Clock_IsManual();

}  // namespace host
