// The scorebuild subsystem's process-wide records, declared together, and its one reset for tests.
#pragma once

// Puts every mutable global of the scorebuild subsystem back to its start (score creation's driver settings
// and bar limit report, the assembly's clef memory, the staff unit and the voice activity flags), by the
// subsystem's per-file resets (scorebuild_reset.cpp, kept apart so that the topic headers it includes
// never reach back to this header). Main thread, nothing of the subsystem running.
void ResetScorebuildGlobals();
