// Deleting and moving notes: the notes and time of a selection's span, the selected notes one by
// one, and moving or copying them to other tracks.
#include "editing/note_deletion.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "audio/playback.h"
#include "editing/edit_track_access.h"
#include "editing/editing_globals.h"
#include "editing/note_clipboard.h"
#include "editing/note_selection_sets.h"
#include "editing/time_range_edits.h"
#include "platform/hooks.h"
#include "platform/input/keys.h"
#include "platform/messages/message_tables.h"
#include "platform/messages/messages.h"
#include "platform/platform_globals.h"
#include "platform/tasks/tasks.h"
#include "rhythm/rhythm_recalc.h"
#include "rhythm/score_builder.h"
#include "song/note_operations.h"
#include "song/note_selections.h"
#include "song/song_globals.h"
#include "song/song_state.h"
#include "song/time_base.h"
#include "song/track_editing.h"
#include "song/track_table.h"
#include "song/undo_store.h"

namespace {

constexpr int kProgressTitleUnits = 256;
// A target shorter than the source by more than this share of a frame period is lengthened.
constexpr double kLengthenSlackFrames = 0.5;
// Pasting more notes than this lets the re-sort use its whole-list sort.
constexpr uint32_t kQuickSortMoveCount = 511;

// Lengthens the current track with silence to `length` seconds when it is shorter by more than
// half a frame period.
void LengthenCurrentTrack(double length) {
  const double present = TLGetTrackDuration(-1);
  const TLTrack& track = g_TLTracks[g_TLCurrentTrack];
  if (length - present > kLengthenSlackFrames * track.framePeriod)
    TLInsertTrackTime(1, present, length - present);
}

// A new track after `source`, set up as its follower and marked; false at the track limit.
bool AddTargetTrack(int32_t source, double length) {
  const auto position = static_cast<uint32_t>(source + 1);
  if (TLAddTrack(position, 1, 1, 0, 1, 0, -1) == kTLTrackRefused) return false;
  const auto added = static_cast<int32_t>(position);
  const TLTrack& from = g_TLTracks[source];
  TLSetFollowerTrack(added, source);
  TLSetTrackWaveSource(added, static_cast<uint8_t>(source));
  SetCurrentTrack(added);
  LengthenCurrentTrack(length);
  SetCurrentTrack(source);
  // The added track takes the source's bar grid (times; the per-bar values cleared) and score start.
  TLSetTrackBarGrid(added, from.gridOrigin, from.barTimes, from.barCount);
  g_Hooks.updateWaveviewExtent();
  TLMarkTrack(added);
  return true;
}

// Pastes the notes `indices` of `source` into the current track at their own times and re-sorts.
void PasteIntoCurrentTrack(int32_t source, const std::vector<uint32_t>& indices, double length) {
  LengthenCurrentTrack(length);
  const TLTrack& target = g_TLTracks[g_TLCurrentTrack];
  const TLTrack& from = g_TLTracks[source];
  float latestEnd = 0.0f;
  uint32_t pasted = 0;
  for (size_t at = 0; at < indices.size(); ++at) {
    const uint32_t note = indices[at];
    if (note >= from.lists[0].count) continue;
    if (std::find(indices.begin(), indices.begin() + static_cast<std::ptrdiff_t>(at), note) !=
        indices.begin() + static_cast<std::ptrdiff_t>(at)) {
      continue;  // listed twice: pasted once
    }
    latestEnd = std::max(latestEnd, TLPasteNotesIntoTrack(&from.lists[0].notes[note], 1, source, 0, -1, 0,
                                                          0.0f, 1.0f, 0, nullptr, 0));
    ++pasted;
  }
  // The target takes the source's bar grid (times; the per-bar values cleared) and score start.
  if (target.barCount == 0 || target.barTimes[target.barCount - 1] < latestEnd)
    TLSetTrackBarGrid(g_TLCurrentTrack, from.gridOrigin, from.barTimes, from.barCount);
  if (!TLSortTrackNotes(0, -1, 1, 0, 0, pasted > kQuickSortMoveCount ? 1 : 0)) {
    TLResetScoreBuilder();
    RecalcRhythmForSpan(kRecalcNotesChanged | kRecalcAtTempo, 0.0f,
                        static_cast<float>(TLGetTrackDuration(-1)));
  }
}

}  // namespace

bool DeleteTimeSelectionSpan(int32_t id, bool undo) {
  const NoteSelection* selection = FindNoteSelection(id);
  if (selection == nullptr) return false;
  const int32_t track = GetNoteSelectionTrack(selection);
  if (track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount) return false;
  const int32_t inSpan = SelectNotesInTimeRange(track, 0, selection->spanStart, selection->spanEnd);
  if (inSpan < 0) return false;
  if (undo) {
    TLUndoNoteList list{};
    InitUndoNoteListForSelection(&list, false, FindNoteSelection(inSpan));
    TLStoreUndoStep(&list, 0, g_TLCurrentTrack);
  }
  const bool deleted = DeleteSelectionNotesAndTime(inSpan, 1);
  DeleteNoteSelection(inSpan);
  return deleted;
}

void TLDeleteSelectedNotes(int32_t* lastDeleted) {
  if (lastDeleted != nullptr) *lastDeleted = -1;
  NoteSelection* selection = g_NoteSelectionList;
  if (selection == nullptr || g_TLCurrentTrack < 0 ||
      static_cast<uint32_t>(g_TLCurrentTrack) >= g_TLTrackCount) {
    return;
  }
  const float spanStart = selection->spanStart;
  const float spanEnd = selection->spanEnd;
  TCHAR title[kProgressTitleUnits] = {};
  Msg_LookupKey("MGS_TLdeletingnotes", title, kProgressTitleUnits);
  g_Hooks.progressBegin(title);
  const uint32_t initial = selection->count;
  uint32_t deleted = 0;
  while (selection->count > 0) {
    const uint32_t note = selection->noteIndices[0];
    const uint32_t before = selection->count;
    TLDeleteNote(note, -1, 0);
    if (selection->count == before) break;  // an index past the notes: nothing to delete
    if (lastDeleted != nullptr) *lastDeleted = static_cast<int32_t>(note);
    ++deleted;
    if ((deleted & 7) == 7) g_Hooks.progressSet(static_cast<int32_t>(deleted * 100 / initial));
    if (Key_IsPressed(kKeyEscape, false)) break;
  }
  g_Hooks.progressEnd();
  const bool recalculated = TLSortTrackNotes(0, -1, 1, 0, 0, 0);
  if (!recalculated && spanEnd >= 0.0f && !EditLiveInput())
    RecalcRhythmForSpan(kRecalcNotesDeleted, spanStart, spanEnd);
}

bool TLMoveSelectedNotesToTrack(bool copy, bool storeUndo) {
  NoteSelection* selection = g_NoteSelectionList;
  if (selection == nullptr || selection->count == 0 || g_TLTrackCount == 0) return true;
  const int32_t source = g_TLCurrentTrack;
  if (source < 0 || static_cast<uint32_t>(source) >= g_TLTrackCount) return true;
  if (storeUndo) {
    TLUndoNoteList list{};
    InitUndoNoteListForTrack(&list, source);
    for (uint32_t track = 0; track < g_TLTrackCount; ++track) {
      if (static_cast<int32_t>(track) != source && g_TLTrackMarks[track] != 0) {
        AddTrackNotesToUndoList(&list, static_cast<int32_t>(track));
      }
    }
    TLStoreUndoStep(&list, 0, source);
  }
  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  const double length = TLGetTrackDuration(source);
  bool anyTarget = false;
  for (uint32_t track = 0; track < g_TLTrackCount; ++track) {
    anyTarget = anyTarget || (static_cast<int32_t>(track) != source && g_TLTrackMarks[track] != 0);
  }
  if (!anyTarget) {
    if (g_TLTrackCount >= TLMaxTracks() || !AddTargetTrack(source, length)) {
      Mutex_Unlock(&g_TLTrackLock);
      Msg_Report(0, "MGS_TLMaxTracksReached");
      return false;
    }
  }
  const std::vector<uint32_t> indices(selection->noteIndices, selection->noteIndices + selection->count);
  {
    const CurrentTrackScope restore;  // the source
    for (uint32_t track = 0; track < g_TLTrackCount; ++track) {
      if (static_cast<int32_t>(track) == source || g_TLTrackMarks[track] == 0) continue;
      SetCurrentTrack(static_cast<int32_t>(track));
      PasteIntoCurrentTrack(source, indices, length);
    }
  }
  // The source's notes did not move: its indices are the ones copied.
  SetCurrentSelectionNotes(indices.data(), static_cast<uint32_t>(indices.size()));
  TLResetScoreBuilder();
  g_Hooks.notifyWaveChanged();
  if (!copy) {
    TLDeleteSelectedNotes(nullptr);
    TLClearNoteSelection(1);
  }
  Mutex_Unlock(&g_TLTrackLock);
  CheckNoteLevelsPresent();
  g_Hooks.requestWaveviewRedraw();
  return true;
}
