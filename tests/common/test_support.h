// Helpers shared by every test executable.
#pragma once

#include <filesystem>

namespace melo_test {

// The temporary folder that HOME and the XDG folders point into for this test process.
const std::filesystem::path& TestHome();

// Writes the preferences of the test home as a user's after the first start: the first start's
// warning about a machine of fewer than 4 cores (the processors this run may use) is taken as
// shown, so that a start-up shows the same messages on any machine. Tests that save the settings
// overwrite it: a test that starts the application calls this first. Every process starts so.
void MarkFirstStartDone();

// Records the main task, brings up the headless host and sets the folder roots (inside the
// process's temporary HOME), as the programs do at start-up.
// Runs once per test process, before the first test (tests/common/engine_start.cpp).
void StartEngineForTests();

// Puts the whole engine back to its start: every subsystem's globals reset in layer order
// (platform first, shell last), then what StartEngineForTests did again. Each suite gets the
// version for the subsystems its program links (tests/common/reset/).
void ResetEngine();

// Runs what an earlier test posted to the main queue and left unpumped, so that it lands before a
// reset rather than in the next test of the same process. ResetEngine starts with it.
void FinishPostedWork();

}  // namespace melo_test
