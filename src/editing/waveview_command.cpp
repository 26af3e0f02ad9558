// The waveform window's command dispatcher (`WaveviewCommand`) and its Select All, Copy, Cut,
// Delete, Paste, Escape, grouping and note-stepping commands.
#include "editing/waveview_command.h"

#include <algorithm>

#include "audio/playback.h"
#include "editing/edit_frame.h"
#include "editing/edit_track_access.h"
#include "editing/editing_globals.h"
#include "editing/note_clipboard.h"
#include "editing/note_deletion.h"
#include "editing/note_stepping.h"
#include "editing/note_transposition.h"
#include "editing/rhythm_after_edits.h"
#include "editing/rubber_band.h"
#include "editing/shared_edits.h"
#include "editing/time_range_edits.h"
#include "editing/time_selection.h"
#include "editing/undo_commands.h"
#include "editing/waveview_drags.h"
#include "platform/hooks.h"
#include "platform/input/drag_state.h"
#include "platform/input/keys.h"
#include "platform/platform_globals.h"
#include "platform/tasks/main_queue.h"
#include "platform/tasks/tasks.h"
#include "platform/windows/scroll_bars.h"
#include "rhythm/rhythm_recalc.h"
#include "song/audio_records.h"
#include "song/document_record.h"
#include "song/note_groups.h"
#include "song/note_operations.h"
#include "song/note_selections.h"
#include "song/note_split.h"
#include "song/ripping_jobs.h"
#include "song/song_globals.h"
#include "song/time_base.h"
#include "song/track_editing.h"
#include "song/track_table.h"
#include "song/undo_store.h"
#include "song/waveview_view_state.h"
#include "waveview/waveview_rows.h"

namespace {

// The display flag that marks a bar grid edited by hand (a recalculation of all tracks keeps it).
constexpr uint8_t kTLTrackFlagGridEdited = 0x20;
// While Escape is held during a wave recording, the key is looked at this often (ms), and at most
// this long: a press whose release comes only after its handler returns (a scripted or synthetic
// key) must not hold the window.
constexpr uint32_t kEscapeReleasePollMs = 20;
constexpr uint32_t kEscapeReleaseLongestMs = 2000;
// The recalculation after a removed barline (rhythm_recalc.h flag bits).
constexpr uint32_t kRecalcBarlineRemoved = 0x20000;

// Stores an undo step of the selected notes; false when the step could not be written.
bool StoreSelectionUndoStep() {
  TLUndoNoteList list{};
  InitUndoNoteListForSelection(&list, false, nullptr);
  return TLStoreUndoStep(&list, 0, g_TLCurrentTrack) || !TLLastUndoStoreFailed();
}

// Deletes the notes and time of the span, or the selected notes; true when it ran.
bool DeleteNotesAndTime(double start, double end) {
  if (!(start >= 0.0) || !(end - start > EditHalfFramePeriod())) return false;
  NoteSelection* selection = g_NoteSelectionList;
  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  if (g_TimeSelectionShown != 0 || selection->count == 0) {
    const float marker = selection->spanStart >= 0.0f ? selection->spanStart : static_cast<float>(start);
    DeleteTimeSelectionSpan(0, true);
    SetCurrentSelectionSpan(marker, marker);
    TLSortTrackNotes(0, -1, 1, 0, 0, 0);
  } else if (StoreSelectionUndoStep()) {
    TLDeleteSelectedRange(selection, 1, 1, 0);
    TLDeleteSelectedNotes(nullptr);
    TLClearNoteSelection(1);
  }
  Mutex_Unlock(&g_TLTrackLock);
  g_Hooks.requestWaveviewRedraw();
  SetProjectModified(0, g_TLCurrentTrack);
  return true;
}

// Removes the first selected barline when the two bars it divides hold together at most as many
// notes as a bar holds thirty-second notes; never the last barline.
void DeleteSelectedBarline(bool notesDeleted) {
  TLTrack* track = EditCurrentTrack();
  if (track == nullptr || g_BarlineSelection.count == 0 || track->barCount == 0) return;
  if ((track->flags & kTLTrackFlagGridAtTempo) != 0 && (track->flags & kTLTrackFlagSharedGrid) == 0) return;
  if (!notesDeleted) TLStoreUndoStep(nullptr, 0, g_TLCurrentTrack);
  const int32_t barline = g_BarlineSelection.indices[0];
  if (barline >= 0 && static_cast<uint32_t>(barline) + 1 < track->barCount &&
      CountNotesInBar(barline) + CountNotesInBar(barline + 1) <= BarThirtySecondCount(0.0f)) {
    for (uint32_t at = static_cast<uint32_t>(barline); at + 1 < track->barCount; ++at) {
      track->barTimes[at] = track->barTimes[at + 1];
      track->barValues[at] = track->barValues[at + 1];
    }
    --track->barCount;
    if (!EditLiveInput()) {
      RecalcRhythmFromBarIndex(barline, kRecalcBarlineRemoved, 0);
      track->flags |= kTLTrackFlagGridEdited;
      if ((track->flags & kTLTrackFlagSharedGrid) != 0) {
        RecalculateRhythmFromBar(g_TLCurrentTrack, barline);
        TLSetTrackFlagBitsAllTracks(kTLTrackFlagGridEdited);
      }
    }
  }
  ClearBarlineSelection();
  g_Hooks.requestWaveviewRedraw();
  SetProjectModified(0, g_TLCurrentTrack);
}

}  // namespace

void WaveviewSelectAll() {
  TLStopPlayback(false);
  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  TLClearNoteSelection(1);
  TLSelectAllNotes(0, 0);
  ClearBarlineSelection();
  Mutex_Unlock(&g_TLTrackLock);
  g_Hooks.requestWaveviewRedraw();
}

void WaveviewCopy() {
  if (TLIsInputBusy() || EditCurrentTrack() == nullptr) return;
  double start = -1.0;
  double end = -1.0;
  g_ClipboardKind = GetSelectionTimeSpan(&start, &end);
  if (end - start > EditHalfFramePeriod()) {
    TLCopyTimeRange(0, static_cast<float>(start), static_cast<float>(end - start));
    g_PendingPasteKind = 0;
  }
}

void WaveviewCut() {
  WaveviewCopy();
  WaveviewDelete();
}

void WaveviewDelete() {
  if (TLIsInputBusy() || TimeRangeMode != 0 || EditCurrentTrack() == nullptr) return;
  TLStopPlayback(false);
  double start = -1.0;
  double end = -1.0;
  GetSelectionTimeSpan(&start, &end);
  if (g_WaveviewDragInProgress != 0) return;
  const bool deleted = DeleteNotesAndTime(start, end);
  DeleteSelectedBarline(deleted);
}

void WaveviewPaste() {
  TLTrack* track = EditCurrentTrack();
  if (TLIsInputBusy() || track == nullptr || g_ClipboardKind == 0) return;
  TLStopPlayback(false);
  double start = -1.0;
  double end = -1.0;
  GetSelectionTimeSpan(&start, &end);
  if (start < 0.0 && g_TimeSelectionBarSpan[0] >= 0.0f && g_ClipboardKind == 1) {
    start = end = BarPositionToViewTime(GetPasteBarPosition());
    const double length = TLGetTrackDuration(-1);
    if (start > length) {
      TLInsertTrackTime(1, length, start - length);
      start = end = TLGetTrackDuration(-1);
    }
  }
  if (start < 0.0) {
    g_PendingPasteKind = g_ClipboardKind;
    return;
  }
  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  bool stored = true;
  if (g_ClipboardKind == 1) {
    TLSuspendGroupCleanup(-1);
    DeleteTimeSelectionSpan(0, true);
  } else {
    stored = StoreSelectionUndoStep();
  }
  if (stored) TLInsertOrPasteAtTime(0, static_cast<float>(start), 0.0f);
  if (g_ClipboardKind == 1) TLResumeGroupCleanup(-1);
  Mutex_Unlock(&g_TLTrackLock);
  SetProjectModified(0, g_TLCurrentTrack);
}

namespace {

// Refused while playing: tracks play and not just a selection.
bool PlayingTracks() { return TLIsPlaying(true) && !TLIsPlayingSelection(); }

// Empties the note selection with its range, the barline selection and the selection flags
// (with `bars` also the selection's bar span), under the track lock; then a redraw.
void ClearWholeSelection(bool bars) {
  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  TLClearNoteSelection(1);
  ClearBarlineSelection();
  SetCurrentSelectionSpan(-1.0f, -1.0f);
  g_InstrumentLabelSelected = g_TimeSignatureSelected = g_KeySignatureSelected = 0;
  SetTimeSelectionShown(0);
  if (bars) g_TimeSelectionBarSpan[0] = g_TimeSelectionBarSpan[1] = -1.0f;
  Mutex_Unlock(&g_TLTrackLock);
  g_Hooks.requestWaveviewRedraw();
}

// Escape (27): the first of these that applies: input running (a wave recording is stopped),
// a drag cancelled (its undo step taken back; a track-row drag has none), a rubber band ended,
// a pending paste dropped, playback stopped, the track marks cleared when nothing is selected,
// else the whole selection emptied.
void WaveviewEscape() {
  if (TLIsInputBusy()) {
    if (g_TLRecording == 0 || g_TLRecordingMidi != 0) return;
    // A wave recording stops once the key is let go, so that the Escape still held is not taken
    // by what the stop brings up. The main queue runs meanwhile: it brings the key's release.
    for (uint32_t waitedMs = 0;
         Key_AbortRequested() && g_TLRecording != 0 && waitedMs < kEscapeReleaseLongestMs;
         waitedMs += kEscapeReleasePollMs) {
      MainQueue_PumpPending();
      Task_Sleep(kEscapeReleasePollMs);
    }
    TLStopInput(false);
    return;
  }
  if (g_WaveviewDragInProgress != 0) {
    // The drag ends as cancelled and the undo step it stored at its start takes back what it
    // changed. Track-row and slider drags store none (a slider's step comes at its end, which a
    // cancel skips): undoing then would take back an older edit.
    const int32_t kind = g_WaveviewDragInProgress;
    const bool storedStep = kind != kDragTrackRow && kind != kDragLevelSlider && kind != kDragSecondSlider;
    g_WaveviewDragState.cancelled = true;
    WaveviewDragEnd();
    Mouse_ResetDragState();
    if (storedStep && TLCanUndo()) TLUndo();
    return;
  }
  if (g_WaveviewBandState.bandFlag != 0) {
    WaveviewSelectDragEnd();
    Mouse_ResetDragState();
    ClearWholeSelection(false);
    return;
  }
  if (g_PendingPasteKind != 0) {
    g_PendingPasteKind = 0;
    g_Hooks.refreshWaveviewPointer();
    return;
  }
  if (TLIsPlaying(true)) {
    TLStopWavePlayback(1);
    TLStopMidiPlayback();
    return;
  }
  NoteSelection* s = g_NoteSelectionList;
  const bool nothing = g_BarlineSelection.count == 0 && (s == nullptr || s->count == 0) &&
                       (s == nullptr || (s->spanStart < 0 && s->spanEnd < 0)) &&
                       g_InstrumentLabelSelected == 0 && g_TimeSignatureSelected == 0 &&
                       g_KeySignatureSelected == 0;
  if (nothing) {
    TLClearTrackMarks();
    g_Hooks.requestWaveviewRedraw();
    return;
  }
  ClearWholeSelection(true);
}

// Group (7) and Ungroup (263) of the selected notes, as one note edit with an undo step.
void WaveviewGroup(bool group) {
  if (!BeginNoteEdit(nullptr, 0, 0, 1)) return;
  if (group) {
    TLGroupSelectedNotes(g_NoteSelectionList);
  } else {
    TLUngroupSelectedNotes(g_NoteSelectionList);
  }
  EndNoteEdit();
}

// Next (394, 397) or previous (396, 410) note: the selection becomes the next shown note after
// the highest selected one (the first shown note without a selection), or the previous shown
// note before the lowest (the last shown note), scrolled into view.
void WaveviewStepNote(bool forward, bool byBar) {
  const TLTrack* track = EditCurrentTrack();
  if (TLIsInputBusy() || PlayingTracks()) return;
  TLStopPlayback(false);
  if (track == nullptr || track->lists[0].count == 0) return;
  const int32_t count = static_cast<int32_t>(track->lists[0].count);
  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  int32_t lowest = -1, highest = -1;
  GetSelectedNoteIndexRange(&lowest, &highest);
  NoteSelection* s = g_NoteSelectionList;
  if (s->spanStart == s->spanEnd) SetTimeSelectionShown(0);
  const bool selected = s->count > 0 && lowest >= 0;
  int32_t n = forward ? TLNextShownNote(selected ? highest + 1 : 0)
                      : TLPrevShownNote(selected ? lowest - 1 : count - 1);
  // By bars: from the selection's last note to the next bar's first, or from its first note to
  // the previous bar's last; without a selection the first or last shown note.
  if (byBar && selected && n >= 0 && n < count)
    n = forward ? FirstNoteOfNextBar(highest) : LastNoteOfPreviousBar(lowest);
  if (n < 0 || n >= count) {
    Mutex_Unlock(&g_TLTrackLock);
    return;
  }
  TLClearNoteSelection(1);
  TLAddNoteToSelection(n, -1, &s->spanStart, &s->spanEnd);
  Mutex_Unlock(&g_TLTrackLock);
  const TLNote& note = track->lists[0].notes[n];
  const float at = forward ? note.end : note.start;
  g_Hooks.scrollWaveviewToTime(false, at, at);
  if (g_TimeSelectionShown != 0) SetTimeSelectionFromNotes(1);
  g_Hooks.requestWaveviewRedraw();
}

}  // namespace

int32_t WaveviewCommand(int32_t code, int32_t fromKeyboard) {
  (void)fromKeyboard;  // keys and menu items run the same commands
  if (g_TLMidiDriverMode != 0) return 0;
  switch (code) {
    case 1:
      WaveviewSelectAll();
      break;
    case 3:
      WaveviewCopy();
      break;
    case 24:
      WaveviewCut();
      break;
    case 8:
    case 127:
      WaveviewDelete();
      break;
    case 22:
      WaveviewPaste();
      break;
    case 26:
      if (!TLIsInputBusy()) TLUndo();
      break;
    case 25:
      if (!TLIsInputBusy()) TLRedo();
      break;
    case 27:
      WaveviewEscape();
      break;
    case 7:
    case 263:
      WaveviewGroup(code == 7);
      break;
    case 13:
      TLMoveSelectedNotesToTrack(Key_IsPressed(kKeyShift, false), true);
      break;
    case 11:
      TLCancelAllRipping();
      break;
    case 79:
      if (!TLIsInputBusy()) TLPlayOriginalAudio();
      break;
    case 394:
    case 397:
    case 429:
      WaveviewStepNote(true, code == 429);
      break;
    case 396:
    case 410:
    case 428:
      WaveviewStepNote(false, code == 428);
      break;
    case 399:
    case 398:
    case 431:
    case 430:
      WaveviewTranspose(code == 399 ? 1.0f : code == 398 ? -1.0f : code == 431 ? 12.0f : -12.0f);
      break;
    case 412:
    case 413:
    case 444:
    case 445:
      WaveviewExtendSelection(code);
      break;
    case 140:
      Window_ZoomBy(g_WaveWindow, 4.0 / 3.0);
      break;
    default:
      break;
  }
  return 0;
}
