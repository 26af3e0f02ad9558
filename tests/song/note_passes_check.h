// The check that the note passes of the layers above the track store are in place, shared by the
// application's and the worker's song suites (each links its own build of the analysis).
#pragma once

#include <gtest/gtest.h>

#include "analysis/analysis_globals.h"
#include "analysis/notes/note_measures.h"
#include "analysis/notes/note_phases.h"
#include "platform/platform_globals.h"
#include "rhythm/rhythm_globals.h"
#include "rhythm/rhythm_transcription.h"
#include "rhythm/score_builder.h"
#include "song/note_passes.h"
#include "song/song_globals.h"

namespace song_test {

// Every entry names its layer's pass, before any test set it up and after the resets the tests
// run: a program that links the engine never runs the do-nothing entries.
inline void ExpectEveryNotePassInPlace() {
  Platform_ResetGlobals();
  ResetRhythmGlobals();
  TLResetAnalysisGlobals();
  const struct {
    const char* entry;
    bool installed;
  } kEntries[] = {
      {"getAnalysisLevel", g_TLNotePasses.getAnalysisLevel == &TLGetAnalysisLevel},
      {"alignNotePhases", g_TLNotePasses.alignNotePhases == &TLAlignNotePhases},
      {"alignFlaggedNotePhases", g_TLNotePasses.alignFlaggedNotePhases == &TLAlignFlaggedNotePhases},
      {"groupChordNotes", g_TLNotePasses.groupChordNotes == &GroupChordNotes},
      {"trimLegatoOverlaps", g_TLNotePasses.trimLegatoOverlaps == &TrimLegatoOverlaps},
      {"resetScoreBuilder", g_TLNotePasses.resetScoreBuilder == &TLResetScoreBuilder},
      {"recalcRhythmForSpan", g_TLNotePasses.recalcRhythmForSpan == &RecalcRhythmForSpan},
  };
  for (const auto& e : kEntries) EXPECT_TRUE(e.installed) << e.entry;
}

}  // namespace song_test
