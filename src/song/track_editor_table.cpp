// The table of the track editor's operations that the song and the audio start; every entry does
// nothing until the editor fills it in.
#include "song/track_editing.h"

namespace {

bool NoInsertion(uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t) { return false; }
bool NoSelection(int32_t, int32_t) { return false; }
void NoModeChange(int32_t, int32_t) {}
void NoMove(int32_t, bool) {}
bool NoTimeInsertion(int32_t, double, double) { return false; }
void NoRecalculation(int32_t, int32_t) {}

}  // namespace

// Constant-initialized, so that it holds the do-nothing entries before the editor's static object
// fills in its own.
constinit TLTrackEditor g_TLTrackEditor = {
    .insertNewTrack = NoInsertion,
    .selectCurrentTrack = NoSelection,
    .setNoteMode = NoModeChange,
    .moveSelectedNotesToTrack = NoMove,
    .insertTrackTime = NoTimeInsertion,
    .recalculateRhythmFromBar = NoRecalculation,
};

void TLSetTrackEditor(const TLTrackEditor& editor) { g_TLTrackEditor = editor; }
