// The table of the note passes of the layers above the track store; every entry does nothing
// until its layer fills it in.
#include "song/note_passes.h"

#include "song/song_globals.h"

namespace {

float NoLevel(TLNoteAnalysis*, int32_t, int32_t, const uint8_t*) { return 0.0f; }
void NoAlignment(TLNoteAnalysis*, int32_t, uint8_t, double) {}
void NoTrackPass(int32_t) {}
int32_t NoGrouping(int32_t, uint32_t, uint8_t, uint8_t) { return 0; }
void NoReset() {}
int32_t NoRecalc(uint32_t, float, float) { return 0; }

}  // namespace

// Constant-initialized, so that it holds the do-nothing entries before any layer's static object
// fills in its own.
constinit TLNotePasses g_TLNotePasses = {NoLevel,     NoAlignment, NoTrackPass, NoGrouping,
                                         NoTrackPass, NoReset,     NoRecalc};

void TLInstallAnalysisNotePasses(decltype(TLNotePasses::getAnalysisLevel) getAnalysisLevel,
                                 decltype(TLNotePasses::alignNotePhases) alignNotePhases,
                                 decltype(TLNotePasses::alignFlaggedNotePhases) alignFlaggedNotePhases) {
  g_TLNotePasses.getAnalysisLevel = getAnalysisLevel;
  g_TLNotePasses.alignNotePhases = alignNotePhases;
  g_TLNotePasses.alignFlaggedNotePhases = alignFlaggedNotePhases;
}

void TLInstallRhythmNotePasses(decltype(TLNotePasses::groupChordNotes) groupChordNotes,
                               decltype(TLNotePasses::trimLegatoOverlaps) trimLegatoOverlaps,
                               decltype(TLNotePasses::resetScoreBuilder) resetScoreBuilder,
                               decltype(TLNotePasses::recalcRhythmForSpan) recalcRhythmForSpan) {
  g_TLNotePasses.groupChordNotes = groupChordNotes;
  g_TLNotePasses.trimLegatoOverlaps = trimLegatoOverlaps;
  g_TLNotePasses.resetScoreBuilder = resetScoreBuilder;
  g_TLNotePasses.recalcRhythmForSpan = recalcRhythmForSpan;
}
