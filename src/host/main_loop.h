// The program's one main loop (the GLib default main context) and the main queue.
//
// Work posted from any thread runs on the main task, in the order it was posted, at the next
// iteration of the main context. Timers added here run on the main task too and read the host
// clock (host/clock.h), so tests drive them with a manual clock and `MainLoop_PumpPending`.
// The main context is iterated only by the main task (the thread that recorded itself with
// `Task_RecordMainTask`).
#pragma once

#include <cstdint>
#include <functional>

namespace host {

// Runs `work` on the main task at the next iteration of the main context. Safe from any thread,
// the main task included (then the work still waits for the next iteration).
void MainLoop_Post(std::function<void()> work);

// Runs `work` on the main task and returns when it has finished: at once when called on the main
// task, otherwise posted, with the caller blocked until the main loop has run it.
void MainLoop_PostAndWait(const std::function<void()>& work);

// Runs the main loop until `MainLoop_Quit`. Main task only.
void MainLoop_Run();

// Makes `MainLoop_Run` return. Safe from any thread.
void MainLoop_Quit();
// Whether `MainLoop_Quit` was called since the last reset (the program is to end: a scripted run
// stops there too). Any thread.
bool MainLoop_QuitRequested();
// Forgets a quit request. For tests.
void MainLoop_ResetQuitRequest();

// Runs `handler` on the main task, at the next iteration of the main context, each time the
// process receives SIGTERM (the desktop ending the program at log-out or shut-down), instead of
// the signal's default end. Main task only; a later call replaces the handler, null takes it away
// (SIGTERM ends the process again).
void MainLoop_OnTerminateSignal(std::function<void()> handler);

// Makes `MainLoop_Run` return once nothing else is ready to run (timers that are not yet due do
// not count).
void MainLoop_QuitWhenIdle();

// Runs everything of the main context that is ready now, without blocking: posted work, timers
// due on the host clock, and whatever they post in turn. Returns how many iterations dispatched
// something. Main task only; for tests and for modal waits.
int MainLoop_PumpPending();

// Pumps the main context until `done()` answers true or `timeoutMs` of real time pass; answers
// the last `done()`. Main task only; for tests that wait for work coming from other threads.
bool MainLoop_PumpUntil(const std::function<bool()>& done, int timeoutMs);

// A repeating timer of the main loop, reading the host clock. Opaque.
struct LoopTimer;

// Adds a repeating timer whose first firing comes `intervalMs` (at least 1) after now and then
// every `intervalMs`; firings missed while the loop was busy are dropped, as a run-loop timer
// does. `callback` runs on the main task with the timer. The timer lives until
// `MainLoop_RemoveTimer`, which may be called from inside its own callback.
LoopTimer* MainLoop_AddTimer(std::uint32_t intervalMs, std::function<void(LoopTimer*)> callback);

// Stops and frees the timer. Main task only. Null is allowed.
void MainLoop_RemoveTimer(LoopTimer* timer);

// Host-clock microseconds at which the timer fires next.
std::int64_t MainLoop_TimerDueMicros(const LoopTimer* timer);

}  // namespace host
