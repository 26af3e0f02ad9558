// Deleting tracks, the signatures of all tracks and the track of an instrument.
#include "editing/track_operations.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "audio/playback.h"
#include "editing/edit_frame.h"
#include "editing/note_deletion.h"
#include "editing/rhythm_after_edits.h"
#include "editing/waveview_modes.h"
#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "platform/tasks/tasks.h"
#include "song/document_record.h"
#include "song/instrument_assignment.h"
#include "song/instrument_lookup.h"
#include "song/key_signature.h"
#include "song/note_analysis.h"
#include "song/note_operations.h"
#include "song/note_selections.h"
#include "song/song_globals.h"
#include "song/song_state.h"
#include "song/time_base.h"
#include "song/track_editing.h"
#include "song/track_lock.h"
#include "song/track_table.h"
#include "song/undo_store.h"

namespace {

bool LiveModeOn() { return g_TLMidiDriverMode != 0 || PluginModeFlag != 0; }

// The result starts at 0, so an instrument for which the lookup writes no transposition counts as
// untransposed.
int8_t Transposition(const TCHAR* instrumentName) {
  int8_t transposition = 0;
  LookupGeneralMidiInstrument(instrumentName, &transposition, -1, nullptr, nullptr, nullptr);
  return transposition;
}

}  // namespace

// Stops playback before anything else, so a deletion given up at the undo step has still stopped
// it. The lock covers only the removal and the reset of the current track; selecting the neighbour
// runs after the guard is released.
bool TLDeleteTrack(int32_t track, int32_t storeUndo, int32_t compact, int32_t takeLock) {
  if (!TLIsTrackIndex(track) || g_TLTrackCount < 2) return false;
  TLStopPlayback(false);
  if (storeUndo != 0) {
    TLUndoNoteList list{};
    InitUndoNoteListForTrack(&list, track);
    // A false result alone does not end the deletion; it is given up only when the store also
    // reports a failure, and then the track table is still untouched.
    if (!TLStoreUndoStep(&list, 0, g_TLCurrentTrack) && TLLastUndoStoreFailed()) return false;
  }
  {
    TrackLockGuard lock(takeLock != 0);
    TLRemoveTrack(static_cast<uint32_t>(track), static_cast<uint8_t>(compact));
    // Removing a track can leave the old current index pointing at a different track, so it is
    // reset before a new one is selected.
    SetCurrentTrack(-1);
  }
  // Deleting track 3 selects track 2; deleting track 0 selects the new track 0, since the index is
  // held at 0.
  SelectCurrentTrack(std::max(0, track - 1), 0);
  SetCurrentTrackIfNone(std::max(0, track - 1));
  g_Hooks.requestWaveviewRedraw();
  SetProjectModified(0, -1);
  return true;
}

int32_t FindFirstSelectedTrack() {
  for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
    if (g_TLTrackMarks[t] != 0) return static_cast<int32_t>(t);
  }
  return -1;
}

int32_t FirstSelectedTrackIndex() { return FindFirstSelectedTrack(); }

void TLDeleteSelectedTracks() {
  uint32_t notes = 0;
  for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
    if (g_TLTrackMarks[t] != 0) notes += g_TLTracks[t].lists[0].count;
  }
  if (FindFirstSelectedTrack() < 0 || g_TLTrackCount < 2) return;
  TLUndoNoteList list{};
  // The note total counted above sizes one list for all marked tracks, so a single undo step
  // covers the whole command and the deletions below store none.
  InitUndoNoteList(&list, g_TLCurrentTrack, static_cast<int32_t>(notes));
  for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
    if (g_TLTrackMarks[t] != 0) AddTrackNotesToUndoList(&list, static_cast<int32_t>(t));
  }
  if (!TLStoreUndoStep(&list, 0, g_TLCurrentTrack) && TLLastUndoStoreFailed()) return;
  // The search starts over after each deletion because the indices may have shifted. With three
  // tracks, all marked, at most two are deleted.
  for (int32_t marked = FindFirstSelectedTrack(); marked >= 0 && g_TLTrackCount > 1;
       marked = FindFirstSelectedTrack()) {
    if (!TLDeleteTrack(marked, 0, 1, 1)) break;
  }
}

void SetTimeSignatureAllTracks(uint16_t numerator, uint16_t denominator, uint8_t type) {
  TLTrack* current = EditCurrentTrack();
  if (current == nullptr) return;
  // Compared before the setters below overwrite the old signature. A different `type` alone does
  // not count as a change, so it causes no rhythm recalculation.
  const bool changed = current->timeSigNumerator != numerator || current->timeSigDenominator != denominator;
  if (!TLStoreUndoStep(nullptr, 0, g_TLCurrentTrack) && TLLastUndoStoreFailed()) return;
  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  TLSetTimeSignatureAllTracks(numerator, denominator, type);
  TLSetTrackTimeSignature(numerator, denominator);
  Mutex_Unlock(&g_TLTrackLock);
  if (!LiveModeOn() && changed) RecalculateRhythmAllTracks(false, false);
  g_Hooks.requestWaveviewRedraw();
  SetProjectModified(0, -1);
}

void SetKeySignatureAllTracks(int32_t track, int32_t key) {
  if (!TLIsTrackIndex(track)) return;
  // The written key is turned into the concert key here, and the loop turns that back into a
  // written key for each track's instrument; the last argument selects the direction.
  const int concert = TransposeKeySignature(key, -Transposition(g_TLTracks[track].instrumentName), true);
  int8_t keys[kTLTrackCapacity] = {};
  for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
    keys[t] = static_cast<int8_t>(
        TransposeKeySignature(concert, -Transposition(g_TLTracks[t].instrumentName), false));
  }
  TLSetTrackKeySignatures(keys);
  SetKeySetForAllTracks(true);
}

void TLMoveSelectedNotesToGivenTrack(int32_t track, bool copy) {
  const int32_t source = g_TLCurrentTrack;
  const NoteSelection* selection = g_NoteSelectionList;
  if (!TLIsTrackIndex(track) || !TLIsTrackIndex(source) || track == source || selection == nullptr ||
      selection->count == 0) {
    return;
  }
  // The moved notes carry the highlight mark into the target, where they are selected again.
  TLClearNoteMarks(track);
  TLMarkNotes(source, selection->noteIndices, selection->count);
  uint8_t marks[kTLTrackCapacity];
  // The move call takes no track argument: the target is handed over as the only marked track, and
  // the user's marks are put back afterwards, even when the move fails.
  std::memcpy(marks, g_TLTrackMarks, sizeof marks);
  TLClearTrackMarks();
  TLMarkTrack(track);
  const bool moved = TLMoveSelectedNotesToTrack(copy, true);
  TLSetTrackMarks(marks);
  const TLNoteList& left = g_TLTracks[source].lists[0];
  TLClearNoteMarks(source);
  if (!moved) return;
  int32_t target = track;
  // An emptied source track is deleted, which shifts later tracks down: moving every note from
  // track 1 to track 3 leaves the target at 2, while target 0 stays 0. A copy never deletes the
  // source.
  if (!copy && left.count == 0 && TLDeleteTrack(source, 0, 1, 1) && target > source) --target;
  SetCurrentTrack(target);
  PrepareTrackSwitch(target);
  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  // The indices are collected first, because clearing the selection also wipes the marks that
  // identify the arrived notes.
  std::vector<int32_t> arrived;
  TLNoteList& notes = g_TLTracks[target].lists[0];
  for (uint32_t n = 0; n < notes.count; ++n) {
    if ((notes.notes[n].flags & kTLNoteFlagHighlight) != 0) arrived.push_back(static_cast<int32_t>(n));
  }
  TLClearNoteSelection(0);  // clears the marks too
  for (int32_t n : arrived) TLSelectNote(n, nullptr, nullptr);
  Mutex_Unlock(&g_TLTrackLock);
  g_Hooks.requestWaveviewRedraw();
}
