// Small services of the desktop: starting a helper program without a shell, and the alert
// sound.
#pragma once

#include <string>
#include <vector>

namespace host {

// Starts argv[0] (searched on PATH) with exactly these arguments and this process's environment,
// in its own session, through posix_spawn: never through a shell, so no argument is ever split
// or interpreted. Does not wait for the program; a reaper thread collects its exit so it never
// lingers as a zombie. False when argv is empty or the program could not be started.
bool SpawnDetached(const std::vector<std::string>& argv);

// The alert sound: the default display's beep when a window system display is open, else the
// terminal bell when standard error is a terminal; otherwise silent.
void Beep();

}  // namespace host
