// The timed null-event queue: handlers that run again and again while the program is idle. The
// main window's 0.2 s timer (`NullEvents_StartTimer`) dispatches to every handler on the main
// task; registration, removal and dispatch run on the main task only, without a lock.
//
// Global record (null_events.cpp): the handler table of 128 entries in registration order, its
// count, the wildcard window and icon values, the sequence counter and the window under the
// pointer. `Event_InitHandlers` empties the table; `NullEvents_ResetForTests` also stops the
// timer and restarts the sequence counter.
#pragma once

#include <cstdint>

// The only event kind that is dispatched; every registration uses it.
inline constexpr std::uint8_t kNullEventKind = 0;

// The most handlers the table holds.
inline constexpr int kMaxNullEventHandlers = 128;

// The wildcard window and icon values after `Event_InitHandlers`.
inline constexpr std::intptr_t kNullEventWildcardWindow = 99;
inline constexpr std::int32_t kNullEventWildcardIcon = 99;

// Interval of the main window's dispatching timer, in ms.
inline constexpr std::uint32_t kNullEventTimerMs = 200;

// The event block a handler receives, owned by the dispatcher for one call. The bytes after the
// reason and the window are scratch for the handler.
struct NullEventBlock {
  std::uint8_t reason;   // 0: null event
  std::intptr_t window;  // the window the pointer was last over or dragging in
  std::uint8_t scratch[256];
};

// A handler: the event block and the entry's sequence number; its answer is not used.
using NullEventHandler = bool (*)(NullEventBlock* event, std::int64_t sequence);

// Empties the table and sets both wildcards to 99. Runs once at start-up before any
// registration.
void Event_InitHandlers();

// Adds `handler` for `icon` at the end of the table, after removing an identical entry, with the
// next sequence number (1 to 65536, then 1 again). When the table is full reports "ER_maxevents"
// (with the icon and the handler) and answers false, leaving the table unchanged. `window` is not
// used: the entry stores the wildcard window.
bool Event_RegisterHandler(std::uint8_t kind, std::intptr_t window, std::int32_t icon,
                           NullEventHandler handler);

// Removes the first entry of this kind, icon and handler (whose window is the wildcard): true;
// false when none matched. Later entries move one place towards the front.
bool Event_DeregisterHandler(std::uint8_t kind, std::intptr_t window, std::int32_t icon,
                             NullEventHandler handler);

// Calls, in table order, every null-event entry whose window is `window` or the wildcard and
// whose icon is `icon` or the wildcard; the count is read again after each call, so handlers may
// register and remove handlers. True when at least one handler was called.
bool Event_DispatchNull(std::intptr_t window, std::int32_t icon);

// The views record the window the pointer is over or dragging in; it goes into every event block.
void Event_SetPointerWindow(std::intptr_t window);

// The number of entries in use.
int Event_HandlerCount();

// Starts the main window's repeating 0.2 s timer on the main loop, which dispatches with the
// wildcard window and icon; a second call does nothing. Main task only.
void NullEvents_StartTimer();

// Stops that timer.
void NullEvents_StopTimer();

void NullEvents_ResetForTests();
