// The Notes menu's pitch and volume commands, Strip Ends of Track and track transposition.
#include "editing/note_pitch_volume.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "analysis/notes/note_measures.h"
#include "analysis/notes/note_phases.h"
#include "audio/playback.h"
#include "editing/edit_frame.h"
#include "editing/editing_globals.h"
#include "editing/note_selection_sets.h"
#include "editing/shared_edits.h"
#include "platform/hooks.h"
#include "platform/messages/messages.h"
#include "platform/platform_globals.h"
#include "platform/tasks/tasks.h"
#include "song/audio_records.h"
#include "song/document_record.h"
#include "song/note_analysis.h"
#include "song/note_effects.h"
#include "song/note_helpers.h"
#include "song/note_operations.h"
#include "song/note_selections.h"
#include "song/note_split.h"
#include "song/song_globals.h"
#include "song/time_base.h"
#include "song/track_editing.h"
#include "song/track_table.h"
#include "song/undo_store.h"
#include "song/unit_conversion.h"
#include "waveview/waveview_rows.h"

namespace {

// Ceiling for the volume edits, and the level that 100 percent stands for in SetNoteVolumePercent.
constexpr float kMaxLevel = 32767.0f;
// Effect types and values the menu commands pass (note_effects.h names the types).
constexpr uint8_t kEffectPitchCorrection = 2;
constexpr uint8_t kEffectSlide = 3;
constexpr int32_t kFlattenValue = 2;
// Passed as it is to add vibrato and negated to take it away.
constexpr float kVibratoDepth = 0.15f;
constexpr float kVibratoRateHz = 7.0f;
// How many shown notes before the last one may end later than it.
constexpr int32_t kStripEndLookBack = 32;

// The note indexes an edit walks: the selection in its order, or every note of the track.
std::vector<int32_t> EditedNotes(bool wholeTrack) {
  // The indexes are copied out, so the walk in EditNotes does not depend on the selection's own
  // array while notes are being edited.
  std::vector<int32_t> notes;
  const TLTrack* track = EditCurrentTrack();
  if (track == nullptr) return notes;
  if (wholeTrack) {
    for (uint32_t n = 0; n < track->lists[0].count; ++n) notes.push_back(static_cast<int32_t>(n));
  } else if (g_NoteSelectionList != nullptr) {
    notes.assign(g_NoteSelectionList->noteIndices,
                 g_NoteSelectionList->noteIndices + g_NoteSelectionList->count);
  }
  return notes;
}

// `done` counts from 0 and `count` must not be 0; the callers report from inside a loop over
// `count` notes, which guarantees that. The third of 8 notes gives 300 / 8 = 37.
void ReportProgress(size_t done, size_t count) {
  g_Hooks.progressSet(static_cast<int32_t>(((done + 1) * 100) / count));
}

// One edit of the notes `EditedNotes` gives, inside `BeginNoteEdit`/`EndNoteEdit`.
template <typename PerNote>
void EditNotes(const char* progressKey, bool wholeTrack, bool storeUndo, PerNote perNote) {
  // A refused begin returns without EndNoteEdit, so the pair stays balanced. An early return
  // inside `perNote` skips just that note, and progress still advances.
  if (!BeginNoteEdit(progressKey, wholeTrack ? 1 : 0, wholeTrack ? 1 : 0, storeUndo ? 1 : 0)) return;
  const std::vector<int32_t> notes = EditedNotes(wholeTrack);
  for (size_t at = 0; at < notes.size(); ++at) {
    perNote(notes[at]);
    ReportProgress(at, notes.size());
  }
  EndNoteEdit();
}

// Adds one effect to each selected note with an analysis, in pitch-bend view only.
void AddEffectToSelection(uint8_t type, int32_t value, float amount, float secondAmount, bool wholeTrack,
                          bool storeUndo) {
  // Tested before the edit is opened, so outside this view the command does nothing at all.
  if ((g_WaveviewNoteMode & 8) == 0) return;
  EditNotes("MGS_adjustingpitch", wholeTrack, storeUndo, [&](int32_t n) {
    if (TLNoteAnalysis* a = EditNoteAnalysis(EditCurrentNote(n)))
      TLAddNoteEffect(a, type, value, amount, secondAmount);
  });
}

// Keeps a note's state before a pitch edit (the edit copies of its part analyses) and returns a
// copy of its record for the joint adjustment.
TLNote KeepNoteBeforeEdit(const TLNote& note) {
  // Drops the copies of the previously kept note first. The returned record owns nothing: its part
  // analyses point into g_TLEditNoteCopies and stay valid until the next call frees them. Parts
  // beyond kTLEditNoteCopies still point at the live analyses.
  TLFreeEditNoteCopies();
  TLNote kept = note;
  for (int part = 0; part < std::min<int>(note.partCount, kTLEditNoteCopies); ++part) {
    TLNoteAnalysis* copy = nullptr;
    if (note.parts[part].analysis != nullptr &&
        TLCloneNoteAnalysis(note.parts[part].analysis, &copy, false, false)) {
      SetEditNoteCopy(part, copy);
    } else if (copy != nullptr) {
      // A failed clone may still hand back a record; its contents are released before the record
      // itself is deleted.
      TLReleaseNoteAnalysis(copy);
      delete copy;
    }
    kept.parts[part].analysis = g_TLEditNoteCopies[part];
  }
  return kept;
}

// Deletes start..start+length (seconds) of the current track: the shown notes inside it, its
// barlines, its frames; later material moves earlier.
void DeleteTrackTime(float start, float length) {
  TLTrack* track = EditCurrentTrack();
  // Written as a negated comparison so that a NaN length is turned away along with zero and
  // negative ones.
  if (track == nullptr || !(length > 0.0f)) return;
  float from = start;
  float span = length;
  int32_t firstFrame = 0;
  int32_t frames = 0;
  // The range is turned into frames before the deletion, while the track still has the length the
  // range was measured against.
  const bool framesKnown = ClampTimeRangeToTrack(&from, &span, &firstFrame, &frames);
  const int32_t id = SelectNotesInTimeRange(g_TLCurrentTrack, 0, start, start + length);
  if (id < 0) return;
  DeleteSelectionNotesAndTime(id, 1);
  DeleteNoteSelection(id);
  if (framesKnown && frames > 0) {
    // The count is unsigned, so the subtraction is capped: removing 100 frames from 80 leaves 0
    // instead of wrapping round.
    track->frameCount -= std::min<uint32_t>(track->frameCount, static_cast<uint32_t>(frames));
  }
}

}  // namespace

// Snaps part 0 to the nearest whole note number in one of three ways: `flatten` passes the target
// frequency itself, `shift` passes a log ratio that moves the existing curve, and neither passes
// zero for both. `flatten` wins when both are set.
void QuantizeNoteFrequency(int32_t note, bool flatten, bool shift) {
  TLNote* record = EditCurrentNote(note);
  TLNoteAnalysis* a = EditNoteAnalysis(record);
  if (TLIsInputBusy() || a == nullptr) return;
  // Must come before TLSetNotePitch, because TLAdjustJoinedNotes below is given the state from
  // before the edit.
  const TLNote kept = KeepNoteBeforeEdit(*record);
  // Adding 0.5 and truncating rounds to the nearest note: 60.4 gives 60, 60.5 gives 61.
  const auto number = static_cast<uint8_t>(static_cast<int32_t>(record->parts[0].pitch + 0.5f));
  const auto target = static_cast<float>(NoteNumberToFrequency(number, 440.0));
  if (flatten) {
    TLSetNotePitch(a, 0, 1, target, 0.0f);
  } else if (shift) {
    const double ratio =
        record->parts[0].frequency > 0.0f ? std::log(target / record->parts[0].frequency) : 0.0;
    // A semitone is ln(2) / 12, about 0.0578, so 0.001 is under 2 cents. A smaller correction
    // leaves the analysis alone, though the record below still takes the exact target.
    if (std::fabs(ratio) > 0.001) TLSetNotePitch(a, 0, 1, 0.0f, static_cast<float>(ratio));
  } else {
    TLSetNotePitch(a, 0, 1, 0.0f, 0.0f);
  }
  record->parts[0].frequency = target;
  record->parts[0].pitch = static_cast<float>(number);
  TLAdjustNoteDetuning(note, note);
  TLAdjustJoinedNotes(note, 0, kept.parts[0].analysis, &kept, 1, -1, 0, g_NoteSelectionList, -1);
}

void TLQuantizeSelectedNotesPitch(int32_t value, bool wholeTrack, bool storeUndo, bool remove) {
  EditNotes("MGS_quantizingnotes", wholeTrack, storeUndo, [&](int32_t n) {
    TLNote* note = EditCurrentNote(n);
    TLNoteAnalysis* a = EditNoteAnalysis(note);
    if (a == nullptr || NoteIsPercussive(note) || !NotePassesLevelFilter(note, -1, -1.0f)) return;
    // With this mode bit the pitch is rewritten directly and `value` and `remove` are not
    // consulted; otherwise the change is an effect put on the analysis.
    if ((g_WaveviewNoteMode & 4) != 0) {
      QuantizeNoteFrequency(n, false, false);
    } else if (remove) {
      TLRemoveNoteEffect(a, kEffectPitchCorrection);
    } else {
      TLAddNoteEffect(a, kEffectPitchCorrection, value, 0.0f, 0.0f);
    }
  });
}

void TLFlattenSelectedNotesPitch() {
  // Uses the same effect type as quantizing and differs from it by the value.
  AddEffectToSelection(kEffectPitchCorrection, kFlattenValue, 0.0f, 0.0f, false, true);
}
void TLSlideSelectedNotesUp() { AddEffectToSelection(kEffectSlide, 1, 1.0f, 0.0f, false, true); }
void TLSlideSelectedNotesDown() { AddEffectToSelection(kEffectSlide, 1, -1.0f, 0.0f, false, true); }
void TLAddVibratoToSelectedNotes(bool wholeTrack, bool storeUndo, bool remove) {
  // Removal takes the same adding path with the depth negated and the rate unchanged.
  AddEffectToSelection(kTLEffectVibrato, 0, remove ? -kVibratoDepth : kVibratoDepth, kVibratoRateHz,
                       wholeTrack, storeUndo);
}

void SetNoteVolumePercent(int32_t note, int32_t percent) {
  TLNote* record = EditCurrentNote(note);
  TLNoteAnalysis* a = EditNoteAnalysis(record);
  if (TLIsInputBusy() || a == nullptr || percent <= 0) return;
  // Each halving of the percentage takes off 10 dB: 100 gives 0 dB, 50 gives -10 and 25 gives -20.
  // Zero and negative percentages were turned away above, since the logarithm has no use for them.
  const double target = kMaxLevel * DecibelsToGain(-10.0 * std::log2(100.0 / percent));
  // The floor of 1 avoids dividing by zero for a part whose level is 0.
  const double ratio = target / std::max(1, record->parts[0].level);
  int32_t first = 0;
  int32_t end = 0;
  TLGetNotePartFrames(record, 0, &first, &end, 0, -1);
  for (int32_t frame = first; frame < end; ++frame) {
    for (int32_t h = 0; h < a->harmonicCount; ++h) {
      // One ratio scales the harmonics of every frame, so their balance is kept except where a
      // harmonic reaches the ceiling.
      const double level = std::min<double>(kMaxLevel, TLGetNotePartLevelAt(record, 0, h, frame) * ratio);
      TLSetNotePartHarmonicLevels(record, 0, h, frame, static_cast<float>(level));
    }
  }
  record->parts[0].level = static_cast<int32_t>(target);
}

void SetSelectedNotesVolume(int32_t percent) {
  EditNotes("MGS_adjustingvolume", false, true, [&](int32_t n) { SetNoteVolumePercent(n, percent); });
}

void ChangeNoteVolumeDb(int32_t note, float decibels) {
  TLNote* record = EditCurrentNote(note);
  TLNoteAnalysis* a = EditNoteAnalysis(record);
  if (TLIsInputBusy() || a == nullptr) return;
  TLApplyNoteGain(a, 1, decibels);
  const double gain = DecibelsToGain(decibels);
  // The cap loses information: level 20000 with a gain of 2 is stored as 32767, and halving that
  // gives 16383, not 20000.
  record->parts[0].level = static_cast<int32_t>(std::min<double>(kMaxLevel, record->parts[0].level * gain));
}

void ChangeSelectedNotesVolume(float decibels) {
  EditNotes("MGS_adjustingvolume", false, true, [&](int32_t n) { ChangeNoteVolumeDb(n, decibels); });
}

void TLStripEndsOfTrack() {
  TLTrack* track = EditCurrentTrack();
  if (TLIsInputBusy() || track == nullptr || track->frameCount == 0) return;
  if (track->lists[0].count == 0) {
    Msg_Report(0, "ER_TLneed1note");
    return;
  }
  TLStopPlayback(false);
  // A failed undo store ends the command before anything is changed; a false result without a
  // recorded failure lets it go on. The early returns all come before the lock is taken.
  if (!TLStoreUndoStep(nullptr, 0, g_TLCurrentTrack) && TLLastUndoStoreFailed()) return;
  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  const int32_t count = static_cast<int32_t>(track->lists[0].count);
  const int32_t first = TLNextShownNote(0);
  if (first < count) DeleteTrackTime(0.0f, track->lists[0].notes[first].start);
  // Looked up again after the front is cut, because that moves the notes earlier. With the first
  // note at 2 s and the last end at 50 s of 60, the end now reads 48 s and the remaining 10 s are
  // cut.
  const int32_t last = TLPrevShownNote(static_cast<int32_t>(track->lists[0].count) - 1);
  if (last >= 0) {
    float latestEnd = track->lists[0].notes[last].end;
    // The last note in the list need not be the last to end, as an earlier long one can outlast
    // it. The window counts list positions, so hidden notes use up places in it although they are
    // skipped.
    for (int32_t n = std::max(0, last - kStripEndLookBack); n < last; ++n) {
      const TLNote& note = track->lists[0].notes[n];
      if (NotePassesLevelFilter(&note, -1, -1.0f)) latestEnd = std::max(latestEnd, note.end);
    }
    DeleteTrackTime(latestEnd, static_cast<float>(TLGetTrackDuration(-1)) - latestEnd);
  }
  // Notes and barlines have moved or gone, so selections made before the cut no longer fit the
  // track.
  TLClearNoteSelection(1);
  ClearBarlineSelection();
  SetCurrentSelectionSpan(-1.0f, -1.0f);
  Mutex_Unlock(&g_TLTrackLock);
  SetProjectModified(0, g_TLCurrentTrack);
}

void TransposeTrackNotes(int32_t track, int32_t semitones) {
  const int32_t t = track < 0 ? g_TLCurrentTrack : track;
  if (t < 0 || static_cast<uint32_t>(t) >= g_TLTrackCount) return;
  const int32_t startTrack = g_TLCurrentTrack;
  TLNoteList& list = g_TLTracks[t].lists[0];
  const float lowest = g_TLNotePitchRange[0];
  const float highest = g_TLNotePitchRange[1];
  // TLSetNotePitch takes a natural log ratio: 12 semitones give ln(2), about 0.693, and -12 the
  // negative of it.
  const float logRatio = static_cast<float>(semitones * std::log(2.0) / 12.0);
  for (uint32_t n = 0; n < list.count; ++n) {
    TLNote& note = list.notes[n];
    const float moved = FrequencyToPitch(note.parts[0].frequency, 440.0) + static_cast<float>(semitones);
    // A note that would leave the pitch range stays where it is; it is neither clamped nor moved
    // by an octave, so its interval to the moved notes changes.
    if (semitones != 0 && moved >= lowest && moved <= highest) {
      const float frequency = PitchToFrequency(moved, 440.0);
      // The pitch is derived back from the new frequency, so the two stored values agree. This
      // also happens for a note without an analysis.
      TLSetNotePartPitch(t, n, FrequencyToPitch(frequency, 440.0), frequency);
      if (TLNoteAnalysis* a = EditNoteAnalysis(&note)) {
        TLSetNotePitch(a, 0, 1, 0.0f, logRatio);
        a->inharmonicity = 0.0f;
        // Runs last, once the analysis has its new pitch and its inharmonicity is cleared.
        TLAlignNotePartPhases(&note, t, 0);
      }
    }
    ReportProgress(n, list.count);
  }
  // Puts back the track that was current on entry if a call in the loop switched it.
  if (g_TLCurrentTrack != startTrack) SelectCurrentTrack(startTrack, 0);
}
