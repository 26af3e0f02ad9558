// The rhythm transcription's entries of the engine's group of the table of upward calls
// (platform/hooks.h), filled in while the program's static objects are constructed.
#include "platform/hooks.h"
#include "rhythm/rhythm_transcription.h"
#include "rhythm/score_builder.h"

namespace {

void Rhythm_InstallNotePasses() {
  Hooks_InstallRhythmNotePasses(GroupChordNotes, TrimLegatoOverlaps, TLResetScoreBuilder,
                                RecalcRhythmForSpan);
}

[[maybe_unused]] const bool g_rhythmNotePassesInstalled = [] {
  Rhythm_InstallNotePasses();
  return true;
}();

}  // namespace
