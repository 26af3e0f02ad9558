// The rhythm transcription's entries of the track store's note passes (song/note_passes.h),
// filled in while the program's static objects are constructed.
#include "rhythm/rhythm_transcription.h"
#include "rhythm/score_builder.h"
#include "song/note_passes.h"
#include "song/song_globals.h"

namespace {

void Rhythm_InstallNotePasses() {
  g_TLNotePasses.groupChordNotes = GroupChordNotes;
  g_TLNotePasses.trimLegatoOverlaps = TrimLegatoOverlaps;
  g_TLNotePasses.resetScoreBuilder = TLResetScoreBuilder;
  g_TLNotePasses.recalcRhythmForSpan = RecalcRhythmForSpan;
}

[[maybe_unused]] const bool g_rhythmNotePassesInstalled = [] {
  Rhythm_InstallNotePasses();
  return true;
}();

}  // namespace
