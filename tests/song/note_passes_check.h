// The check that the note passes of the layers above the track store are in place in the table of
// upward calls, shared by the application's and the worker's song suites (each links its own build
// of the analysis).
#pragma once

#include <gtest/gtest.h>

#include "analysis/analysis_globals.h"
#include "analysis/notes/note_measures.h"
#include "analysis/notes/note_phases.h"
#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "rhythm/rhythm_globals.h"
#include "rhythm/rhythm_transcription.h"
#include "rhythm/score_builder.h"

namespace song_test {

// Every entry names its layer's pass after the resets the tests run, even once a test put the
// whole table back to its start values: a program that links the engine never runs the do-nothing
// entries.
inline void ExpectEveryNotePassInPlace() {
  Hooks_Install(Hooks_Defaults());
  Platform_ResetGlobals();
  ResetRhythmGlobals();
  TLResetAnalysisGlobals();
  const struct {
    const char* entry;
    bool installed;
  } kEntries[] = {
      {"getAnalysisLevel", g_Hooks.getAnalysisLevel == &TLGetAnalysisLevel},
      {"alignNotePhases", g_Hooks.alignNotePhases == &TLAlignNotePhases},
      {"alignFlaggedNotePhases", g_Hooks.alignFlaggedNotePhases == &TLAlignFlaggedNotePhases},
      {"groupChordNotes", g_Hooks.groupChordNotes == &GroupChordNotes},
      {"trimLegatoOverlaps", g_Hooks.trimLegatoOverlaps == &TrimLegatoOverlaps},
      {"resetScoreBuilder", g_Hooks.resetScoreBuilder == &TLResetScoreBuilder},
      {"recalcRhythmForSpan", g_Hooks.recalcRhythmForSpan == &RecalcRhythmForSpan},
  };
  for (const auto& e : kEntries) EXPECT_TRUE(e.installed) << e.entry;
}

}  // namespace song_test
