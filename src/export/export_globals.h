// The export subsystem's process-wide records, declared together, and its one reset for tests.
#pragma once

// Puts every mutable global of the export subsystem back to its start (the staff abbreviation cache), by the
// subsystem's per-file resets (export_reset.cpp, kept apart so that the topic headers it includes
// never reach back to this header). Main thread, nothing of the subsystem running.
void ResetExportGlobals();
