// The track editor's entries of the track store's table of editor operations
// (song/track_editing.h), filled in while the program's static objects are constructed.
#include "editing/edit_frame.h"
#include "editing/rhythm_after_edits.h"
#include "editing/time_range_edits.h"
#include "editing/track_insertion.h"
#include "editing/track_operations.h"
#include "editing/waveview_modes.h"
#include "song/track_editing.h"

namespace {

[[maybe_unused]] const bool g_trackEditorInstalled = [] {
  TLSetTrackEditor(TLTrackEditor{
      .insertNewTrack = TLInsertNewTrack,
      .selectCurrentTrack = SelectCurrentTrack,
      .setNoteMode = SetNoteMode,
      .moveSelectedNotesToTrack = TLMoveSelectedNotesToGivenTrack,
      .insertTrackTime = TLInsertTrackTime,
      .recalculateRhythmFromBar = RecalculateRhythmFromBar,
  });
  return true;
}();

}  // namespace
