// The rhythm transcription's entries of the track store's note passes (song/note_passes.h),
// filled in while the program's static objects are constructed.
#include "rhythm/rhythm_transcription.h"
#include "rhythm/score_builder.h"
#include "song/note_passes.h"

namespace {

void Rhythm_InstallNotePasses() {
  TLInstallRhythmNotePasses(GroupChordNotes, TrimLegatoOverlaps, TLResetScoreBuilder, RecalcRhythmForSpan);
}

[[maybe_unused]] const bool g_rhythmNotePassesInstalled = [] {
  Rhythm_InstallNotePasses();
  return true;
}();

}  // namespace
