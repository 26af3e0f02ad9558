// TEMPORARY stand-ins for track editing, which is not built yet: note selections, track
// insertion and selection, the note mode, undo steps. Plain definitions under the names track
// editing uses, declared in its headers (note_selections.h, track_editing.h). Track editing's
// real code deletes this file; a name defined both here and there is a link error.
//
// They do the least that keeps the song consistent: hooks that only redraw or store undo steps
// do nothing; finding a note in a selection, growing a selection, the instrument test and the
// time stretch follow track editing's rules.
#include "editing/editing_stand_ins.h"

#include <cmath>
#include <cstdlib>

#include "editing/note_selections.h"
#include "editing/track_editing.h"
#include "song/note_analysis.h"
#include "song/song_globals.h"
#include "song/track_table.h"
#include "waveview/waveview_state.h"

NoteSelection* g_NoteSelectionList = nullptr;
NoteSelection* g_WaveviewWorkingSelection = nullptr;
float g_TLNoteLevelThreshold = 100.0f;
uint8_t g_TLAutoRhythmUpdate = 1;
uint8_t g_TLKeySetForAllTracks = 0;

namespace {

constexpr uint32_t kDefaultSelectionCapacity = 1024;

const TLNote* TrackNote(int32_t track, uint32_t note) {
  if (track < 0) {
    track = g_TLCurrentTrack;
  }
  if (track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount) {
    return nullptr;
  }
  const TLNoteList& list = g_TLTracks[track].lists[0];
  return note < list.count ? &list.notes[note] : nullptr;
}

}  // namespace

// ---- Note selections ----------------------------------------------------------------------------

void InitNoteSelections() {
  if (g_NoteSelectionList != nullptr) {
    return;
  }
  auto* selection = static_cast<NoteSelection*>(std::calloc(1, sizeof(NoteSelection)));
  if (selection == nullptr) {
    return;
  }
  selection->noteIndices = static_cast<uint32_t*>(std::malloc(kDefaultSelectionCapacity * sizeof(uint32_t)));
  selection->capacity = selection->noteIndices != nullptr ? kDefaultSelectionCapacity : 0;
  selection->spanStart = -1.0f;
  selection->spanEnd = -1.0f;
  selection->track = -1;
  selection->kept = 1;
  g_NoteSelectionList = selection;
}

int32_t GetNoteSelectionTrack(const NoteSelection* selection) {
  if (selection != nullptr && selection->trackFixed != 0) {
    return selection->track;
  }
  return g_TLCurrentTrack;
}

bool FindNoteInSelection(const NoteSelection* selection, uint32_t note, int32_t track, uint32_t* cursor) {
  if (selection == nullptr) {
    return false;
  }
  if (cursor != nullptr) {
    const TLNote* sought = TrackNote(track, note);
    for (uint32_t at = *cursor; at < selection->count; ++at) {
      const uint32_t entry = selection->noteIndices[at];
      if (entry == note) {
        *cursor = at;
        return true;
      }
      const TLNote* other = TrackNote(track, entry);
      if (entry < note && sought != nullptr && other != nullptr && other->start < sought->start - 0.001f) {
        *cursor = at;
      }
    }
    return false;
  }
  if (track >= 0 && track != GetNoteSelectionTrack(selection)) {
    return false;
  }
  for (uint32_t at = selection->count; at > 0; --at) {
    if (selection->noteIndices[at - 1] == note) {
      return true;
    }
  }
  return false;
}

bool GrowNoteSelection(NoteSelection* selection, uint32_t newCapacity) {
  if (selection == nullptr || newCapacity < selection->capacity) {
    return false;
  }
  auto* grown = static_cast<uint32_t*>(
      std::realloc(selection->noteIndices, static_cast<size_t>(newCapacity) * sizeof(uint32_t)));
  if (grown == nullptr) {
    return false;
  }
  selection->noteIndices = grown;
  selection->capacity = newCapacity;
  return true;
}

bool IsNoteInstrumentMuted(const TLNote* note, int32_t track) {
  if (note == nullptr || g_TLCurrentTrack < 0 || static_cast<uint32_t>(g_TLCurrentTrack) >= g_TLTrackCount) {
    return false;
  }
  const TLTrack& current = g_TLTracks[g_TLCurrentTrack];
  uint16_t id = kTLNoInstrument;
  if (note->partCount > 0 && note->parts[0].analysis != nullptr) {
    id = note->parts[0].analysis->instruments[0].instrumentId;
  }
  uint32_t entry = 0;
  if (id != kTLNoInstrument) {
    for (uint32_t index = 0; index < current.instrumentCount; ++index) {
      if (current.instruments[index].instrumentId == id) {
        entry = index;
        break;
      }
    }
  }
  return (current.instruments[entry].flags & 0x1Eu) != 0;
}

float GetNoteTimeStretch(const TLNote* note, int32_t track) {
  if (note == nullptr) {
    return 1.0f;
  }
  if (track < 0) {
    track = g_TLCurrentTrack;
  }
  const double shown = static_cast<double>(note->end) - note->start;
  double analysed = static_cast<double>(note->detectedEnd) - note->detectedStart;
  const TLNoteAnalysis* analysis = note->partCount > 0 ? note->parts[0].analysis : nullptr;
  if (analysis != nullptr) {
    const double period =
        track >= 0 && static_cast<uint32_t>(track) < g_TLTrackCount ? g_TLTracks[track].framePeriod : 0.0;
    analysed = static_cast<double>(analysis->endFrame - analysis->firstFrame) * period;
  }
  if (!(analysed > 0.0)) {
    return 1.0f;
  }
  const double ratio = shown / analysed;
  return std::fabs(ratio - 1.0) < 1e-4 ? 1.0f : static_cast<float>(ratio);
}

void SetTimeSelectionFromNotes(int32_t flag) {}

bool IsTimeSelectionShown() { return false; }

// ---- Tracks, note mode, undo --------------------------------------------------------------------

bool TLInsertNewTrack(uint32_t position, int32_t, int32_t, int32_t, int32_t, int32_t) {
  if (TLAddTrack(position, 1, 1, 0, 1, 0, -1) == kTLTrackRefused) return false;
  g_TLCurrentTrack = static_cast<int32_t>(position);
  return true;
}

void SelectCurrentTrack(int32_t track, int32_t) {
  if (track >= 0 && static_cast<uint32_t>(track) < g_TLTrackCount) g_TLCurrentTrack = track;
}

void SetNoteMode(int32_t mode, int32_t) { g_WaveviewNoteMode = mode; }

int32_t CheckNoteLevelsPresent() {
  if (g_TLCurrentTrack < 0 || static_cast<uint32_t>(g_TLCurrentTrack) >= g_TLTrackCount) return 0;
  return static_cast<int32_t>(g_TLTracks[g_TLCurrentTrack].lists[0].count);
}

void TLSetTrackInstrument(const TCHAR*, int32_t, int32_t) {}

void TLStoreUndoStep(int32_t, int32_t, int32_t, int32_t, int32_t) {}

void TLStoreUndoStepForNote(int32_t track, uint32_t note) {}

// ---- Tests --------------------------------------------------------------------------------------

void TLResetEditingStandInsForTests() {
  InitNoteSelections();
  NoteSelection* head = g_NoteSelectionList;
  NoteSelection* extra = head != nullptr ? head->next : nullptr;
  while (extra != nullptr) {
    NoteSelection* next = extra->next;
    std::free(extra->noteIndices);
    std::free(extra);
    extra = next;
  }
  if (head != nullptr) {
    head->next = nullptr;
    head->count = 0;
    head->spanStart = -1.0f;
    head->spanEnd = -1.0f;
    head->trackFixed = 0;
    head->track = -1;
  }
  if (g_WaveviewWorkingSelection != nullptr) {
    std::free(g_WaveviewWorkingSelection->noteIndices);
    std::free(g_WaveviewWorkingSelection);
    g_WaveviewWorkingSelection = nullptr;
  }
  g_TLNoteLevelThreshold = 100.0f;
  g_TLAutoRhythmUpdate = 1;
  g_TLKeySetForAllTracks = 0;
}
