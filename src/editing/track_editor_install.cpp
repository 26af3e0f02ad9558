// The track editor's entries of the engine's group of the table of upward calls (platform/hooks.h),
// filled in while the program's static objects are constructed.
#include "editing/edit_frame.h"
#include "editing/rhythm_after_edits.h"
#include "editing/time_range_edits.h"
#include "editing/track_insertion.h"
#include "editing/track_operations.h"
#include "editing/waveview_modes.h"
#include "platform/hooks.h"

namespace {

[[maybe_unused]] const bool g_trackEditorInstalled = [] {
  Hooks_InstallTrackEditor(TLInsertNewTrack, SelectCurrentTrack, SetNoteMode, TLMoveSelectedNotesToGivenTrack,
                           TLInsertTrackTime, RecalculateRhythmFromBar);
  return true;
}();

}  // namespace
