// The worker's status window: "Veyra Zuriva", with the step's status text over a progress bar,
// shown when a display exists, and the question the user answers before the worker is closed.
// Closing the window is the quit request: once the user agrees, the worker loop is asked to stop
// (quit status 1) and the window's owner waits until it has (quit status 2).
//
// Main task only, except the loop view's functions, which post to the main task.
#pragma once

#include <functional>
#include <string>

#include "platform/windows/status_window.h"
#include "worker/worker_loop.h"

// The quit question: "Close Veyra Zuriva?" with its warning, "Yes" then "No".
host::ui::Alert ZurivaQuitAlert();

// Asks the quit question. "No": false, nothing changes. "Yes": asks the worker loop to stop and
// waits until it has, then true; a loop that has ended by itself (`loopEnded` answers true)
// is not waited for.
bool ZurivaAllowQuit(const std::function<bool()>& loopEnded);

// Opens the status window (after the display was opened). Closing it asks `ZurivaAllowQuit` and,
// when the user agrees, ends the main loop. False when it cannot be made.
bool ZurivaOpenStatusWindow(const std::function<bool()>& loopEnded);
void ZurivaCloseStatusWindow();

// The loop's view of the window: each progress value and text posted to the main task, which
// shows it in the window.
ZurivaLoopView ZurivaStatusWindowView();
