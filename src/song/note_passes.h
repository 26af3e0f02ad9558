// The passes over a track's notes that the track store's own operations start but that belong to
// the layers above it: the pitch analysis' level measure and phase alignment, and the rhythm
// transcription's chord grouping, legato trimming, score-builder reset and re-transcription of a
// span. The track store may not include those layers' headers, so it calls them through this
// table.
//
// Each of those layers fills in its own entries (analysis/notes/analysis_note_passes.cpp,
// rhythm/rhythm_note_passes.cpp) while the program's static objects are constructed, before main():
// the passes are the engine's own work, which every program that links the engine (the
// application, the worker, the tools, the benchmarks and the tests) runs the same way, so no
// program's start-up is left to install them and no test reset takes them away. Until then every
// entry does nothing (and returns 0). Written before main() only; read from the main task and the
// tasks the engine runs.
#pragma once

#include <cstdint>

struct TLNoteAnalysis;

struct TLNotePasses {
  // The pitch analysis (analysis/notes/note_measures.h, note_phases.h).
  // `TLGetAnalysisLevel`: the onset level of frames [first, last] of the analysis.
  float (*getAnalysisLevel)(TLNoteAnalysis* analysis, int32_t firstFrame, int32_t lastFrame,
                            const uint8_t* harmonicMask);
  // `TLAlignNotePhases`: the analysis' phases re-derived from a common start.
  void (*alignNotePhases)(TLNoteAnalysis* analysis, int32_t track, uint8_t measure, double framePeriod);
  // `TLAlignFlaggedNotePhases`: the same for every note of the track that carries the re-align flag.
  void (*alignFlaggedNotePhases)(int32_t track);

  // The rhythm transcription (rhythm/rhythm_transcription.h, score_builder.h).
  // `GroupChordNotes`: the chord links of the track's notes from note `first` on; 1 when grouping
  // restarted at note 0.
  int32_t (*groupChordNotes)(int32_t track, uint32_t first, uint8_t busyAllowed, uint8_t refresh);
  // `TrimLegatoOverlaps`: notes shortened where they overlap the next melody note.
  void (*trimLegatoOverlaps)(int32_t track);
  // `TLResetScoreBuilder`: the score builder emptied.
  void (*resetScoreBuilder)();
  // `RecalcRhythmForSpan`: the current track re-transcribed after an edit of [start, end] seconds.
  int32_t (*recalcRhythmForSpan)(uint32_t flags, float startSeconds, float endSeconds);
};

// Each layer's entries filled in (from its static object; see above).
void TLInstallAnalysisNotePasses(decltype(TLNotePasses::getAnalysisLevel) getAnalysisLevel,
                                 decltype(TLNotePasses::alignNotePhases) alignNotePhases,
                                 decltype(TLNotePasses::alignFlaggedNotePhases) alignFlaggedNotePhases);
void TLInstallRhythmNotePasses(decltype(TLNotePasses::groupChordNotes) groupChordNotes,
                               decltype(TLNotePasses::trimLegatoOverlaps) trimLegatoOverlaps,
                               decltype(TLNotePasses::resetScoreBuilder) resetScoreBuilder,
                               decltype(TLNotePasses::recalcRhythmForSpan) recalcRhythmForSpan);
