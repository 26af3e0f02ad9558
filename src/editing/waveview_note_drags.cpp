// The note drags' arithmetic: every update starts again from the copies taken at the button-down,
// so a long drag gathers no rounding, and an update that breaks a limit falls back to the last
// accepted one.
#include "editing/waveview_note_drags.h"

#include <algorithm>
#include <cmath>

#include "analysis/notes/note_measures.h"
#include "editing/edit_track_access.h"
#include "editing/editing_globals.h"
#include "editing/shared_edits.h"
#include "editing/waveview_drags.h"
#include "platform/platform_globals.h"
#include "platform/tasks/tasks.h"
#include "rhythm/rhythm_recalc.h"
#include "song/note_analysis.h"
#include "song/note_editing.h"
#include "song/note_helpers.h"
#include "song/note_operations.h"
#include "song/note_selections.h"
#include "song/note_split.h"
#include "song/song_globals.h"
#include "song/undo_store.h"
#include "song/unit_conversion.h"
#include "song/waveview_view_state.h"

namespace {

// Analysis flag bit 13, which like the percussive bit keeps a note's pitch out of a pitch move.
constexpr uint16_t kAnalysisFixedPitch = 0x2000;
// Re-transcription options of the drags (rhythm_recalc.h flag bits).
constexpr uint32_t kRecalcMoved = 0x4;
constexpr uint32_t kRecalcStartEdge = 0xC;
constexpr uint32_t kRecalcJoinedEdge = 0x100;
constexpr uint32_t kRecalcEndEdge = 0x200008;
// The velocity that continues the level of the frame before (`SetNoteVelocityLevel`).
constexpr int32_t kVelocityContinue = 255;
// The smallest stretch factor an edge drag applies.
constexpr float kLeastStretch = 0.05f;

WaveviewDragState& Drag() { return g_WaveviewDragState; }

double FramePeriod() {
  const TLTrack* track = EditCurrentTrack();
  return track != nullptr ? track->framePeriod : 0.0;
}

TLNoteList* CurrentNotes() {
  TLTrack* track = EditCurrentTrack();
  return track != nullptr ? &track->lists[0] : nullptr;
}

// The note of saved entry j now: found by its analysis (the list is re-sorted during a drag),
// else by its index at the start. Null when it is gone.
TLNote* LiveNote(size_t j, int32_t* index = nullptr) {
  TLNoteList* list = CurrentNotes();
  if (list == nullptr) return nullptr;
  const WaveviewDragState& d = Drag();
  const TLNoteAnalysis* analysis =
      d.savedNotes[j].partCount > 0 ? d.savedNotes[j].parts[0].analysis : nullptr;
  if (analysis != nullptr) {
    for (uint32_t i = 0; i < list->count; ++i) {
      if (list->notes[i].partCount > 0 && list->notes[i].parts[0].analysis == analysis) {
        if (index != nullptr) *index = static_cast<int32_t>(i);
        return &list->notes[i];
      }
    }
    return nullptr;
  }
  const int32_t i = d.savedIndices[j];
  if (i < 0 || static_cast<uint32_t>(i) >= list->count) return nullptr;
  if (index != nullptr) *index = i;
  return &list->notes[i];
}

// The saved entry of the note the drag began on (-1 when it was not selected).
int32_t HitEntry() {
  const WaveviewDragState& d = Drag();
  for (size_t j = 0; j < d.savedIndices.size(); ++j)
    if (d.savedIndices[j] == d.hitNote) return static_cast<int32_t>(j);
  return -1;
}

// Puts back what a drag changes: the three time pairs, each part's pitch and frequency, the level.
void RestoreNote(TLNote& note, const TLNote& from) {
  note.chordStart = from.chordStart;
  note.chordEnd = from.chordEnd;
  note.detectedStart = from.detectedStart;
  note.detectedEnd = from.detectedEnd;
  note.start = from.start;
  note.end = from.end;
  for (int k = 0; k < kTLMaxNoteParts; ++k) {
    note.parts[k].pitch = from.parts[k].pitch;
    note.parts[k].frequency = from.parts[k].frequency;
  }
  note.level = from.level;
}

bool FixedPitch(const TLNote& note) {
  const TLNoteAnalysis* a = note.partCount > 0 ? note.parts[0].analysis : nullptr;
  return a != nullptr && (IsPercussive(a) || (a->flags & kAnalysisFixedPitch) != 0);
}

bool InRange(float hz) { return hz >= kDragLowestFrequency && hz <= kDragHighestFrequency; }

// Sets every analysed frame of note `index` to its saved frequency moved by `ratio` (natural
// log), with its frequency, pitch and detuning mark following; false, with nothing left half done
// for the note's frames set so far, when one would leave the note range.
bool ShiftPitch(TLNote& note, int32_t index, const TLNoteAnalysis* saved, float ratio) {
  TLNoteAnalysis* a = note.partCount > 0 ? note.parts[0].analysis : nullptr;
  if (a == nullptr || saved == nullptr || a->fundamental == nullptr || saved->fundamental == nullptr)
    return true;
  const int32_t frames = std::min(a->endFrame - a->firstFrame, saved->endFrame - saved->firstFrame);
  const int32_t values = IsPercussive(saved) ? std::min(frames, 1) : frames;
  for (int32_t f = 0; f < values; ++f) {
    const float was = saved->fundamental[f];
    if (was == 0) continue;
    const float target = std::exp(std::log(was) + ratio);
    if (!InRange(target)) return false;
    const float now = a->fundamental[f];
    if (now > 0 && now != target) TLScaleNoteFrequency(a, f, target / now);
  }
  note.parts[0].frequency = TLGetNotePartFrequency(&note, -1, -1, 0);
  note.parts[0].pitch = FrequencyToPitch(note.parts[0].frequency, 440.0);
  TLAdjustNoteDetuning(0, index);
  return true;
}

// The earliest start and latest end of the notes as saved at the start.
void SavedSpan(float* earliest, float* latest) {
  *earliest = -1.0f;
  *latest = -1.0f;
  for (const TLNote& n : Drag().savedNotes) {
    if (*earliest < 0 || n.start < *earliest) *earliest = n.start;
    if (n.end > *latest) *latest = n.end;
  }
}

// One pass of a move by dt seconds and `ratio` (natural log of the frequency ratio); false when a
// note would start before 0 or leave the note range (that note is back at its accepted place).
bool MovePass(float dt, float ratio, float acceptedRatio) {
  WaveviewDragState& d = Drag();
  for (size_t j = 0; j < d.savedNotes.size(); ++j) {
    int32_t index = -1;
    TLNote* note = LiveNote(j, &index);
    if (note == nullptr) continue;
    if (d.pitchLock != 0 && FixedPitch(*note)) continue;
    RestoreNote(*note, d.savedNotes[j]);
    if (d.timeLock != 0) {
      for (float* t : {&note->chordStart, &note->chordEnd, &note->detectedStart, &note->detectedEnd,
                       &note->start, &note->end})
        *t += dt;
      if (note->start < 0) {
        RestoreNote(*note, d.acceptedNotes[j]);
        return false;
      }
      ResetNoteLevelFromAnalysis(note);
    }
    if (d.pitchLock != 0 && !ShiftPitch(*note, index, d.savedAnalyses[j], ratio)) {
      ShiftPitch(*note, index, d.savedAnalyses[j], acceptedRatio);
      RestoreNote(*note, d.acceptedNotes[j]);
      return false;
    }
    d.acceptedNotes[j] = *note;
  }
  return true;
}

float PitchRatio(float pointer, bool continuous) {
  const WaveviewDragState& d = Drag();
  const float clamp = std::clamp(pointer, kDragLowestFrequency, kDragHighestFrequency);
  const float start = std::clamp(d.startFrequency, kDragLowestFrequency, kDragHighestFrequency);
  const float r = std::log(clamp) - std::log(start);
  if (continuous) return r;
  return std::copysign(std::round(std::fabs(r) / kSemitoneLog) * kSemitoneLog, r);
}

// One pass of a stretch: `edge` 2 keeps the latest end (anchor) and moves the starts, 3 keeps the
// earliest start and moves the ends. False when a start would fall before 0.
bool StretchPass(int32_t edge, float dt, float anchor, const TLNote& hitSaved) {
  WaveviewDragState& d = Drag();
  const bool start = edge == kDragNoteStartEdge;
  const float hitEdge = start ? hitSaved.start : hitSaved.end;
  const float k =
      start ? (anchor - (dt + hitEdge)) / (anchor - hitEdge) : (dt + hitEdge - anchor) / (hitEdge - anchor);
  if (!(k >= kLeastStretch)) return true;  // too short: the notes stay as they are
  const double period = FramePeriod();
  TLNoteList* list = CurrentNotes();
  for (size_t j = 0; j < d.savedNotes.size(); ++j) {
    int32_t index = -1;
    TLNote* note = LiveNote(j, &index);
    if (note == nullptr) continue;
    const bool hit = d.savedIndices[j] == d.hitNote;
    if (d.joinedEdge != 0 && !hit) continue;
    const TLNote& saved = d.savedNotes[j];
    RestoreNote(*note, saved);
    float s = saved.start, e = saved.end;
    if (start) {
      s = anchor - (anchor - saved.start) * k;
      e = anchor - (anchor - saved.end) * k;
    } else {
      s = (saved.start - anchor) * k + anchor;
      e = (saved.end - anchor) * k + anchor;
    }
    if (s < 0) {
      RestoreNote(*note, d.acceptedNotes[j]);
      return false;
    }
    const bool joined = hit && d.joinedEdge != 0 && d.neighbourNote >= 0 && list != nullptr &&
                        static_cast<uint32_t>(d.neighbourNote) < list->count;
    if (joined && start) {
      TLNote& before = list->notes[d.neighbourNote];
      s = std::max(s, static_cast<float>(before.start + 1.5 * period));
      s = std::min(s, static_cast<float>(e - 2 * period));
      before.end = before.chordEnd = s;
    } else if (joined) {
      TLNote& after = list->notes[d.neighbourNote];
      e = std::min(e, static_cast<float>(after.end - 1.5 * period));
      e = std::max(e, static_cast<float>(s + 2 * period));
      after.start = after.chordStart = e;
    }
    note->start = note->chordStart = s;
    note->end = note->chordEnd = e;
    // A note drawn by this press sounds on through every frame its end is drawn over, at its own
    // frequency and level. A note that was analysed keeps its frames: its analysis is stretched
    // over its new length, so no frame is added, and its unvoiced frames stay unvoiced.
    if (!start && d.newNote != 0) SetNoteVelocityLevel(note, 0, kVelocityContinue);
    ResetNoteLevelFromAnalysis(note);
    d.acceptedNotes[j] = *note;
  }
  d.acceptedShift = dt;
  NoteSelection* selection = g_NoteSelectionList;
  if (selection != nullptr && d.spanAtStart[0] >= 0) {
    if (start) {
      SetCurrentSelectionSpan(anchor - k * (anchor - d.spanAtStart[0]), selection->spanEnd);
    } else {
      SetCurrentSelectionSpan(selection->spanStart, k * (d.spanAtStart[1] - anchor) + anchor);
    }
  }
  return true;
}

// The earliest start and latest end of the selected notes now.
void CurrentSpan(float* earliest, float* latest) {
  *earliest = -1.0f;
  *latest = -1.0f;
  for (size_t j = 0; j < Drag().savedNotes.size(); ++j) {
    const TLNote* n = LiveNote(j);
    if (n == nullptr) continue;
    if (*earliest < 0 || n->start < *earliest) *earliest = n->start;
    if (n->end > *latest) *latest = n->end;
  }
}

void Retranscribe(uint32_t options, float from, float to) {
  if (EditLiveInput() || !(to > from)) return;
  WidenSpanToTouchingNotes(&from, &to);
  Drag().pendingBar = RecalcRhythmForSpan(options, from, to);
}

}  // namespace

bool BeginNoteDrag() {
  if (g_WaveviewDragInProgress != 0 || EditCurrentTrack() == nullptr || g_NoteSelectionList == nullptr)
    return false;
  FreeNoteDragCopies();
  WaveviewDragState& d = Drag();
  TLUndoNoteList undo{};
  InitUndoNoteListForSelection(&undo, false, nullptr);
  TLStoreUndoStep(&undo, 0, g_TLCurrentTrack);
  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  NoteSelection* selection = g_NoteSelectionList;
  if (selection->spanStart >= 0 && selection->spanEnd > selection->spanStart)
    TLDeleteSelectedRange(selection, 1, 1, 0);
  TLNoteList& list = EditCurrentTrack()->lists[0];
  for (uint32_t i = 0; i < selection->count; ++i) {
    const uint32_t index = selection->noteIndices[i];
    if (index >= list.count) continue;
    TLNote& note = list.notes[index];
    if (note.partCount > 0 && note.parts[0].analysis != nullptr && !IsPercussive(note.parts[0].analysis))
      note.parts[0].frequency = TLGetNotePartFrequency(&note, -1, -1, 0);
    TLNoteAnalysis* copy = nullptr;
    if (note.partCount > 0 && note.parts[0].analysis != nullptr &&
        !TLCloneNoteAnalysis(note.parts[0].analysis, &copy, false, false) && copy != nullptr) {
      TLReleaseNoteAnalysis(copy);
      delete copy;
      copy = nullptr;
    }
    if (copy != nullptr) {
      // Its frames made track frames, as the pitch curves' joining reads a copy from before an edit.
      const int32_t startFrame = TimeToFrame(g_TLCurrentTrack, note.start);
      copy->firstFrame += startFrame;
      copy->endFrame += startFrame;
    }
    d.savedNotes.push_back(note);
    d.acceptedNotes.push_back(note);
    d.savedAnalyses.push_back(copy);
    d.savedIndices.push_back(static_cast<int32_t>(index));
  }
  d.spanAtStart[0] = selection->spanStart;
  d.spanAtStart[1] = selection->spanEnd;
  Mutex_Unlock(&g_TLTrackLock);
  return true;
}

void StartNoteDrag(int32_t kind, int32_t x, int32_t y, int32_t hitNote, int32_t neighbourNote,
                   float startFrequency) {
  WaveviewDragState& d = Drag();
  d.startX = x;
  d.startY = y;
  d.lastTick = -1;
  d.lastDx = d.lastDy = -1;
  d.timeLock = d.pitchLock = 0;
  d.startFrequency = d.acceptedFrequency = startFrequency;
  d.acceptedShift = 0;
  d.hitNote = hitNote;
  d.neighbourNote = neighbourNote;
  d.joinedEdge = neighbourNote >= 0 ? 1 : 0;
  d.cancelled = false;
  d.pendingBar = -1;
  d.lastDrawnFrame = -1;
  SetWaveviewDragInProgress(kind);
}

int32_t CurrentDragHitNote() {
  const int32_t entry = HitEntry();
  int32_t index = -1;
  if (entry >= 0) LiveNote(static_cast<size_t>(entry), &index);
  return index;
}

bool ApplyNoteDrag(const NoteDragPointer& p) {
  WaveviewDragState& d = Drag();
  const int32_t kind = g_WaveviewDragInProgress;
  if (kind < kDragNoteMove || kind > kDragNoteEndEdge || d.savedNotes.empty()) return false;
  if (p.dx == d.lastDx && p.dy == d.lastDy) return false;
  d.lastDx = p.dx;
  d.lastDy = p.dy;
  // The direction lock: time once the pointer has gone far enough sideways, pitch once it has
  // gone far enough up or down over a note (at once with Option).
  if (d.timeLock == 0 && d.pitchLock == 0 && std::abs(p.dx) > kDragLockPixels &&
      std::abs(p.dx) >= std::abs(p.dy))
    d.timeLock = 1;
  if (d.timeLock == 0 && d.pitchLock == 0 && d.hitNote >= 0 && (std::abs(p.dy) > kDragLockPixels || p.option))
    d.pitchLock = 1;
  float before0 = 0, before1 = 0;
  CurrentSpan(&before0, &before1);
  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  bool changed = false;
  uint32_t options = kRecalcMoved;
  if (kind == kDragNoteMove) {
    if (d.timeLock == 0 && d.pitchLock == 0) {
      Mutex_Unlock(&g_TLTrackLock);
      return false;  // nothing moves before the direction is known
    }
    const float ratio = PitchRatio(p.frequency, p.option);
    const float acceptedRatio = PitchRatio(d.acceptedFrequency, p.option);
    if (MovePass(d.timeLock != 0 ? p.dtSeconds : 0, ratio, acceptedRatio)) {
      d.acceptedShift = d.timeLock != 0 ? p.dtSeconds : 0;
      d.acceptedFrequency = std::clamp(p.frequency, kDragLowestFrequency, kDragHighestFrequency);
    } else {
      MovePass(d.acceptedShift, acceptedRatio, acceptedRatio);
    }
    if (d.timeLock != 0 && g_NoteSelectionList != nullptr && d.spanAtStart[0] >= 0) {
      SetCurrentSelectionSpan(d.spanAtStart[0] + d.acceptedShift, d.spanAtStart[1] + d.acceptedShift);
    }
    changed = true;
  } else {
    const int32_t hit = HitEntry();
    if (hit >= 0) {
      float earliest = 0, latest = 0;
      SavedSpan(&earliest, &latest);
      const float anchor = kind == kDragNoteStartEdge ? latest : earliest;
      const TLNote hitSaved = d.savedNotes[static_cast<size_t>(hit)];
      if (!StretchPass(kind, p.dtSeconds, anchor, hitSaved))
        StretchPass(kind, d.acceptedShift, anchor, hitSaved);
      options = d.joinedEdge != 0            ? kRecalcJoinedEdge
                : kind == kDragNoteStartEdge ? kRecalcStartEdge
                                             : kRecalcEndEdge;
      changed = true;
    }
  }
  if (changed) {
    TLSortTrackNotes(0, g_TLCurrentTrack, 1, 0, 0, 0);
    float after0 = 0, after1 = 0;
    CurrentSpan(&after0, &after1);
    Retranscribe(options, std::min(before0, after0), std::max(before1, after1));
  }
  Mutex_Unlock(&g_TLTrackLock);
  return changed;
}

bool ApplyPitchDraw(float timeSeconds, float frequency) {
  WaveviewDragState& d = Drag();
  const int32_t entry = HitEntry();
  if (g_WaveviewDragInProgress != kDragPitchDraw || entry < 0 || !(frequency > 0)) return false;
  int32_t index = -1;
  TLNote* note = LiveNote(static_cast<size_t>(entry), &index);
  TLNoteAnalysis* a = note != nullptr && note->partCount > 0 ? note->parts[0].analysis : nullptr;
  if (a == nullptr || a->fundamental == nullptr || IsPercussive(a) || a->endFrame <= a->firstFrame)
    return false;
  const int32_t frames = a->endFrame - a->firstFrame;
  const int32_t track = g_TLCurrentTrack;
  // The time snapped to a frame, within the note; the frame of the analysis under it.
  const float t = std::max(EditSnappedTime(timeSeconds), note->start);
  const float stretch = GetNoteTimeStretch(note, track);
  const int32_t frame = std::clamp(TimeToFrame(track, (t - note->start) / stretch), 0, frames - 1);
  const int32_t noteFrame = TimeToFrame(track, note->start);
  const int32_t pitchBefore = static_cast<int32_t>(std::lround(note->parts[0].pitch));
  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  TLSetNotePartFrequencyAt(note, 0, noteFrame + frame, 1, frequency);
  const int32_t last = d.lastDrawnFrame;
  if (last >= 0 && last < frames && std::abs(frame - last) > 1) {
    const float from = a->fundamental[last];
    const int32_t step = frame > last ? 1 : -1;
    for (int32_t f = last + step; f != frame; f += step) {
      if (from <= 0 || a->fundamental[f] <= 0) continue;  // frames without a pitch stay so
      const float share = static_cast<float>(f - last) / static_cast<float>(frame - last);
      TLSetNotePartFrequencyAt(note, 0, noteFrame + f, 1,
                               std::exp(std::log(from) + share * (std::log(frequency) - std::log(from))));
    }
  }
  d.lastDrawnFrame = frame;
  note->parts[0].frequency = TLGetNotePartFrequency(note, -1, -1, 0);
  note->parts[0].pitch = FrequencyToPitch(note->parts[0].frequency, 440.0);
  TLAdjustNoteDetuning(0, index);
  if (static_cast<int32_t>(std::lround(note->parts[0].pitch)) != pitchBefore) {
    const float from = note->chordStart, to = note->chordEnd;
    TLSortTrackNotes(0, track, 1, 0, 0, 0);
    Retranscribe(kRecalcMoved, from, to);
  }
  Mutex_Unlock(&g_TLTrackLock);
  return true;
}
