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
#include "platform/tasks.h"
#include "platform/text.h"
#include "platform/wide_format.h"
#include "song/document_record.h"
#include "song/instrument_lookup.h"
#include "song/instrument_models.h"
#include "song/key_signature.h"
#include "song/note_analysis.h"
#include "song/note_operations.h"
#include "song/note_selections.h"
#include "song/song_globals.h"
#include "song/time_base.h"
#include "song/track_editing.h"
#include "song/track_lock.h"
#include "song/track_table.h"
#include "song/undo_store.h"

namespace {

bool LiveModeOn() { return g_TLMidiDriverMode != 0 || PluginModeFlag != 0; }

int8_t Transposition(const TCHAR* instrumentName) {
  int8_t transposition = 0;
  LookupGeneralMidiInstrument(instrumentName, &transposition, -1, nullptr, nullptr, nullptr);
  return transposition;
}

// The instrument id a track was made for; 0xFFFF for none (-1 and 0 alike).
uint16_t TrackInstrumentId(const TLTrack& track) {
  const auto id = static_cast<uint16_t>(track.separatedInstrument);
  return id == 0 ? kTLNoInstrument : id;
}

}  // namespace

bool TLDeleteTrack(int32_t track, int32_t storeUndo, int32_t compact, int32_t takeLock) {
  if (!TLIsTrackIndex(track) || g_TLTrackCount < 2) return false;
  TLStopPlayback(false);
  if (storeUndo != 0) {
    TLUndoNoteList list{};
    InitUndoNoteListForTrack(&list, track);
    if (!TLStoreUndoStep(&list, 0, g_TLCurrentTrack) && TLLastUndoStoreFailed()) return false;
  }
  {
    TrackLockGuard lock(takeLock != 0);
    TLRemoveTrack(static_cast<uint32_t>(track), static_cast<uint8_t>(compact));
    g_TLCurrentTrack = -1;
  }
  SelectCurrentTrack(std::max(0, track - 1), 0);
  if (g_TLCurrentTrack < 0) g_TLCurrentTrack = std::max(0, track - 1);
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
  InitUndoNoteList(&list, g_TLCurrentTrack, static_cast<int32_t>(notes));
  for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
    if (g_TLTrackMarks[t] != 0) AddTrackNotesToUndoList(&list, static_cast<int32_t>(t));
  }
  if (!TLStoreUndoStep(&list, 0, g_TLCurrentTrack) && TLLastUndoStoreFailed()) return;
  for (int32_t marked = FindFirstSelectedTrack(); marked >= 0 && g_TLTrackCount > 1;
       marked = FindFirstSelectedTrack()) {
    if (!TLDeleteTrack(marked, 0, 1, 1)) break;
  }
}

void SetTimeSignatureAllTracks(uint16_t numerator, uint16_t denominator, uint8_t type) {
  TLTrack* current = EditCurrentTrack();
  if (current == nullptr) return;
  const bool changed = current->timeSigNumerator != numerator || current->timeSigDenominator != denominator;
  if (!TLStoreUndoStep(nullptr, 0, g_TLCurrentTrack) && TLLastUndoStoreFailed()) return;
  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
    g_TLTracks[t].timeSigNumerator = numerator;
    g_TLTracks[t].timeSigDenominator = denominator;
    g_TLTracks[t].timeSigType = type;
  }
  TLSetTrackTimeSignature(numerator, denominator);
  Mutex_Unlock(&g_TLTrackLock);
  if (!LiveModeOn() && changed) RecalculateRhythmAllTracks(false, false);
  g_Hooks.requestWaveviewRedraw();
  SetProjectModified(0, -1);
}

void SetKeySignatureAllTracks(int32_t track, int32_t key) {
  if (!TLIsTrackIndex(track)) return;
  const int concert = TransposeKeySignature(key, -Transposition(g_TLTracks[track].instrumentName), true);
  for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
    TLTrack& record = g_TLTracks[t];
    record.keySignature =
        static_cast<int8_t>(TransposeKeySignature(concert, -Transposition(record.instrumentName), false));
  }
  g_TLKeySetForAllTracks = 1;
}

void TLMoveSelectedNotesToGivenTrack(int32_t track, bool copy) {
  const int32_t source = g_TLCurrentTrack;
  const NoteSelection* selection = g_NoteSelectionList;
  if (!TLIsTrackIndex(track) || !TLIsTrackIndex(source) || track == source || selection == nullptr ||
      selection->count == 0) {
    return;
  }
  // The moved notes carry the highlight mark into the target, where they are selected again.
  TLNoteList& targetNotes = g_TLTracks[track].lists[0];
  for (uint32_t n = 0; n < targetNotes.count; ++n) targetNotes.notes[n].flags &= ~kTLNoteFlagHighlight;
  TLNoteList& sourceNotes = g_TLTracks[source].lists[0];
  for (uint32_t i = 0; i < selection->count; ++i) {
    if (selection->noteIndices[i] < sourceNotes.count) {
      sourceNotes.notes[selection->noteIndices[i]].flags |= kTLNoteFlagHighlight;
    }
  }
  uint8_t marks[kTLTrackCapacity];
  std::memcpy(marks, g_TLTrackMarks, sizeof marks);
  std::memset(g_TLTrackMarks, 0, sizeof g_TLTrackMarks);
  g_TLTrackMarks[track] = 1;
  const bool moved = TLMoveSelectedNotesToTrack(copy, true);
  std::memcpy(g_TLTrackMarks, marks, sizeof marks);
  TLNoteList& left = g_TLTracks[source].lists[0];
  for (uint32_t n = 0; n < left.count; ++n) left.notes[n].flags &= ~kTLNoteFlagHighlight;
  if (!moved) return;
  int32_t target = track;
  if (!copy && left.count == 0 && TLDeleteTrack(source, 0, 1, 1) && target > source) --target;
  g_TLCurrentTrack = target;
  PrepareTrackSwitch(target);
  Mutex_Lock(&g_TLTrackLock, kWaitForever);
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

int32_t FindTrackByInstrumentId(uint16_t id) {
  const uint16_t wanted = id == 0 ? kTLNoInstrument : id;
  for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
    if (TrackInstrumentId(g_TLTracks[t]) == wanted) return static_cast<int32_t>(t);
  }
  return -1;
}

int32_t TLInsertTrackForInstrument(uint16_t id) {
  const int32_t source = g_TLCurrentTrack;
  if (g_TLTrackCount >= TLMaxTracks() || !TLIsTrackIndex(source)) return -1;
  // After the track whose instrument comes latest in the order among those before the new one.
  const int32_t order = TLInstrumentOrderIndex(id);
  uint32_t position = g_TLTrackCount;
  if (order >= 0) {
    position = 0;
    int32_t latest = -1;
    for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
      const int32_t other = TLInstrumentOrderIndex(TrackInstrumentId(g_TLTracks[t]));
      if (other >= 0 && other < order && other > latest) {
        latest = other;
        position = t + 1;
      }
    }
  }
  if (TLAddTrack(position, 1, 1, 0, 1, 0, -1) == kTLTrackRefused) return -1;
  const int32_t from = static_cast<int32_t>(position) <= source ? source + 1 : source;
  if (static_cast<int32_t>(position) <= g_TLCurrentTrack) ++g_TLCurrentTrack;
  const TLTrack& original = g_TLTracks[from];
  TLTrack& added = g_TLTracks[position];
  added.separatedInstrument = static_cast<int16_t>(id);
  added.timeSigNumerator = original.timeSigNumerator;
  added.timeSigDenominator = original.timeSigDenominator;
  added.timeSigType = original.timeSigType;
  added.waveSourceTrack = static_cast<uint8_t>(from);
  added.flags = static_cast<uint8_t>((added.flags | kTLTrackFlagGridAtTempo) & ~kTLTrackFlagSharedGrid);
  const TLInstrumentModel* model = TLGetInstrumentModel(id);
  if (model != nullptr && model->name != nullptr) {
    Str_CopyPadded(added.instrumentName, model->name, kTLNameUnits);
  } else if (id == 0) {
    Str_CopyPadded(added.instrumentName, u"Unset", kTLNameUnits);
  } else {
    Str_Printf(added.instrumentName, kTLNameUnits, u"Inst %d", static_cast<int>(g_TLTrackCount));
  }
  // The same time base as its source, sample rate included: the new track's frames are the
  // source's, and a project saved with it keeps the recording's rate.
  TLSetTrackWaveFormat(static_cast<int32_t>(position), original.waveFormat);
  added.framePeriod = original.framePeriod;
  added.frameLength = original.frameLength;
  added.frameCount = original.frameCount;
  added.gridOrigin = original.gridOrigin;
  added.barCount = original.barCount;
  std::copy(original.barTimes, original.barTimes + original.barCount, added.barTimes);
  std::fill(added.barValues, added.barValues + original.barCount, 0.0);
  return static_cast<int32_t>(position);
}
