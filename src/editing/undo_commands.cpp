// Undo and redo of track edits: moving through the ring of stored steps, restoring a step's song
// (song/undo_store.h) and then the waveview state that the step keeps in memory.
#include "editing/undo_commands.h"

#include <algorithm>

#include "audio/playback.h"
#include "editing/edit_frame.h"
#include "editing/editing_globals.h"
#include "editing/waveview_modes.h"
#include "platform/hooks.h"
#include "platform/input/drag_state.h"
#include "platform/platform_globals.h"
#include "platform/system/system_services.h"
#include "rhythm/score_builder.h"
#include "song/audio_records.h"
#include "song/note_operations.h"
#include "song/note_selections.h"
#include "song/rip_list.h"
#include "song/song_globals.h"
#include "song/song_state.h"
#include "song/track_editing.h"
#include "song/track_table.h"
#include "song/undo_store.h"
#include "song/waveview_records.h"
#include "song/waveview_view_state.h"
#include "waveview/waveview_rows.h"

namespace {

// False for a negative index, and for any index while the song has no tracks.
bool CurrentTrackValid() {
  return g_TLCurrentTrack >= 0 && static_cast<uint32_t>(g_TLCurrentTrack) < g_TLTrackCount;
}

// No drag and no input run: an undo must not pull the song from under either.
bool IsWaveviewIdle() { return g_WaveviewDragInProgress == 0 && !TLIsInputBusy(); }

// Used for steps that keep no current-track state: clears what RestoreSelection and
// RestoreBarlinesAndFlags would otherwise fill, so no selection made in the replaced song lives
// on.
void EmptySelection() {
  ClearBarlineSelection();
  SetTimeSelectionShown(0);
  g_InstrumentLabelSelected = 0;
  g_TimeSignatureSelected = 0;
  g_KeySignatureSelected = 0;
  EmptyCurrentSelection();
}

void RestoreSelection(const TLUndoStep& step) {
  NoteSelection* selection = g_NoteSelectionList;
  if (selection == nullptr) return;
  SetCurrentSelectionNotes(nullptr, 0);
  // A count equal to the capacity still fits. Growth adds 1024 spare entries: 1500 notes with a
  // capacity of 1000 ask for 2524. If it fails, the selection stays emptied and the step's span is
  // not applied.
  if (step.selectedNoteCount > selection->capacity &&
      !GrowNoteSelection(selection, step.selectedNoteCount + 1024)) {
    return;
  }
  SetCurrentSelectionNotes(step.selectedNotes, step.selectedNoteCount);
  SetCurrentSelectionSpan(step.spanStart, step.spanEnd);
}

void RestoreBarlinesAndFlags(const TLUndoStep& step) {
  SetBarlineSelection(step.selectedBarlines, step.selectedBarlineCount);
  SetTimeSelectionShown(step.timeSelectionShown);
  g_InstrumentLabelSelected = step.instrumentLabelSelected;
  g_TimeSignatureSelected = step.timeSignatureSelected;
  g_KeySignatureSelected = step.keySignatureSelected;
}

void RestoreViewState(const TLUndoStep& step) {
  StoreWaveviewZoom(step.zoom);
  SetWaveviewTimeScroll(std::max(0.0f, step.waveviewScroll));
  // The inner max keeps the upper bound from falling below 0, since std::clamp needs low <= high:
  // a range of -40 gives the bounds 0 and 0.
  SetWaveviewFreqScroll(std::clamp(step.performanceScroll, 0, std::max(0, g_WaveviewFreqScrollRange)));
  g_Hooks.restoreUndoPreviewScroll(std::max(0, step.previewScroll));
  // Clamps the three scrolls to their ranges and sets the scrollers.
  g_Hooks.updateWaveviewScrollbars(0, 0, 0);
  RestoreSelection(step);
  RestoreBarlinesAndFlags(step);
  // A negative frame count in the step leaves the track's own count alone.
  if (CurrentTrackValid() && step.trackFrameCount >= 0) {
    TLSetTrackFrameCount(g_TLCurrentTrack, static_cast<uint32_t>(step.trackFrameCount));
  }
  // Clamped before the cast, as -1 would turn into 4294967295 bytes.
  SetRecordedBytes(static_cast<uint32_t>(std::max(0, step.recordedByteCount)));
  SetWaveviewPlaybackMode(step.playbackMode);
  SetWaveviewScaleMode(step.scaleMode);
  SetWaveviewNoteMode(step.noteMode);
  SetNoteLevelThreshold(step.levelThreshold);
}

}  // namespace

// Reads the slot at writeIndex, so callers move the ring first. The song is reloaded before any
// waveview state is set, because that state refers to the reloaded tracks and notes.
bool TLRestoreUndoStep(int32_t undo) {
  TLStopPlayback(false);
  SetWaveviewPointerNote(-1);
  SetWaveviewSecondNote(-1);
  Mouse_ResetDragState();
  const TLUndoStep& step = g_TLUndoRing.steps[g_TLUndoRing.writeIndex];

  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  if (!TLReloadUndoSnapshot(undo)) {
    // The waveview state belongs to a song that did not come back.
    Mutex_Unlock(&g_TLTrackLock);
    g_Hooks.refreshWaveviewIf(1);
    return false;
  }
  // Checked against the track count after the reload, which may differ from the count before it.
  const int32_t stored = step.forCurrentTrack != 0 ? step.track : g_TLCurrentTrack;
  const bool storedExists = stored >= 0 && static_cast<uint32_t>(stored) < g_TLTrackCount;
  if (storedExists && (g_TLTracks[stored].flags & kTLTrackFlagSequence) == 0) {
    SetDefaultInstrument(g_TLTracks[stored].instrumentName);
  }
  if (step.forCurrentTrack == 0) {
    EmptySelection();
  } else {
    if (storedExists && stored != g_TLCurrentTrack) {
      // Runs before the switch, so it acts on the track being left; with no current track (-1) it
      // takes track 0.
      TLClearPartialFrameCount(g_TLCurrentTrack < 0 ? 0 : g_TLCurrentTrack);
      SelectCurrentTrack(stored, 0);
      TLSetTrackInstrument(nullptr, 0, 0);
    }
    // Comes after the track switch because it writes the frame count to g_TLCurrentTrack.
    RestoreViewState(step);
  }
  if (CurrentTrackValid()) {
    TLSetTrackSavedSelection(g_TLCurrentTrack, step.savedSelectionId);
    const TLTrack& current = g_TLTracks[g_TLCurrentTrack];
    TLSetTrackTimeSignature(current.timeSigNumerator, current.timeSigDenominator);
    SetSongTempo(TLGetSongTempo());
    TLResetScoreBuilder();
    SetNoteMode((current.flags & kTLTrackFlagSequence) != 0 ? kNoteModePitchBend : kNoteModeNotes, 0);
  }
  Mutex_Unlock(&g_TLTrackLock);
  CheckNoteLevelsPresent();
  // The project's rip shows whether the song that came back holds notes (outside the track lock:
  // the rip list's lock comes first).
  UpdateCurrentRipReadState();
  g_Hooks.refreshWaveviewIf(1);
  return true;
}

bool TLCanUndo() {
  const TLUndoRing& ring = g_TLUndoRing;
  return CurrentTrackValid() && ring.depth != 0 && ring.writeIndex != ring.oldestIndex && IsWaveviewIdle();
}

bool TLCanRedo() {
  const TLUndoRing& ring = g_TLUndoRing;
  if (!CurrentTrackValid()) return false;
  // Refused when the next slot is the oldest one; the second test is the same case across the
  // ring's end.
  if (ring.writeIndex + 1 == ring.oldestIndex ||
      (ring.writeIndex == kTLUndoSlots - 1 && ring.oldestIndex == 0)) {
    return false;
  }
  // C++'s % keeps the sign: writeIndex 2 and oldestIndex 5 give -2, so the slot count is added.
  // With oldestIndex 0 and writeIndex 2 the reach is 3, and redo needs a depth of at least 4.
  int32_t reach = (ring.writeIndex - ring.oldestIndex + 1) % kTLUndoSlots;
  if (reach < 0) reach += kTLUndoSlots;
  return ring.depth != 0 && reach < ring.depth && IsWaveviewIdle();
}

void TLUndo() {
  // The dispatcher tests only for busy input, so a running drag or an exhausted ring is caught
  // here.
  if (!TLCanUndo()) {
    Sys_Beep();
    return;
  }
  TLUndoNoteList list{};
  InitUndoNoteList(&list, -1, -1);
  if (CollectUndoNoteList(&list)) {
    if (TLStoreUndoStep(&list, 1, -1)) {
      // Taken in addition to the step back below: the index moves back twice after a stored redo
      // step, once when none was stored.
      TLUndoRingStepBack();
    } else if (TLLastUndoStoreFailed()) {
      // The present song could not be kept for a redo (reported): it stays as it is.
      return;
    }
  } else {
    FreeUndoNoteList(&list);
  }
  TLUndoRingStepBack();
  TLRestoreUndoStep(1);
}

void TLRedo() {
  if (!TLCanRedo()) {
    Sys_Beep();
    return;
  }
  TLUndoRingStepForward();
  TLRestoreUndoStep(0);
}
