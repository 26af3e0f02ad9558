// The scorebuild subsystem's process-wide records, declared together (each defined in the file named in
// its section, its type in that file's header), and its one reset for tests.
#pragma once

#include <cstdint>

struct PageLayout;        // score/pages/score_pages.h
struct ScoreBuildDriver;  // score_build_state.h

// ---- Notation assembly (notation_assembly.cpp): the layout of the page being created
extern PageLayout g_WorkPageLayout;

// ---- Score creation (score_build_state.cpp)
extern ScoreBuildDriver g_ScoreBuildDriver;

// Set while the create-score driver runs.
extern uint8_t g_ScoreFromTracks;

// ---- Staff geometry (staff_geometry.cpp)
extern int32_t g_StaffUnit;

// Puts every mutable global of the scorebuild subsystem back to its start (score creation's driver settings
// and bar limit report, the assembly's clef memory, the staff unit and the voice activity flags), by the
// subsystem's per-file resets (scorebuild_reset.cpp, kept apart so that the topic headers it includes
// never reach back to this header). Main thread, nothing of the subsystem running.
void ResetScorebuildGlobals();
