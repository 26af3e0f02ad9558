// The edit frame of the track editor: opening and closing a note edit, the span and the index and
// pitch ranges of the current selection, the barline-selection look-up, switching the current
// track and the conversions between bar positions and view times.
#include "editing/edit_frame.h"

#include <algorithm>

#include "audio/playback.h"
#include "editing/editing_globals.h"
#include "editing/note_selection_sets.h"
#include "editing/shared_edits.h"
#include "editing/time_selection.h"
#include "editing/waveview_modes.h"
#include "platform/hooks.h"
#include "platform/messages/message_tables.h"
#include "platform/platform_globals.h"
#include "platform/tasks/tasks.h"
#include "rhythm/score_builder.h"
#include "song/audio_records.h"
#include "song/document_record.h"
#include "song/note_helpers.h"
#include "song/note_operations.h"
#include "song/note_selections.h"
#include "song/note_split.h"
#include "song/song_globals.h"
#include "song/song_state.h"
#include "song/time_base.h"
#include "song/track_editing.h"
#include "song/waveview_records.h"
#include "song/waveview_view_state.h"
#include "waveview/waveview_rows.h"

namespace {

// Units of the looked-up progress title.
constexpr int kProgressTitleUnits = 256;
// Notes and spans within this many seconds of a span edge count as inside it.
constexpr float kSpanTolerance = 0.0001f;
// A time this close to the end of the track counts as the end.
constexpr float kTrackEndTolerance = 0.001f;

uint32_t SelectedCount() { return g_NoteSelectionList != nullptr ? g_NoteSelectionList->count : 0; }

float TrackLength() { return static_cast<float>(TLGetTrackDuration(-1)); }

// The bar count of the rhythm track (the track with the most barlines); 0 without tracks.
float RhythmTrackBarCount() {
  // The negative result is tested before the cast to unsigned, and an index outside the track
  // table counts as no bars, so callers get 0 instead of a read past `g_TLTracks`.
  const int32_t rhythm = TLGetLongestTrack();
  if (rhythm < 0 || static_cast<uint32_t>(rhythm) >= g_TLTrackCount) {
    return 0.0f;
  }
  return static_cast<float>(g_TLTracks[rhythm].barCount);
}

// The notes an edit concerns: the current track's with every track, else the selected ones.
uint32_t EditedNoteCount(uint8_t allTracks) {
  // `BeginNoteEdit` uses this count only to decide whether a progress report is worth opening.
  // With `allTracks` it counts the current track alone, although the undo step then covers every
  // track.
  const TLTrack* track = EditCurrentTrack();
  if (allTracks != 0) {
    return track != nullptr ? track->lists[0].count : 0;
  }
  return SelectedCount();
}

// False when the step's files could not be written (reported): the edit must not go on.
bool StoreUndoStepForEdit(uint8_t allTracks, uint8_t wholeTrack) {
  TLUndoNoteList list{};
  // `wholeTrack` is tested first and wins when both flags are set.
  if (wholeTrack != 0) {
    InitUndoNoteListForTrack(&list, g_TLCurrentTrack);
  } else if (allTracks != 0) {
    uint32_t notes = 0;
    // The notes of every track are totalled first because the list is set up with its note count
    // before the tracks are added to it.
    for (uint32_t track = 0; track < g_TLTrackCount; ++track) notes += g_TLTracks[track].lists[0].count;
    InitUndoNoteList(&list, g_TLCurrentTrack, static_cast<int32_t>(notes));
    for (uint32_t track = 0; track < g_TLTrackCount; ++track) {
      AddTrackNotesToUndoList(&list, static_cast<int32_t>(track));
    }
  } else {
    InitUndoNoteListForSelection(&list, false, nullptr);
  }
  // A false result from the store does not by itself stop the edit; it does so only when
  // `TLLastUndoStoreFailed` also reports a failure.
  return TLStoreUndoStep(&list, 0, g_TLCurrentTrack) || !TLLastUndoStoreFailed();
}

}  // namespace

TLNote* EditCurrentNote(int32_t note) {
  TLTrack* track = EditCurrentTrack();
  if (track == nullptr || note < 0 || static_cast<uint32_t>(note) >= track->lists[0].count) {
    return nullptr;
  }
  // This points into the track's own note array, not at a copy, so a write through it changes the
  // track.
  return &track->lists[0].notes[note];
}

TLNote* EditSelectedNote(uint32_t entry) {
  const NoteSelection* selection = g_NoteSelectionList;
  if (selection == nullptr || entry >= selection->count) {
    return nullptr;
  }
  // `entry` is a place in the selection, while the value stored there is a note index. That index
  // is checked again against the current track's note count, so an entry beyond the list gives
  // null.
  return EditCurrentNote(static_cast<int32_t>(selection->noteIndices[entry]));
}

TLNoteAnalysis* EditNoteAnalysis(const TLNote* note) {
  return note != nullptr && note->partCount > 0 ? note->parts[0].analysis : nullptr;
}

bool BeginNoteEdit(const char* progressKey, uint8_t allTracks, uint8_t wholeTrack, uint8_t undo) {
  const TLTrack* track = EditCurrentTrack();
  // These checks come before anything changes, so an edit refused here leaves playback running.
  if (TLIsInputBusy() || track == nullptr || track->frameCount == 0 || track->lists[0].count == 0 ||
      (SelectedCount() == 0 && allTracks == 0)) {
    return false;
  }
  TLStopPlayback(false);
  // The undo step is stored before the lock is taken, which lets this failure return without an
  // unlock. Playback has already been stopped by then.
  if (undo != 0 && !StoreUndoStepForEdit(allTracks, wholeTrack)) {
    return false;
  }
  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  TLDeleteSelectedRange(g_NoteSelectionList, 1, 1, 0);
  // For a selection edit the count is read after the trim above, so a selection cut down to one
  // note opens no progress report.
  if (progressKey != nullptr && EditedNoteCount(allTracks) >= 2) {
    TCHAR title[kProgressTitleUnits] = {};
    Msg_LookupKey(progressKey, title, kProgressTitleUnits);
    g_Hooks.progressBegin(title);
    g_Hooks.progressSet(0);
  }
  return true;
}

void EndNoteEdit() {
  // Call this only after `BeginNoteEdit` returned true, since a refused edit holds no lock. The
  // lock is released first, so the hooks below run outside this edit's hold on it.
  Mutex_Unlock(&g_TLTrackLock);
  g_Hooks.progressEnd();
  g_Hooks.refreshWaveviewIf(0);
  SetProjectModified(0, g_TLCurrentTrack);
}

int32_t GetSelectionTimeSpan(double* start, double* end, const NoteSelection* selection) {
  *start = -1.0;
  *end = -1.0;
  // A null `selection` stands for the current one, and 0 is returned when that is missing too.
  if (selection == nullptr) {
    selection = g_NoteSelectionList;
  }
  if (selection == nullptr) {
    return 0;
  }
  // The result tells the caller what is selected: 2 for notes or barlines, 1 for a time span
  // longer than half a frame, 0 for nothing usable. Notes and barlines count only outside
  // time-range mode and with no time selection shown; notes take precedence over barlines.
  if (TimeRangeMode == 0 && g_TimeSelectionShown == 0 &&
      (selection->count > 0 || g_BarlineSelection.count > 0)) {
    if (selection->count > 0) {
      float from = -1.0f;
      float to = -1.0f;
      GetNoteSelectionTimeSpan(&from, &to, false, selection);
      // Without a valid span both outputs stay -1, yet the result is still 2, so callers must
      // check the times as well.
      if (from >= 0.0f && to >= 0.0f) {
        *start = from;
        *end = to;
      }
      return 2;
    }
    // Barlines only: the start stays -1, which sends Delete straight to barline removal.
    int32_t lowest = 0;
    int32_t highest = 0;
    GetSelectedBarlineRange(&lowest, &highest);
    const TLTrack* track = EditCurrentTrack();
    if (track != nullptr && highest >= 0 && static_cast<uint32_t>(highest) < track->barCount) {
      *end = track->barTimes[highest];
    }
    return 2;
  }
  const float from = selection->spanStart;
  const float to = selection->spanEnd;
  if (from < 0.0f || to < 0.0f) {
    return 0;
  }
  // The times are handed out only for a shown time selection. Otherwise the outputs stay -1 even
  // when the result below is 1.
  if (g_TimeSelectionShown != 0) {
    *start = from;
    *end = to;
  }
  const TLTrack* track = EditCurrentTrack();
  const double halfFrame = track != nullptr ? track->framePeriod / 2.0 : 0.0;
  // With a frame period of 0.010 s the limit is 0.005 s: a span from 2.000 to 2.004 gives 0, one
  // from 2.000 to 2.010 gives 1. Without a current track the limit is 0 and any positive length
  // gives 1.
  return static_cast<double>(to) - from > halfFrame ? 1 : 0;
}

void GetSelectedNoteIndexRange(int32_t* lowest, int32_t* highest) {
  *lowest = -1;
  *highest = -1;
  const NoteSelection* selection = g_NoteSelectionList;
  // Every entry is compared, so the selection need not be in index order: entries 7, 3, 5 give 3
  // and 7. The first entry sets both results, because the starting -1 would otherwise win every
  // minimum.
  for (uint32_t at = 0; selection != nullptr && at < selection->count; ++at) {
    const auto index = static_cast<int32_t>(selection->noteIndices[at]);
    *lowest = at == 0 ? index : std::min(*lowest, index);
    *highest = at == 0 ? index : std::max(*highest, index);
  }
}

void GetSelectedNotePitchRange(int32_t note, uint8_t* lowest, uint8_t* highest) {
  *lowest = 255;
  *highest = 0;
  const TLTrack* track = EditCurrentTrack();
  if (track == nullptr || note < 0 || static_cast<uint32_t>(note) >= track->lists[0].count ||
      !FindNoteInSelection(g_NoteSelectionList, static_cast<uint32_t>(note), -1, nullptr)) {
    return;
  }
  // Adding 0.5 before the truncating cast rounds to the nearest whole pitch: 60.4 gives 60 and
  // 60.5 gives 61. The clamp keeps the value within what `uint8_t` can hold.
  const float pitch = std::clamp(track->lists[0].notes[note].parts[0].pitch + 0.5f, 0.0f, 255.0f);
  *lowest = static_cast<uint8_t>(pitch);
  *highest = *lowest;
}

void SelectNotesInTimeSelection(uint8_t touching) {
  TLClearNoteSelection(0);
  const TLTrack* track = EditCurrentTrack();
  const NoteSelection* selection = g_NoteSelectionList;
  if (track == nullptr || selection == nullptr) {
    return;
  }
  const float from = selection->spanStart;
  const float to = selection->spanEnd;
  for (uint32_t at = 0; at < track->lists[0].count; ++at) {
    const TLNote& note = track->lists[0].notes[at];
    if (!NotePassesLevelFilter(&note, -1, -1.0f)) {
      continue;
    }
    // For a span from 1.0 to 2.0, a note from 0.5 to 1.2 is taken only with `touching`; without it
    // both ends must lie inside. The tolerance widens the span at both edges, so a note that
    // merely meets an edge also counts as touching.
    const bool wanted = touching != 0
                            ? note.end >= from - kSpanTolerance && note.start <= to + kSpanTolerance
                            : note.start >= from - kSpanTolerance && note.end <= to + kSpanTolerance;
    if (wanted) {
      TLSelectNote(static_cast<int32_t>(at), nullptr, nullptr);
    }
  }
}

bool SelectCurrentTrack(int32_t track, int32_t keepPointer) {
  (void)keepPointer;  // the view keeps its own scroll: no reference point to hold here
  if (TLIsInputBusy() || track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount) {
    return false;
  }
  TLStopPlayback(false);
  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  NoteSelection* selection = g_NoteSelectionList;
  // The span is turned into bar positions while the old track is still current, because the times
  // belong to that track. Without a span the positions stored earlier remain and are the ones used
  // for the marker below.
  if (selection != nullptr && selection->spanStart >= 0.0f) {
    g_TimeSelectionBarSpan[0] = g_Hooks.viewTimeToBarPosition(selection->spanStart);
    g_TimeSelectionBarSpan[1] = g_Hooks.viewTimeToBarPosition(selection->spanEnd);
  }
  SetCurrentTrack(track);
  const TLTrack& record = g_TLTracks[track];
  SetNoteMode((record.flags & kTLTrackFlagSequence) != 0 ? kNoteModePitchBend : kNoteModeNotes, 0);
  g_Hooks.notifyWaveChanged();
  CheckNoteLevelsPresent();
  TLSetTrackInstrument(record.instrumentName, 0, 0);
  SetSongTempo(TLGetSongTempo());
  GetScoreBuilder()->Reset();
  EmptyCurrentSelection();
  ClearBarlineSelection();
  // In time-range mode neither the marker nor the shown flag is touched.
  if (TimeRangeMode == 0 && selection != nullptr) {
    if (g_TimeSelectionBarSpan[0] >= 0.0f) {
      // A zero-length marker at the same bar position of the new track.
      const auto marker = static_cast<float>(BarPositionToViewTime(g_TimeSelectionBarSpan[0]));
      // A position at or beyond the new track's end sets no span. It remains in
      // `g_TimeSelectionBarSpan`, where `GetPasteBarPosition` can still find it.
      if (marker < TrackLength()) {
        SetCurrentSelectionSpan(marker, marker);
      }
      SetTimeSelectionShown(1);
    } else {
      SetTimeSelectionShown(0);
    }
  }
  g_Hooks.updateWaveviewExtent();
  g_Hooks.updateWaveviewScrollbars(0, 0, 1);
  g_Hooks.scrollFrequencyToNoteAt(-1, 0);
  g_Hooks.requestWaveviewRedraw();
  Mutex_Unlock(&g_TLTrackLock);
  return true;
}

float GetInsertionTime(uint8_t endWhenNone) {
  const float none = endWhenNone != 0 ? TrackLength() : 0.0f;
  const NoteSelection* selection = g_NoteSelectionList;
  if (g_TimeSelectionShown != 0) {
    // A shown time selection without a start goes straight to the fallback; selected notes are not
    // consulted.
    return selection != nullptr && selection->spanStart >= 0.0f ? selection->spanStart : none;
  }
  // Entry 0 is the first in the selection's own order; no search for the earliest start is made.
  const TLNote* first = EditSelectedNote(0);
  return first != nullptr ? first->start : none;
}

float GetSelectionEndTime() {
  const NoteSelection* selection = g_NoteSelectionList;
  // Unlike in `GetInsertionTime`, a shown selection without an end falls through to the selected
  // notes.
  if (g_TimeSelectionShown != 0 && selection != nullptr && selection->spanEnd >= 0.0f) {
    return selection->spanEnd;
  }
  const uint32_t count = SelectedCount();
  // The count is tested first because `count - 1` would wrap around for an empty selection.
  const TLNote* last = count > 0 ? EditSelectedNote(count - 1) : nullptr;
  return last != nullptr ? last->end : TrackLength();
}

float GetPasteBarPosition() {
  const float time = GetInsertionTime(1);
  // In a 10 s track a time of 9.5 is converted through the bar grid, while 9.9995 counts as the
  // end and takes the fallbacks below.
  if (time < TrackLength() - kTrackEndTolerance) {
    return g_Hooks.viewTimeToBarPosition(time);
  }
  // The bar position kept from a track switch can lie past this track's end, which a time within
  // the track could not express.
  if (g_TimeSelectionBarSpan[0] >= 0.0f) {
    return g_TimeSelectionBarSpan[0];
  }
  return RhythmTrackBarCount();
}

float GetSelectionEndBarPosition() {
  const float end = GetSelectionEndTime();
  if (end < TrackLength() - kTrackEndTolerance) {
    return g_Hooks.viewTimeToBarPosition(end);
  }
  if (g_TimeSelectionBarSpan[1] >= 0.0f) {
    return g_TimeSelectionBarSpan[1];
  }
  // With no stored end either, the position is the bar count of the track with the most barlines,
  // which may exceed the current track's.
  return RhythmTrackBarCount();
}

bool GetShownTimeSelectionSpan(float* start, float* end) {
  // On false the outputs are left unwritten, so callers must test the result before reading them.
  if (!IsTimeSelectionShown()) return false;
  double from = -1;
  double to = -1;
  GetSelectionTimeSpan(&from, &to);
  *start = static_cast<float>(from);
  *end = static_cast<float>(to);
  return true;
}
