// The note clipboard: copying a time range's notes, pasting them (or one note record) into the
// current track, inserting time through the same path, and moving the clipboard in pitch.
#include "editing/note_clipboard.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "analysis/notes/note_phases.h"
#include "editing/edit_track_access.h"
#include "editing/editing_globals.h"
#include "editing/note_selection_sets.h"
#include "editing/shared_edits.h"
#include "editing/time_selection.h"
#include "platform/hooks.h"
#include "platform/messages/messages.h"
#include "platform/platform_globals.h"
#include "rhythm/notation_part_copy.h"
#include "rhythm/rhythm_recalc.h"
#include "song/audio_records.h"
#include "song/instrument_store.h"
#include "song/note_analysis.h"
#include "song/note_groups.h"
#include "song/note_helpers.h"
#include "song/note_operations.h"
#include "song/note_selections.h"
#include "song/note_split.h"
#include "song/song_globals.h"
#include "song/time_base.h"
#include "song/track_editing.h"
#include "song/track_table.h"
#include "song/unit_conversion.h"
#include "song/waveview_records.h"
#include "song/waveview_view_state.h"
#include "waveview/waveview_rows.h"

namespace {

// Notes overlapping a range by no more than this (seconds) do not count as inside it.
constexpr float kOverlapMargin = 0.0001f;
// A copied note reaching more than a frame period plus this (seconds) outside the range is cut.
constexpr double kClampSlack = 0.001;
// A note starting within this many frame periods of the track end is not pasted.
constexpr double kPasteEndFrames = 1.5;
// Paste re-sorts with the quick whole-list sort beyond this many notes.
constexpr uint32_t kQuickSortPasteCount = 1024;
// The flag-word bits a copy and a paste clear.
constexpr uint32_t kPasteClearedFlagBits = 0x20 | 0x40;
// The waveview's pitch range (A0 to C8) that a transposed clipboard stays within.
constexpr float kLowestPitch = 21.0f;
constexpr float kHighestPitch = 108.0f;
// Tuning reference for both conversion directions, so a pitch turned into a frequency and back
// returns to the same value.
constexpr double kReferenceHz = 440.0;

// Gives `note` its own copies of the notation and rest arrays it shares with another record.
void CloneNotation(TLNote* note) {
  for (int32_t at = 0; at < std::min<int32_t>(note->notationCount, kTLMaxNotationParts); ++at) {
    // The element is both source and target of the clone, so its old contents are set aside first.
    const TLNotationPart shared = note->notation[at];
    NotationPartClone(note->notation[at], shared);
  }
  for (int32_t at = 0; at < std::min<int32_t>(note->restCount, kTLMaxRestParts); ++at) {
    const TLNotationPart shared = note->rests[at];
    NotationPartClone(note->rests[at], shared);
  }
}

// The first part decides for the whole note. A note without an analysis counts as not percussive.
bool IsPercussiveNote(const TLNote& note) {
  return note.partCount > 0 && note.parts[0].analysis != nullptr && IsPercussive(note.parts[0].analysis);
}

// `CopyNotesToClipboard` calls this once to count and once to copy, so it must give the same
// answer both times and change nothing.
bool QualifiesForCopy(const TLNote& note, uint32_t index, uint8_t allShown, uint8_t skipPercussive,
                      const NoteSelection* selection, float start, float end) {
  if (!NotePassesLevelFilter(&note, g_TLCurrentTrack, -1.0f)) return false;
  if (skipPercussive != 0 && IsPercussiveNote(note)) return false;
  // For a range of 1.0 to 2.0 s, a note ending at 1.00005 is left out and one ending at 1.001 is
  // taken.
  if (note.start > end - kOverlapMargin || note.end < start + kOverlapMargin) return false;
  return allShown != 0 || FindNoteInSelection(selection, index, -1, nullptr);
}

// The clipboard copy of `source`: its own notation, one analysis slot holding a copy with the
// pending effects applied, cut to the selection (a selection copy) and to the range, times made
// relative to the range start.
void MakeClipboardNote(TLNote* copy, const TLNote& source, uint8_t allShown, const NoteSelection* selection,
                       float start, float end, double period) {
  std::memcpy(copy, &source, sizeof(TLNote));
  CloneNotation(copy);
  // The byte copy still points at the track's analyses. They are cleared here, otherwise
  // `FreeNoteClipboard` would free analyses the track still uses.
  for (int32_t part = 0; part < kTLMaxNoteParts; ++part) copy->parts[part].analysis = nullptr;
  TLNoteAnalysis* withEffects = nullptr;
  if (source.partCount > 0 && source.parts[0].analysis != nullptr &&
      TLApplyNoteEffects(source.parts[0].analysis, &withEffects, kTLEffectsForDrawing,
                         static_cast<float>(period), 1.0f, false, false, -1, nullptr, 0)) {
    copy->parts[0].analysis = withEffects;
  }
  // Set even when no analysis could be made, so a clipboard note can hold one part with a null
  // analysis. Later code has to test for that.
  copy->partCount = 1;
  copy->flagWord &= ~kPasteClearedFlagBits;
  copy->chordLink = kTLUngroupedChordLink;
  if (allShown == 0) TLCropNoteToSelection(copy, selection, -1);
  // With a frame period of 0.01 s the slack is 0.011 s. For a range starting at 1.0, a note
  // starting at 0.995 keeps its start and ends up at -0.005, while one starting at 0.9 is cut to
  // 1.0 and ends up at 0.
  const double slack = period + kClampSlack;
  for (float* time : {&copy->chordStart, &copy->start}) {
    if (*time < start - slack) *time = start;
  }
  for (float* time : {&copy->chordEnd, &copy->end}) {
    if (*time > end + slack) *time = end;
  }
  // Comes last, because the crop and the cuts above compare times on the track's own scale.
  for (float* time : {&copy->chordStart, &copy->start, &copy->chordEnd, &copy->end}) *time -= start;
}

// The latest end among the notes in order up to and including the first one that starts after
// `end`, and the earliest start among the notes backwards up to and including the first one
// that ends before `start`.
void WidenPasteWindow(const TLTrack& track, float* start, float* end) {
  const TLNoteList& list = track.lists[0];
  // `*end` grows inside the loop, so the stop test needs the original value. With a window end of
  // 5 and notes 4 to 5.5, 6 to 7 and 8 to 9, the result is 7.
  const float windowEnd = *end;
  for (uint32_t at = 0; at < list.count; ++at) {
    *end = std::max(*end, list.notes[at].end);
    if (list.notes[at].start > windowEnd) break;
  }
  // Kept for the same reason as the window end: testing against the moving start would carry the
  // walk further back with each long note.
  const float windowStart = *start;
  for (uint32_t at = list.count; at-- > 0;) {
    *start = std::min(*start, list.notes[at].start);
    if (list.notes[at].end < windowStart) break;
  }
  *start = std::max(*start, 0.0f);
}

// Brings the rhythm up to date around the paste position. It does nothing during live input, or
// once the sort or a moved score start has already led to a new transcription.
void RecalculateAfterPaste(float time, bool sortRecalculated) {
  TLTrack* track = EditCurrentTrack();
  if (track == nullptr || EditLiveInput()) return;
  const bool gridAtTempo = (track->flags & kTLTrackFlagGridAtTempo) != 0;
  const bool shared = (track->flags & kTLTrackFlagSharedGrid) != 0;
  // The call stands first so that it runs even when the sort has already recalculated; swapping
  // the two would skip it.
  if (RetranscribeAfterScoreStartMoved() || sortRecalculated) return;
  const float bar = GetBarDuration(false, nullptr);
  // The window reaches one bar to either side, within the track: a paste at 10 s with 2 s bars
  // starts from 8 to 12 s and is then widened to the neighbouring notes.
  float start = std::max(0.0f, time - bar);
  float end = std::min(static_cast<float>(TLGetTrackDuration(-1)), time + bar);
  WidenPasteWindow(*track, &start, &end);
  // In these cases the rhythm is redone from the window start onwards instead of inside the
  // window: for clipboard kind 1, without any barlines, and for a paste beyond the last barline.
  if (g_ClipboardKind == 1 || track->barCount == 0 || time > track->barTimes[track->barCount - 1]) {
    RecalcRhythmFromBar(kRecalcFromFirstNote | (gridAtTempo && !shared ? kRecalcAtTempo : 0), start);
  } else {
    RecalcRhythmForSpan(kRecalcNotesChanged, start, end);
  }
  if (IsTimeSelectionShown() && shared) RecalculateRhythmAtTime(g_TLCurrentTrack, start);
}

// `TLPasteNotesIntoTrack`, saying through `*done` whether the note was pasted.
float PasteNoteRecord(const TLNote* note, uint8_t quiet, int32_t sourceTrack, uint8_t trimTail, int32_t index,
                      uint8_t slotReady, float offset, float timeScale, uint8_t cutAtScoreStart,
                      const TLGroupMapEntry* map, int32_t mapCount, bool* done);

}  // namespace

// Frees what the notes own before the array that holds them. The clipboard itself stays, with its
// length and pitch shift untouched, and its null array and zero count make a second call harmless.
void FreeNoteClipboard(NoteClipboard* clipboard) {
  if (clipboard->notes != nullptr) {
    for (uint32_t at = 0; at < clipboard->count; ++at) {
      TLFreeNoteAnalyses(&clipboard->notes[at], -1);
      TLFreeNoteRecordNotation(&clipboard->notes[at]);
    }
    std::free(clipboard->notes);
  }
  clipboard->notes = nullptr;
  clipboard->count = 0;
}

// Replaces the contents of `target`, or of the global clipboard when it is null. The old notes go
// first, so without a track, without matching notes or without memory the clipboard is left empty.
// Notes are counted first, so that one allocation of the exact size is enough.
void CopyNotesToClipboard(uint8_t allShown, NoteClipboard* target, uint8_t skipPercussive,
                          const NoteSelection* selection, float start, float length) {
  NoteClipboard* clipboard = target != nullptr ? target : &g_NoteClipboard;
  FreeNoteClipboard(clipboard);
  const TLTrack* track = EditCurrentTrack();
  if (track == nullptr) return;
  const float end = start + length;
  const TLNoteList& list = track->lists[0];
  uint32_t count = 0;
  for (uint32_t at = 0; at < list.count; ++at) {
    if (QualifiesForCopy(list.notes[at], at, allShown, skipPercussive, selection, start, end)) ++count;
  }
  if (count == 0) return;
  auto* notes = static_cast<TLNote*>(std::calloc(count, sizeof(TLNote)));
  if (notes == nullptr) return;
  uint32_t copied = 0;
  // The second bound keeps the writes inside the array sized by the first pass.
  for (uint32_t at = 0; at < list.count && copied < count; ++at) {
    if (!QualifiesForCopy(list.notes[at], at, allShown, skipPercussive, selection, start, end)) continue;
    MakeClipboardNote(&notes[copied++], list.notes[at], allShown, selection, start, end, track->framePeriod);
  }
  // Handed over only when filled, so the clipboard does not show half-made records.
  clipboard->notes = notes;
  clipboard->count = copied;
}

// Fills the global clipboard from the part of the range that lies inside the track. It returns
// true even if no note matched, since the length alone is enough for `TLInsertOrPasteAtTime` to
// insert time.
bool TLCopyTimeRange(uint8_t quiet, float start, float length) {
  if (TLIsInputBusy() || EditCurrentTrack() == nullptr) return false;
  int32_t firstFrame = 0;
  int32_t frames = 0;
  if (!ClampTimeRangeToTrack(&start, &length, &firstFrame, &frames) || frames <= 0) return false;
  const NoteSelection* selection = g_NoteSelectionList;
  int32_t temporary = -1;
  // Clipboard kind 1 copies by time span, so the notes are gathered into a temporary selection
  // over the current selection's span. It must live until the copy is finished and is deleted
  // afterwards.
  if (g_ClipboardKind == 1 && selection != nullptr) {
    temporary = SelectNotesInTimeRange(g_TLCurrentTrack, 0, selection->spanStart, selection->spanEnd);
    if (temporary < 0) {
      Msg_ReportText(0, u"There was a problem adding notes to the clipboard (2).");
      return false;
    }
    selection = FindNoteSelection(temporary);
  }
  // `quiet` is passed on as `allShown`, so a quiet copy takes notes whether or not they are
  // selected.
  CopyNotesToClipboard(quiet, nullptr, 0, selection, start, length);
  if (temporary >= 0) DeleteNoteSelection(temporary);
  // Set after the copy and taken from the clamped length, which is the time a later paste
  // occupies.
  g_NoteClipboard.length = length;
  return true;
}

// Returns the end of the pasted note, or `offset` when nothing was pasted. Callers that must know
// whether the paste succeeded use `PasteNoteRecord` instead.
float TLPasteNotesIntoTrack(const TLNote* note, uint8_t quiet, int32_t sourceTrack, uint8_t trimTail,
                            int32_t index, uint8_t slotReady, float offset, float timeScale,
                            uint8_t cutAtScoreStart, const TLGroupMapEntry* map, int32_t mapCount) {
  bool done = false;
  return PasteNoteRecord(note, quiet, sourceTrack, trimTail, index, slotReady, offset, timeScale,
                         cutAtScoreStart, map, mapCount, &done);
}

namespace {

// Copies one record into the current track, shifts and scales its times, and gives it its own
// notation and analyses. `*done` becomes true only at the end, so the early returns report a
// refusal. With `slotReady` the caller has opened the slot and must remove it again after a
// refusal.
float PasteNoteRecord(const TLNote* note, uint8_t quiet, int32_t sourceTrack, uint8_t trimTail, int32_t index,
                      uint8_t slotReady, float offset, float timeScale, uint8_t cutAtScoreStart,
                      const TLGroupMapEntry* map, int32_t mapCount, bool* done) {
  *done = false;
  TLTrack* track = EditCurrentTrack();
  if (track == nullptr || note == nullptr) return offset;
  TLNoteList& list = track->lists[0];
  // A negative index appends the note.
  if (index < 0) index = static_cast<int32_t>(list.count);
  const double trackLength = TLGetTrackDuration(-1);
  // On a 60 s track with a frame period of 0.01 s, notes that would start at 59.985 s or later are
  // refused. The test comes before a slot is opened, so a refusal here leaves the list unchanged.
  if (note->start * timeScale + offset >= trackLength - kPasteEndFrames * track->framePeriod) return offset;
  if (slotReady == 0) {
    // An index equal to the count is valid here because it appends. With a ready slot the index
    // must name an existing record, hence the stricter test below.
    if (static_cast<uint32_t>(index) > list.count || !TLOpenNoteSlots(static_cast<uint32_t>(index), 1))
      return offset;
  } else if (static_cast<uint32_t>(index) >= list.count) {
    return offset;
  }
  if (note->partCount > 0 && note->parts[0].analysis != nullptr) {
    TLAddTrackInstrument(note->parts[0].analysis->instruments[0].instrumentId, false, -1, sourceTrack);
  }
  // Bound only after the slot has been opened, as opening one may change the list's array.
  TLNote& pasted = list.notes[index];
  std::memcpy(&pasted, note, sizeof(TLNote));
  CloneNotation(&pasted);
  // Scaled first, then shifted: a relative time of 1.5 s at scale 2 and offset 10 lands at 13 s.
  for (float* time : {&pasted.chordStart, &pasted.start, &pasted.chordEnd, &pasted.end}) {
    *time = *time * timeScale + offset;
  }
  pasted.flagWord &= ~kPasteClearedFlagBits;
  pasted.chordLink = kTLUngroupedChordLink;
  // A group id means something only in its own track or through a map.
  if (map != nullptr) {
    TLRemapNoteGroup(index, map, mapCount, sourceTrack, -1);
  } else if (sourceTrack != g_TLCurrentTrack) {
    pasted.groupId = 0;
  }
  if (g_ClipboardKind == 2 && quiet == 0) {
    AddNoteToSelectionNode(g_NoteSelectionList, g_TLCurrentTrack, static_cast<uint32_t>(index), 1, nullptr);
  }
  for (int32_t part = 0; part < pasted.partCount && part < kTLMaxNoteParts; ++part) {
    const TLNoteAnalysis* shared = pasted.parts[part].analysis;
    // Cleared before cloning, so a failed clone leaves a null slot rather than a pointer to the
    // source's analysis, which two notes would then own.
    pasted.parts[part].analysis = nullptr;
    TLNoteAnalysis* own = nullptr;
    if (shared != nullptr && TLCloneNoteAnalysis(shared, &own, false, true)) {
      pasted.parts[part].analysis = own;
    } else {
      delete own;
    }
  }
  // Needs the final start time, so it has to follow the scaling. A note starting at 1.0 with the
  // score start at 1.5 loses its first 0.5 s.
  if (cutAtScoreStart != 0 && pasted.start < track->gridOrigin) {
    TLTrimNote(index, 0, -1, track->gridOrigin - pasted.start);
  }
  if (trimTail != 0) TLTrimQuietNoteTail(&pasted);
  *done = true;
  // Read after both trims, so the caller gets the end as it now stands in the track.
  return pasted.end;
}

}  // namespace

// Opens one block of slots at the paste position, fills it from the clipboard, removes the slots
// of refused notes and sorts the track. An empty clipboard still resets the barline selection and
// brings the rhythm up to date.
bool TLPasteClipboard(uint8_t quiet, NoteClipboard* clipboard, uint8_t clearSelection, float time,
                      float timeScale) {
  if (clipboard == nullptr) clipboard = &g_NoteClipboard;
  TLTrack* track = EditCurrentTrack();
  if (track == nullptr) return false;
  // Must precede the pasting, because `PasteNoteRecord` may add the new notes to the selection.
  if (clearSelection != 0) TLClearNoteSelection(1);
  bool sortRecalculated = false;
  if (clipboard->count > 0) {
    TLNoteList& list = track->lists[0];
    // Finds the first note that starts after `time`, so notes starting exactly there stay in front
    // of the pasted ones.
    uint32_t index = 0;
    while (index < list.count && !(list.notes[index].start > time)) ++index;
    // Opening the whole block at once keeps the target indices fixed during the loop, which is why
    // the notes are pasted with `slotReady` set.
    if (!TLOpenNoteSlots(index, clipboard->count)) return false;
    int32_t mapCount = 0;
    // One map serves the whole clipboard, so notes that shared a group there are remapped
    // consistently.
    TLGroupMapEntry* map =
        TLMapNoteGroups(clipboard->notes, static_cast<int32_t>(clipboard->count), &mapCount, -1, -1);
    std::vector<uint8_t> pasted(clipboard->count, 0);
    for (uint32_t k = 0; k < clipboard->count; ++k) {
      bool done = false;
      PasteNoteRecord(&clipboard->notes[k], quiet, -1, 0, static_cast<int32_t>(index + k), 1, time, timeScale,
                      0, map, mapCount, &done);
      // A refused note would leave an empty record behind: its slot goes again below.
      pasted[k] = done ? 1 : 0;
    }
    std::free(map);
    // Runs backwards so that a deletion does not shift slots still to be visited. If notes 1 and 3
    // were refused, `index + 3` goes first and `index + 1` is still right.
    for (uint32_t k = clipboard->count; k-- > 0;) {
      if (pasted[k] == 0) TLDeleteNote(index + k, -1, 0);
    }
    sortRecalculated = TLSortTrackNotes(0, -1, 1, index, 0, clipboard->count > kQuickSortPasteCount ? 1 : 0);
  }
  ClearBarlineSelection();
  RecalculateAfterPaste(time, sortRecalculated);
  return true;
}

// A positive `length` inserts that much empty time; otherwise the clipboard is pasted and its own
// length is used. For clipboard kind 1 a gap is opened before the paste, so that later material
// moves on instead of being overlapped.
bool TLInsertOrPasteAtTime(uint8_t quiet, float time, float length) {
  TLTrack* track = EditCurrentTrack();
  // Recording and the MIDI import insert time (quietly) while input is busy: only an
  // interactive call is refused then.
  if (track == nullptr || (quiet == 0 && TLIsInputBusy()) || g_ClipboardKind == 0) return false;
  // The clamped copies serve only to check the position and to find its frame. The work below goes
  // on with `time` as given.
  float clampedStart = time;
  float clampedLength = 0.0f;
  int32_t timeFrame = 0;
  int32_t frames = 0;
  // Written as a negated comparison so that a NaN period is refused too. The period is a divisor
  // further down.
  if (!(track->framePeriod > 0.0) ||
      !ClampTimeRangeToTrack(&clampedStart, &clampedLength, &timeFrame, &frames)) {
    return false;
  }
  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  const double period = track->framePeriod;
  float inserted = 0.0f;
  int32_t insertedFrames = 0;
  if (length > 0.0f) {
    // The small addition keeps a length just below a whole frame from losing that frame. 0.29 as a
    // float is slightly under 0.29, so at a period of 0.01 it would be cut to 28 frames instead of
    // 29.
    insertedFrames = static_cast<int32_t>((length + 0.0001) / period);
    // Recomputed from whole frames, so that notes move by exactly the time added to the track:
    // 0.295 s at a period of 0.01 becomes 0.29 s.
    inserted = static_cast<float>(insertedFrames * period);
    track->frameCount += static_cast<uint32_t>(insertedFrames);
  } else {
    inserted = g_NoteClipboard.length;
    insertedFrames = static_cast<int32_t>(std::lround(inserted / period));
  }
  // Makes the track reach at least the end of the inserted stretch. With 1000 frames, pasting 200
  // at frame 900 gives 1100; a paste that fits leaves the count alone.
  track->frameCount =
      std::max<uint32_t>(track->frameCount, static_cast<uint32_t>(timeFrame + insertedFrames));
  // Has to be paired with the resume below, so no return may be added in between. The same goes
  // for the track lock.
  TLSuspendGroupCleanup(-1);
  if (g_ClipboardKind == 1 && inserted > 0.0f) {
    const int32_t span = SelectNotesInTimeRange(g_TLCurrentTrack, 1, time, time + inserted);
    // Opening the gap sets the frame count to the last barline's frame: a grid that ends before
    // the track's end must not cut the lengthened track short.
    const uint32_t lengthened = track->frameCount;
    const int32_t gap = InsertTimeForSpan(span, 1);
    track->frameCount = std::max(track->frameCount, lengthened);
    // Both temporary selections are deleted before the paste, so they do not outlive the
    // operation.
    if (gap > 0) DeleteNoteSelection(gap);
    DeleteNoteSelection(span);
  }
  // Runs after the gap is open, so the pasted notes are not moved along with the old ones.
  if (length <= 0.0f) TLPasteClipboard(quiet, nullptr, 1, time, 1.0f);
  TLResumeGroupCleanup(-1);
  Mutex_Unlock(&g_TLTrackLock);
  CheckNoteLevelsPresent();
  if (quiet == 0) {
    // After an interactive paste of kind 1 the selection covers the pasted stretch, cut at the end
    // of the track.
    if (length <= 0.0f && g_ClipboardKind == 1 && g_NoteSelectionList != nullptr) {
      SetCurrentSelectionSpan(time, std::min(time + inserted, static_cast<float>(TLGetTrackDuration(-1))));
      SetTimeSelectionShown(1);
    }
    if (!TLIsInputBusy()) {
      g_Hooks.refreshWaveviewIf(0);
      if (g_TimeSelectionShown != 0 && g_NoteSelectionList != nullptr) {
        g_Hooks.scrollWaveviewToTime(false, g_NoteSelectionList->spanEnd, g_NoteSelectionList->spanEnd);
      }
    }
  }
  return true;
}

// Moves the clipboard so that its mean pitch meets `targetPitch`. The mean is worked out anew from
// the current notes, so repeated calls do not add up. A target of 0 only resets the recorded shift
// and leaves the notes where they are.
void TransposeClipboard(float targetPitch) {
  if (targetPitch == 0.0f) {
    g_NoteClipboard.pitchShift = 0.0f;
    return;
  }
  double pitchSum = 0.0;
  uint32_t parts = 0;
  for (uint32_t at = 0; at < g_NoteClipboard.count; ++at) {
    const TLNote& note = g_NoteClipboard.notes[at];
    for (int32_t part = 0; part < note.partCount && part < kTLMaxNoteParts; ++part) {
      pitchSum += std::lround(note.parts[part].pitch);
      ++parts;
    }
  }
  // The fraction is dropped: pitches 60, 64 and 67 average 63.67 and count as 63, so a target of
  // 70 shifts by 7. Without parts the mean is 0, but then there is nothing to move.
  const auto meanPitch = parts > 0 ? static_cast<int32_t>(pitchSum / parts) : 0;
  const float shift = targetPitch - static_cast<float>(meanPitch);
  g_NoteClipboard.pitchShift = shift;
  // Limits the shifted pitch, not the shift: 105 moved by 7 becomes 108. Intervals between notes
  // can therefore shrink at the edges of the range.
  auto moved = [shift](double frequencyHz) {
    const float pitch =
        std::clamp(FrequencyToPitch(frequencyHz, kReferenceHz) + shift, kLowestPitch, kHighestPitch);
    return PitchToFrequency(pitch, kReferenceHz);
  };
  for (uint32_t at = 0; at < g_NoteClipboard.count; ++at) {
    TLNote& note = g_NoteClipboard.notes[at];
    for (int32_t part = 0; part < note.partCount && part < kTLMaxNoteParts; ++part) {
      TLNotePart& slot = note.parts[part];
      slot.frequency = moved(slot.frequency);
      // Derived from the new frequency, so that the two stay in step when the limit has taken
      // effect.
      slot.pitch = FrequencyToPitch(slot.frequency, kReferenceHz);
      TLNoteAnalysis* analysis = slot.analysis;
      // A part without fundamentals has already had its frequency and pitch moved; only the
      // per-frame scaling is skipped.
      if (analysis == nullptr || analysis->fundamental == nullptr) continue;
      const int32_t frames = IsPercussive(analysis) ? 1 : analysis->endFrame - analysis->firstFrame;
      for (int32_t frame = 0; frame < frames; ++frame) {
        const float fundamental = analysis->fundamental[frame];
        // The factor is the new frequency over the old: 220 Hz raised by 12 is 440 Hz, a factor of
        // 2. Frames with a fundamental of 0 are passed over, which also avoids dividing by zero.
        if (fundamental > 0.0f) TLScaleNoteFrequency(analysis, frame, moved(fundamental) / fundamental);
      }
    }
  }
}
