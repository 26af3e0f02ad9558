// Numbered repeating timers on the main loop (`MacTimer`), for engine code written against
// window timers. Callers use the ids 4660 (every 10 ms), 4661 (every 200 ms) and 4662 and 4663
// (intervals computed from tempo; each killed by its own callback).
//
// Global record (timers.cpp): the timer map from id to main-loop timer, changed only on the main
// task, and the window that owns timers. `MacTimer::ResetForTests` kills every timer.
#pragma once

#include <cstdint>

// A timer callback: the main loop's timer object and a null user value. Runs on the main task.
using MacTimerCallback = void (*)(void* timer, void* userValue);

class MacTimer {
 public:
  // Installs a repeating timer whose first firing comes `intervalMs` after the call and then
  // every `intervalMs`, stored under `id`; returns `id`. `window` must be 0 or the window that
  // owns timers (`SetTimerWindow`). Refuses id 0 and any other window with an error box and
  // returns 0. Setting an id that already has a timer replaces the map entry only: the earlier
  // timer keeps running, so callers kill a timer before setting its id again. Main task only.
  static std::uint32_t SetTimer(std::intptr_t window, std::uint32_t id, std::uint32_t intervalMs,
                                MacTimerCallback callback);

  // Removes the timer of `id` from the main loop and the map: 1; 0 when `id` has no timer.
  // `window` is not looked at. May be called from the timer's own callback. Main task only.
  static int KillTimer(std::intptr_t window, std::uint32_t id);

  // The window that owns timers (the main window, once the shell has made it); 0 for none.
  static void SetTimerWindow(std::intptr_t window);

  // Kills every timer in the map and forgets the owning window.
  static void ResetForTests();
};
