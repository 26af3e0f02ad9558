// The pitch analysis' entries of the track store's note passes (song/note_passes.h), filled in
// while the program's static objects are constructed.
#include "analysis/notes/note_measures.h"
#include "analysis/notes/note_phases.h"
#include "song/note_passes.h"

namespace {

void Analysis_InstallNotePasses() {
  TLInstallAnalysisNotePasses(TLGetAnalysisLevel, TLAlignNotePhases, TLAlignFlaggedNotePhases);
}

[[maybe_unused]] const bool g_analysisNotePassesInstalled = [] {
  Analysis_InstallNotePasses();
  return true;
}();

}  // namespace
