// Separating a track's notes into one track per recognised instrument (Notes > Transcribe).
#include "editing/instrument_separation.h"

#include <algorithm>
#include <vector>

#include "audio/playback.h"
#include "editing/note_clipboard.h"
#include "platform/hooks.h"
#include "platform/messages/message_box.h"
#include "platform/messages/message_tables.h"
#include "platform/messages/messages.h"
#include "platform/platform_globals.h"
#include "platform/tasks/tasks.h"
#include "rhythm/rhythm_recalc.h"
#include "rhythm/score_builder.h"
#include "song/audio_records.h"
#include "song/document_record.h"
#include "song/note_analysis.h"
#include "song/note_helpers.h"
#include "song/note_operations.h"
#include "song/rip_list.h"
#include "song/song_globals.h"
#include "song/song_state.h"
#include "song/time_base.h"
#include "song/track_editing.h"
#include "song/undo_store.h"

namespace {

constexpr int32_t kLogScaleMode = 32;
// The whole track transcribed again at the song tempo.
constexpr uint32_t kRecalcWholeTrack = kRecalcNotesChanged | kRecalcAtTempo;
// Hand assignments of instruments after which the separation no longer asks first.
constexpr int32_t kAssignmentsBeforeAsking = 2;

bool IsRealInstrument(uint16_t id) { return id != 0 && id != kTLNoInstrument; }

uint16_t NoteInstrument(const TLNote& note) {
  const TLNoteAnalysis* analysis = note.partCount > 0 ? note.parts[0].analysis : nullptr;
  return analysis == nullptr ? kTLNoInstrument : analysis->instruments[0].instrumentId;
}

uint16_t TrackInstrument(const TLTrack& track) {
  const auto id = static_cast<uint16_t>(track.separatedInstrument);
  return id == 0 ? kTLNoInstrument : id;
}

bool IsSequenceTrack(int32_t track) { return (g_TLTracks[track].flags & kTLTrackFlagSequence) != 0; }

// Whether the user wants to go on; asked only while few instruments were assigned by hand.
bool ConfirmSeparation() {
  if (g_TLInstrumentAssignments >= kAssignmentsBeforeAsking) return true;
  TCHAR title[256];
  TCHAR text[1024];
  Msg_LookupKey("MGS_TLwarning", title, 256);
  Msg_LookupKey("MGS_TLassigninstruments", text, 1024);
  if (ShowMessageBox(text, title, kMBYesNoCancel | kMBIconQuestion) == kIDCancel) return false;
  SetInstrumentAssignments(kAssignmentsBeforeAsking);
  return true;
}

// The checks before anything changes: a report and false when there is nothing to separate.
bool HasNotesToSeparate(int32_t source) {
  const TLNoteList& list = g_TLTracks[source].lists[0];
  uint32_t shown = 0;
  uint32_t withInstrument = 0;
  for (uint32_t n = 0; n < list.count; ++n) {
    if (!NotePassesLevelFilter(&list.notes[n], source, -1.0f)) continue;
    ++shown;
    if (IsRealInstrument(NoteInstrument(list.notes[n]))) ++withInstrument;
  }
  if (shown == 0) {
    Msg_Report(0, "MGS_TLnonotestosep");
    return false;
  }
  if (withInstrument == 0) {
    Msg_Report(0, "MGS_TLnoinststosep");
    return false;
  }
  return true;
}

bool StoreUndoOfAllNotes(int32_t current) {
  int32_t notes = 0;
  for (uint32_t t = 0; t < g_TLTrackCount; ++t) notes += static_cast<int32_t>(g_TLTracks[t].lists[0].count);
  TLUndoNoteList list{};
  InitUndoNoteList(&list, current, notes);
  for (uint32_t t = 0; t < g_TLTrackCount; ++t) AddTrackNotesToUndoList(&list, static_cast<int32_t>(t));
  return TLStoreUndoStep(&list, 0, current) || !TLLastUndoStoreFailed();
}

// Copies note `n` of `source` to the end of `target` and deletes it from `source`.
void MoveNote(int32_t source, uint32_t n, int32_t target) {
  SetCurrentTrack(target);
  const uint8_t trimTail = IsSequenceTrack(target) ? 0 : 1;
  TLPasteNotesIntoTrack(&g_TLTracks[source].lists[0].notes[n], 1, source, trimTail, -1, 0, 0.0f, 1.0f, 1,
                        nullptr, 0);
  SetCurrentTrack(source);
  TLDeleteNote(n, source, 0);
}

// Moves the notes; the tracks that received notes (the source is not among them).
std::vector<int32_t> MoveNotesToInstrumentTracks() {
  std::vector<int32_t> targets;
  bool fullReported = false;
  uint32_t n = 0;
  while (n < g_TLTracks[g_TLCurrentTrack].lists[0].count) {
    const int32_t source = g_TLCurrentTrack;
    const TLNote& note = g_TLTracks[source].lists[0].notes[n];
    const uint16_t id = NoteInstrument(note);
    if (!NotePassesLevelFilter(&note, source, -1.0f) || !IsRealInstrument(id) ||
        id == TrackInstrument(g_TLTracks[source])) {
      ++n;
      continue;
    }
    int32_t target = FindTrackByInstrumentId(id);
    if (target < 0) {
      target = TLInsertTrackForInstrument(id);  // moves the current track up when before it
      if (target >= 0) {
        for (int32_t& moved : targets) moved += moved >= target ? 1 : 0;
      }
    }
    if (target < 0) {
      if (!fullReported) Msg_Report(0, "MGS_TLMaxTracksReached");
      fullReported = true;
      ++n;
      continue;
    }
    MoveNote(g_TLCurrentTrack, n, target);
    if (std::find(targets.begin(), targets.end(), target) == targets.end()) targets.push_back(target);
  }
  return targets;
}

// Sorts a touched track and, when the sort did not transcribe it, its rhythm over its length.
void ResortTrack(int32_t track) {
  const CurrentTrackScope restore(track);
  const bool transcribed = TLSortTrackNotes(0, track, 1, 0, 0, 0);
  if (!transcribed && !IsSequenceTrack(track) && g_TLTracks[track].lists[0].count > 0) {
    TLResetScoreBuilder();
    RecalcRhythmForSpan(kRecalcWholeTrack, 0.0f, static_cast<float>(TLGetTrackDuration(track)));
  }
}

}  // namespace

void TLSeparateInstruments() {
  if (g_TLTrackCount == 0 || TLIsInputBusy() || g_TLCurrentTrack < 0 ||
      static_cast<uint32_t>(g_TLCurrentTrack) >= g_TLTrackCount) {
    return;
  }
  TLStopPlayback(false);
  if (!HasNotesToSeparate(g_TLCurrentTrack) || !ConfirmSeparation()) return;

  TCHAR progress[256];
  Msg_LookupKey("MGS_TLSeparateInstruments", progress, 256);
  g_Hooks.progressBegin(progress);
  if (!StoreUndoOfAllNotes(g_TLCurrentTrack)) {
    g_Hooks.progressEnd();
    return;
  }
  TLClearNoteSelection(1);
  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  std::vector<int32_t> touched = MoveNotesToInstrumentTracks();
  touched.push_back(g_TLCurrentTrack);
  for (int32_t track : touched) ResortTrack(track);
  if (IsSequenceTrack(g_TLCurrentTrack)) {
    for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
      if (static_cast<int32_t>(t) != g_TLCurrentTrack) {
        SetCurrentTrack(static_cast<int32_t>(t));
        break;
      }
    }
  }
  g_Hooks.setWaveviewScaleMode(kLogScaleMode, 0);
  TLResetScoreBuilder();
  Mutex_Unlock(&g_TLTrackLock);
  UpdateCurrentRipReadState();
  CheckNoteLevelsPresent();
  SetProjectModified(0, -1);
  g_Hooks.progressEnd();
  g_Hooks.requestWaveviewRedraw();
}
