// The event loop's idle timer: installed by the start-up, every 0.05 s, with nothing to do; kept
// so that the shutdown can remove it.
//
// Global record (idle_timer.cpp): the timer, from `Shell_InstallIdleTimer` to
// `Shell_RemoveLoopTimer`. Main task only.
#pragma once

// Installs the timer (first fire after 0.05 s); does nothing when it is installed.
void Shell_InstallIdleTimer();
// True from `Shell_InstallIdleTimer` to `Shell_RemoveLoopTimer`.
bool Shell_IdleTimerInstalled();
// Removes the timer when it is installed.
void Shell_RemoveLoopTimer();
