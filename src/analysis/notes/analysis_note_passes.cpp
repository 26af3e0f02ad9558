// The pitch analysis' entries of the engine's group of the table of upward calls (platform/hooks.h),
// filled in while the program's static objects are constructed.
#include "analysis/notes/note_measures.h"
#include "analysis/notes/note_phases.h"
#include "platform/hooks.h"

namespace {

void Analysis_InstallNotePasses() {
  Hooks_InstallAnalysisNotePasses(TLGetAnalysisLevel, TLAlignNotePhases, TLAlignFlaggedNotePhases);
}

[[maybe_unused]] const bool g_analysisNotePassesInstalled = [] {
  Analysis_InstallNotePasses();
  return true;
}();

}  // namespace
