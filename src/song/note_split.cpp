// Splitting, trimming and cropping notes with their analyses, cutting selected notes at the edges
// of the selection's span, synthetic analyses for notes drawn by hand, and the pre-edit
// fundamental transposition.
#include "song/note_split.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "platform/tasks/tasks.h"
#include "song/audio_records.h"
#include "song/document_record.h"
#include "song/instrument_store.h"
#include "song/note_analysis.h"
#include "song/note_groups.h"
#include "song/note_helpers.h"
#include "song/note_internal.h"
#include "song/note_operations.h"
#include "song/note_selections.h"
#include "song/song_clear.h"
#include "song/song_globals.h"
#include "song/time_base.h"
#include "song/track_editing.h"
#include "song/track_lock.h"
#include "song/track_table.h"
#include "song/waveview_records.h"

using melo::song::ResolveTrackIndex;
using melo::song::TrackNotes;

namespace {

// The ratio of one semitone.
constexpr double kSemitoneRatio = 1.059463094;

// Releases the track lock on every way out when it was taken.
int32_t AnalysisFrames(const TLNote& note) {
  // Part 0 alone sets the frame count of the whole note. A note without parts, a part without an
  // analysis and a reversed frame range all give 0, which NotePeriod takes as the sign to use the
  // track's period.
  const TLNoteAnalysis* a = note.partCount > 0 ? note.parts[0].analysis : nullptr;
  return a == nullptr ? 0 : std::max(0, a->endFrame - a->firstFrame);
}

// Seconds per analysis frame of the note: its span over its frame count, else the track's period.
double NotePeriod(const TLNote& note, int32_t track) {
  const int32_t frames = AnalysisFrames(note);
  // The period follows the note's present duration, not the track's: a note from 1.0 s to 2.0 s
  // with 100 frames has a period of 0.01 s. Testing both values keeps the division away from zero
  // and the result positive.
  if (frames > 0 && note.end > note.start) {
    return (static_cast<double>(note.end) - note.start) / frames;
  }
  return g_TLTracks[track].framePeriod;
}

// Moves every per-frame series of the analysis `count` frames towards its start.
void ShiftFramesToStart(TLNoteAnalysis* a, int32_t count) {
  // The old length is also the row stride of the harmonic arrays, so this has to run while
  // endFrame still holds the count from before the trim.
  const int32_t n = a->endFrame - a->firstFrame;
  const bool percussive = IsPercussive(a);
  const int32_t kept = n - count;
  if (count <= 0 || kept < 0) {
    return;
  }
  auto shift = [&](auto* series) {
    if (series != nullptr && kept > 0) {
      // Source and target overlap whenever more frames are kept than dropped, which memmove allows
      // and memcpy does not.
      std::memmove(series, series + count, static_cast<size_t>(kept) * sizeof(*series));
    }
  };
  // A percussive analysis holds a single fundamental value instead of one per frame, as
  // TLCreateNoteAnalysis fills it, so there is no series to move.
  if (!percussive) {
    shift(a->fundamental);
    shift(a->detectedFundamental);
  }
  shift(a->pan);
  for (int32_t h = 0; h < a->harmonicCount; ++h) {
    TLHarmonic* harmonic = a->harmonics[h];
    if (harmonic == nullptr) {
      continue;
    }
    // The rows of a harmonic's components lie one after another, n frames each. Each row is
    // shifted within its own n frames, so row 1 of a 100-frame analysis still begins at element
    // 100 afterwards.
    for (int32_t row = 0; row < a->componentCounts[h]; ++row) {
      if (harmonic->frequencies != nullptr && !percussive) {
        shift(harmonic->frequencies + static_cast<size_t>(row) * n);
      }
      if (harmonic->phases != nullptr) {
        shift(harmonic->phases + static_cast<size_t>(row) * n);
      }
      if (harmonic->amplitudes != nullptr) {
        shift(harmonic->amplitudes + static_cast<size_t>(row) * n);
      }
    }
  }
}

// Clones the analyses of every part of `from` into `clones` (null where a part has none). False
// when a clone fails; what was made is freed then.
bool ClonePartAnalyses(const TLNote& from, TLNoteAnalysis* clones[kTLMaxNoteParts]) {
  // Every slot starts as null, so that both the cleanup below and the caller can test each one,
  // including those past partCount.
  std::fill(clones, clones + kTLMaxNoteParts, nullptr);
  const int32_t parts = std::min<int32_t>(from.partCount, kTLMaxNoteParts);
  for (int32_t part = 0; part < parts; ++part) {
    const TLNoteAnalysis* source = from.parts[part].analysis;
    if (source == nullptr) {
      continue;
    }
    if (!TLCloneNoteAnalysis(source, &clones[part], false, true)) {
      // The loop includes the failing part's own slot, so a record left there by the failed call
      // is freed along with the finished clones.
      for (int32_t made = 0; made <= part; ++made) {
        if (clones[made] != nullptr) {
          TLReleaseNoteAnalysis(clones[made]);
          delete clones[made];
          clones[made] = nullptr;
        }
      }
      return false;
    }
  }
  return true;
}

// Closes the gap and keeps the order of the other entries. `at` must be below count: on an empty
// selection the unsigned count would wrap around.
void RemoveSelectionEntry(NoteSelection* selection, uint32_t at) {
  for (uint32_t move = at; move + 1 < selection->count; ++move) {
    selection->noteIndices[move] = selection->noteIndices[move + 1];
  }
  --selection->count;
}

// Whether the note operations keep the selection's indexes in step (a selection of the list or
// the working selection); a caller's own selection is shifted here instead.
bool IsTrackedSelection(const NoteSelection* selection) {
  for (const NoteSelection* listed = g_NoteSelectionList; listed != nullptr; listed = listed->next) {
    if (listed == selection) {
      return true;
    }
  }
  return selection == g_WaveviewWorkingSelection;
}

// The reference shift of an untracked selection, as TLShiftNoteReferences does it: entries at or
// above `from` move by `delta`; with a negative delta the entries of the removed notes
// [from + delta, from) leave.
void ShiftSelectionEntries(NoteSelection* selection, uint32_t from, int32_t delta) {
  // Computed in 64-bit signed so that a negative delta cannot wrap. With from 6 and delta -1 the
  // removed range is just 5: entry 5 leaves, 6 becomes 5 and 4 stays. With delta 1 the range is
  // empty and 6 becomes 7.
  const int64_t removedFrom = static_cast<int64_t>(from) + std::min(delta, 0);
  uint32_t kept = 0;
  for (uint32_t at = 0; at < selection->count; ++at) {
    uint32_t entry = selection->noteIndices[at];
    if (entry >= removedFrom && entry < from) {
      continue;
    }
    if (entry >= from) {
      entry = static_cast<uint32_t>(static_cast<int64_t>(entry) + delta);
    }
    selection->noteIndices[kept++] = entry;
  }
  selection->count = kept;
}

// Adds at the end without regard to order, so a caller that needs ascending indexes sorts
// afterwards. When growing fails, the selection keeps its old entries and count.
bool AppendSelectionEntry(NoteSelection* selection, uint32_t note) {
  if (selection->count >= selection->capacity && !GrowNoteSelection(selection, selection->capacity + 1024)) {
    return false;
  }
  selection->noteIndices[selection->count++] = note;
  return true;
}

// Interactive follow-up of a split: select the new pieces, fit the time selection, re-sort,
// re-transcribe the note's span, redraw and mark the project modified.
void FinishInteractiveSplit(int32_t track, int32_t note, int32_t pieces, float start, float end) {
  // Piece 0 is the split note itself, which is already selected. The selecting comes before the
  // sort below, because `note + piece` names the right records only until the list is reordered.
  for (int32_t piece = 1; piece < pieces; ++piece) {
    TLSelectNote(note + piece, nullptr, nullptr);
  }
  if (g_Hooks.isTimeSelectionShown()) {
    g_Hooks.setTimeSelectionFromNotes(0);
  }
  TLSortTrackNotes(0, track, 1, 0, 0, 0);
  // The recording service is optional; without it the code counts as not recording.
  const bool recording = g_TLTimeBaseServices.isRecording != nullptr && g_TLTimeBaseServices.isRecording();
  if (TLInApplicationMode() && !recording) {
    g_Hooks.resetScoreBuilder();
    g_Hooks.recalcRhythmForSpan(64, start, end);
  }
  g_Hooks.requestWaveviewRedraw();
  SetProjectModified(0, -1);
}

}  // namespace

// ---- Splitting ----------------------------------------------------------------------------------

bool TLSplitNote(int32_t parts, int32_t note, uint8_t lockFlag, int32_t track, double splitSeconds) {
  const int32_t t = ResolveTrackIndex(track);
  if (t < 0) {
    return false;
  }
  // Any negative index means the interactive form, whose checks, undo step and follow-up are
  // skipped for a split asked for by index.
  const bool interactive = note < 0;
  if (interactive) {
    if (TLIsInputBusy()) {
      return false;
    }
    const NoteSelection* selection = g_NoteSelectionList;
    if (selection == nullptr || selection->count != 1 || g_TLTracks[t].frameCount == 0) {
      return false;
    }
    note = static_cast<int32_t>(selection->noteIndices[0]);
    if (static_cast<uint32_t>(note) >= g_TLTracks[t].lists[0].count) {
      return false;
    }
    g_Hooks.stopPlayback();
    // A false return alone does not stop the split; it is given up only when TLLastUndoStoreFailed
    // also reports a failure.
    if (!TLStoreUndoStepForNote(t, static_cast<uint32_t>(note)) && TLLastUndoStoreFailed()) return false;
  }
  TrackLockGuard lock(lockFlag != 0);
  // Tested under the lock for both forms, before the record is touched.
  if (static_cast<uint32_t>(note) >= g_TLTracks[t].lists[0].count) {
    return false;
  }
  const TLNote& original = g_TLTracks[t].lists[0].notes[note];
  // The times are copied out because the trims below change the note, while the follow-up needs
  // the span of the whole note as it was.
  const double start = original.start;
  const double end = original.end;
  const double period = NotePeriod(original, t);
  // The 1 ms of slack lets a piece of exactly one frame pass despite rounding: a period of 0.01 s
  // gives a limit of 0.009 s. The limit never falls below 1 ms.
  const double shortest = std::max(period - 0.001, 0.001);

  std::vector<double> times;
  // An explicit time overrides `parts`; a negative one leaves the choice to `parts`.
  if (splitSeconds >= 0.0) {
    times.push_back(splitSeconds);
  } else {
    parts = std::min(parts, kTLMaxSplitPieces);
    if (parts >= 3) {
      for (int32_t piece = 1; piece < parts; ++piece) {
        // Evenly spaced inner edges in ascending order: a note from 1.0 s to 2.0 s in 4 parts is
        // cut at 1.25, 1.5 and 1.75 s.
        times.push_back(start + piece * (end - start) / parts);
      }
    } else if (parts == 2) {
      double time = start + (end - start) / 2.0;
      if (note == g_WaveviewPointerNote) {
        const double pointer = g_Hooks.waveviewPointerTime();
        if (!(pointer < start + shortest) && !(pointer > end + shortest)) {
          time = pointer;
        }
      }
      times.push_back(time);
    } else {
      // Nothing is cut for fewer than two parts, yet a single part still refreshes the summary,
      // and an interactive call still re-sorts and redraws. The piece count of 0 passed on selects
      // nothing new.
      if (parts == 1) {
        TLUpdateNotePartSummary(&g_TLTracks[t].lists[0].notes[note], 0, nullptr, nullptr);
      }
      if (interactive) {
        FinishInteractiveSplit(t, note, 0, static_cast<float>(start), static_cast<float>(end));
      }
      return true;
    }
  }
  // Guards the division below; written as a negation so that NaN is refused too.
  if (!(period > 0.0)) {
    return false;
  }
  for (double& time : times) {
    // Whole periods are counted from time 0, not from the note's start: with a period of 0.01 s,
    // 1.256 becomes 1.25. All times are checked before the first note is added, so a refused split
    // leaves the notes as they were.
    time = std::trunc(time / period) * period;
    if (time < start + shortest || time > end - shortest) {
      return false;
    }
  }

  int32_t made = 0;
  // The latest time goes first, because each pass cuts the tail off `note` and puts it at note +
  // 1. With cuts at 1.25, 1.5 and 1.75 s the piece from 1.75 s is made first and then pushed up by
  // the earlier ones, which leaves the pieces in time order.
  for (auto it = times.rbegin(); it != times.rend(); ++it) {
    const double time = *it;
    TLNoteAnalysis* clones[kTLMaxNoteParts];
    // Cloning comes before the list grows, so a failure leaves no half-made note behind. Only this
    // cut is skipped then; the other times are still tried.
    if (!ClonePartAnalyses(g_TLTracks[t].lists[0].notes[note], clones)) {
      continue;
    }
    if (!TLAddNote(static_cast<uint32_t>(t), 0)) {
      for (TLNoteAnalysis* clone : clones) {
        if (clone != nullptr) {
          TLReleaseNoteAnalysis(clone);
          delete clone;
        }
      }
      continue;
    }
    TLNoteList& list = g_TLTracks[t].lists[0];
    const uint32_t last = list.count - 1;
    // The added record is the last one, and its slot takes up the shift. With 5 notes and note 2,
    // `last` is 5 and the two records 3 and 4 move to 4 and 5, freeing slot 3.
    std::memmove(&list.notes[note + 2], &list.notes[note + 1],
                 static_cast<size_t>(last - (note + 1)) * sizeof(TLNote));
    std::memcpy(&list.notes[note + 1], &list.notes[note], sizeof(TLNote));
    TLNote& copy = list.notes[note + 1];
    // The copy owns its own analyses; its notation is made again by the rhythm transcription.
    for (int32_t part = 0; part < kTLMaxNoteParts; ++part) {
      // The byte copy above duplicated the analysis pointers. Every slot is overwritten, with null
      // where there is no clone, so the two notes never both own one analysis.
      copy.parts[part].analysis = clones[part];
    }
    copy.notationCount = 0;
    copy.restCount = 0;
    copy.flagWord &= ~0x60u;
    // References from note + 1 upwards move by one, while those to `note` stay and now mean the
    // first piece.
    TLShiftNoteReferences(t, static_cast<uint32_t>(note) + 1, 1);

    // The trims take amounts, not times. Cutting a note from 1.0 s to 2.0 s at 1.75 s takes 0.25 s
    // off the end of the first piece and 0.75 s off the start of the copy. On later passes the end
    // read here is already the shortened one.
    TLTrimNote(note, 1, t, list.notes[note].end - time);
    TLTrimNote(note + 1, 0, t, time - list.notes[note + 1].start);
    if (list.notes[note].groupId != 0) {
      TLAddNoteToGroup(list.notes[note].groupId, note + 1, t);
    }
    ++made;
  }

  TLNoteList& list = g_TLTracks[t].lists[0];
  // Runs after all the trims, so each summary is made from the final frames; `<=` takes in the
  // original note besides the `made` new ones.
  for (int32_t piece = 0; piece <= made; ++piece) {
    TLUpdateNotePartSummary(&list.notes[note + piece], 0, nullptr, nullptr);
  }
  // Comes last because it re-sorts the track, after which `note` may no longer be the index of the
  // first piece.
  if (interactive && made > 0) {
    FinishInteractiveSplit(t, note, made + 1, static_cast<float>(start), static_cast<float>(end));
  }
  return made > 0;
}

// ---- Trimming -----------------------------------------------------------------------------------

int32_t TLTrimNoteRecord(TLNote* note, uint8_t fromEnd, int32_t track, double amountSeconds) {
  const int32_t t = ResolveTrackIndex(track);
  if (t < 0 || note == nullptr || note->partCount == 0 || note->parts[0].analysis == nullptr) {
    return 0;
  }
  TLNoteAnalysis* a = note->parts[0].analysis;
  const int32_t frames = std::max(0, a->endFrame - a->firstFrame);
  const double period = NotePeriod(*note, t);
  if (!(period > 0.0) || !(amountSeconds > 0.0)) {
    return 0;
  }
  double stretch = GetNoteTimeStretch(note, t);
  // A zero, negative or NaN stretch counts as none, which keeps the division below valid.
  if (!(stretch > 0.0)) {
    stretch = 1.0;
  }
  // Rounds to the nearest frame: 0.026 s at 0.01 s per frame is 3 frames, and less than half a
  // frame is 0. The limit is applied while the value is still a double, so a huge amount cannot
  // overflow the conversion to int32_t.
  const double rounded = std::floor(amountSeconds / period + 0.5);
  // Never more frames than the analysis holds (also when trimming from the end).
  const int32_t count = static_cast<int32_t>(std::min<double>(rounded, frames));
  if (count <= 0) {
    return 0;
  }
  // The times move by the whole frames removed, not by the amount asked for, so duration and frame
  // count shrink together and the note's period stays the same. Detected times are unstretched:
  // with a stretch of 2, a cut of 0.2 s moves them by 0.1 s.
  const double cut = count * period;
  const double detectedCut = cut / stretch;
  if (fromEnd != 0) {
    note->end = static_cast<float>(note->end - cut);
    note->chordEnd = static_cast<float>(note->chordEnd - cut);
    note->detectedEnd = static_cast<float>(note->detectedEnd - detectedCut);
  } else {
    note->start = static_cast<float>(note->start + cut);
    note->chordStart = static_cast<float>(note->chordStart + cut);
    note->detectedStart = static_cast<float>(note->detectedStart + detectedCut);
    // The kept frames must be at the front before the resize, which shortens the series at the end
    // for both kinds of trim.
    ShiftFramesToStart(a, count);
  }
  if (!TLResizeNoteAnalysis(a, frames - count, 255, nullptr, period)) {
    return -1;
  }
  // Lowered only after the resize has succeeded, and for a trim from the start too, since the kept
  // frames now begin at firstFrame.
  a->endFrame -= count;
  return count;
}

int32_t TLTrimNote(int32_t note, uint8_t fromEnd, int32_t track, double amountSeconds) {
  const int32_t t = ResolveTrackIndex(track);
  if (t < 0 || note < 0 || static_cast<uint32_t>(note) >= g_TLTracks[t].lists[0].count) {
    return 0;
  }
  return TLTrimNoteRecord(&g_TLTracks[t].lists[0].notes[note], fromEnd, t, amountSeconds);
}

int32_t TLTrimNoteFrames(int32_t note, int32_t frames, uint8_t fromEnd, int32_t track) {
  const int32_t t = ResolveTrackIndex(track);
  if (t < 0 || note < 0 || static_cast<uint32_t>(note) >= g_TLTracks[t].lists[0].count) {
    return 0;
  }
  const double period = NotePeriod(g_TLTracks[t].lists[0].notes[note], t);
  // The product is divided by the same period again in TLTrimNoteRecord, where rounding restores
  // the frame count; zero or negative counts remove nothing.
  return TLTrimNote(note, fromEnd, t, frames * period);
}

bool TLCropNoteToSelection(TLNote* note, const NoteSelection* selection, int32_t track) {
  const int32_t t = ResolveTrackIndex(track);
  if (t < 0 || note == nullptr || selection == nullptr || selection->count == 0 ||
      selection->spanStart < 0.0f || selection->spanEnd < selection->spanStart || note->partCount == 0 ||
      note->parts[0].analysis == nullptr) {
    return false;
  }
  const double period = NotePeriod(*note, t);
  if (!(period > 0.0)) {
    return false;
  }
  // Frames of the note outside the span on each side, zero or negative where the note begins or
  // ends inside it. Both are worked out before any trim: a note from 1.0 s, a span from 1.034 s
  // and a period of 0.01 s give 3 head frames.
  const double headFrames = std::floor((selection->spanStart - note->start) / period + 0.5);
  const double tailFrames = std::floor((note->end - selection->spanEnd) / period + 0.5);
  bool trimmed = false;
  if (headFrames > 0.0) {
    trimmed = TLTrimNoteRecord(note, 0, t, headFrames * period) > 0 || trimmed;
  }
  if (tailFrames > 0.0) {
    // The trim stands to the left of `||` so that it runs even when the head was already trimmed.
    // A failed resize returns -1 and does not count as trimmed.
    trimmed = TLTrimNoteRecord(note, 1, t, tailFrames * period) > 0 || trimmed;
  }
  return trimmed;
}

bool TLTrimNoteToSpan(int32_t note, const NoteSelection* selection, int32_t track) {
  TLNoteList* list = TrackNotes(track);
  if (list == nullptr || note < 0 || static_cast<uint32_t>(note) >= list->count) {
    return false;
  }
  return TLCropNoteToSelection(&list->notes[note], selection, track);
}

// ---- Cutting a selection at its span ------------------------------------------------------------

bool TLDeleteSelectedRange(NoteSelection* selection, uint8_t cutAtStart, uint8_t cutAtEnd,
                           uint8_t deleteFlag) {
  const bool passed = selection != nullptr;
  if (!passed) {
    InitNoteSelections();
    selection = g_NoteSelectionList;
    if (selection == nullptr) {
      return false;
    }
  }
  const int32_t t = ResolveTrackIndex(GetNoteSelectionTrack(selection));
  if (t < 0) {
    return false;
  }
  // An empty selection or one without a usable span is a success with nothing to do.
  if (selection->count == 0 || selection->spanStart < 0.0f || selection->spanEnd <= selection->spanStart) {
    return true;
  }
  const bool isCurrent = selection == g_NoteSelectionList;
  TrackLockGuard lock(isCurrent);
  NoteSelection* other = nullptr;
  // When another selection of the current track is cut, the current selection may hold the same
  // notes. It is kept here so that it can take in the new outer pieces.
  if (!isCurrent && t == g_TLCurrentTrack) {
    other = g_NoteSelectionList;
  }
  bool otherGrew = false;
  const bool currentTrack = t == g_TLCurrentTrack;
  const bool tracked = IsTrackedSelection(selection);

  auto splitAt = [&](uint32_t index, double time) {
    // The time decides the cut, not the 2. The lock flag is 0 because this function's own guard
    // covers the current selection.
    if (!TLSplitNote(2, static_cast<int32_t>(index), 0, t, time)) {
      return false;
    }
    if (!tracked) {
      ShiftSelectionEntries(selection, index + 1, 1);
    }
    return true;
  };
  auto deleteNote = [&](uint32_t index) {
    // Shifting from index + 1 by -1 drops the entry of the deleted note and moves the later ones
    // down by one.
    TLDeleteNote(index, t, 0);
    if (!tracked) {
      ShiftSelectionEntries(selection, index + 1, -1);
    }
  };
  // Drops entry `at` of the selection, deleting its note with the delete flag (the entry then
  // leaves through the reference shift).
  auto dropEntry = [&](uint32_t at) {
    if (deleteFlag != 0) {
      deleteNote(selection->noteIndices[at]);
    } else {
      RemoveSelectionEntry(selection, at);
    }
  };

  uint32_t at = 0;
  // `at` moves on only past an entry that stays. After a drop the next entry already lies at `at`,
  // and the count is read anew each time round.
  while (at < selection->count) {
    uint32_t index = selection->noteIndices[at];
    if (index >= g_TLTracks[t].lists[0].count) {
      RemoveSelectionEntry(selection, at);
      continue;
    }
    const TLNote* note = &g_TLTracks[t].lists[0].notes[index];
    const double period = NotePeriod(*note, t);
    // Nearly one frame of overhang is left uncut, matching the shortest piece TLSplitNote accepts.
    // With a period of 0.01 s and a span from 1.0 s, a note from 0.995 s stays whole and one from
    // 0.98 s is cut.
    const double tolerance = period - 0.001;
    double spanStart = selection->spanStart;
    double spanEnd = selection->spanEnd;
    // Only the default selection has its span snapped to the note's own frame grid: a note from
    // 1.003 s with a period of 0.01 s turns a span start of 1.24 s into 1.243 s. A passed
    // selection is used as it is.
    if (!passed && period > 0.0) {
      spanStart = note->start + std::floor((spanStart - note->start) / period + 0.5) * period;
      spanEnd = note->start + std::floor((spanEnd - note->start) / period + 0.5) * period;
    }

    if (cutAtStart != 0 && note->start < spanStart - tolerance) {
      // The note ends before the span begins, so no inner piece would be left.
      if (note->end <= spanStart + tolerance) {
        dropEntry(at);
        continue;
      }
      const bool otherHeld = other != nullptr && FindNoteInSelection(other, index, t, nullptr);
      if (splitAt(index, spanStart)) {
        // The inner piece is the second one, so the entry follows it. If note 4 is split, the
        // entry becomes 5, and deleting the outer note 4 then brings it back to 4. A refused split
        // leaves the note selected whole.
        selection->noteIndices[at] = index + 1;
        if (currentTrack && g_WaveviewPointerNote == static_cast<int32_t>(index)) {
          g_WaveviewPointerNote = static_cast<int32_t>(index) + 1;
        }
        if (deleteFlag != 0) {
          deleteNote(index);
        } else if (otherHeld) {
          otherGrew = AppendSelectionEntry(other, index + 1) || otherGrew;
        }
        // Index and record are read again, because the split and the deletion have moved the
        // notes.
        index = selection->noteIndices[at];
        note = &g_TLTracks[t].lists[0].notes[index];
        // What is left after the start cut may begin at the span's end or later, with nothing of
        // it inside the span.
        if (note->start >= spanEnd - tolerance) {
          dropEntry(at);
          continue;
        }
      }
    }

    if (cutAtEnd != 0 && note->end > spanEnd + tolerance) {
      if (note->start >= spanEnd - tolerance) {
        dropEntry(at);
        continue;
      }
      const bool otherHeld = other != nullptr && FindNoteInSelection(other, index, t, nullptr);
      // Here the inner piece is the first one and keeps its index, so the entry needs no change;
      // the outer piece is at index + 1.
      if (splitAt(index, spanEnd)) {
        if (deleteFlag != 0) {
          deleteNote(index + 1);
        } else if (otherHeld) {
          otherGrew = AppendSelectionEntry(other, index + 1) || otherGrew;
        }
      }
    }
    ++at;
  }

  if (isCurrent) {
    // Sorting waits until the loop is done, since it could reorder the notes that the remaining
    // entries name.
    TLSortTrackNotes(0, t, 1, 0, 0, 0);
  }
  if (otherGrew && other != nullptr) {
    // The outer pieces were appended at the end, so ascending order is restored once for all of
    // them.
    std::sort(other->noteIndices, other->noteIndices + other->count);
  }
  return true;
}

// ---- Synthetic analyses -------------------------------------------------------------------------

bool TLCreateNoteAnalysis(TLNote* note, int32_t part, const TLNoteAnalysis* templateAnalysis, int32_t track) {
  const int32_t t = ResolveTrackIndex(track);
  if (t < 0 || note == nullptr || part < 0 || part >= kTLMaxNoteParts) {
    return false;
  }
  TLNotePart& slot = note->parts[part];
  TLNoteAnalysis* a = slot.analysis;
  if (a == nullptr) {
    a = new (std::nothrow) TLNoteAnalysis;
    if (a == nullptr) {
      return false;
    }
    slot.analysis = a;
  } else {
    // An existing record is emptied and used again, so its address in the part stays the same. Its
    // arrays are released before the memset, which would otherwise lose their pointers.
    TLReleaseNoteAnalysis(a);
  }
  std::memset(static_cast<void*>(a), 0, sizeof(TLNoteAnalysis));
  if (note->partCount <= part) {
    note->partCount = static_cast<uint8_t>(part + 1);
  }
  a->id = TLTakeAnalysisId();

  const int32_t startFrame = TimeToFrame(t, note->start, nullptr);
  const int32_t endFrame = TimeToFrame(t, note->end, nullptr);
  double stretch = GetNoteTimeStretch(note, t);
  if (!(stretch > 0.0)) {
    stretch = 1.0;
  }
  // Dividing by the stretch gives the count of unstretched frames, rounded to nearest: 150 frames
  // at a stretch of 1.5 make 100. Even a note of no length gets one frame.
  const int32_t frames = std::max(1, static_cast<int32_t>((endFrame - startFrame) / stretch + 0.5));

  int32_t harmonics = kTLMaxHarmonics;
  const uint8_t* counts = nullptr;
  if (templateAnalysis != nullptr && templateAnalysis->harmonicCount > 0) {
    harmonics = templateAnalysis->harmonicCount;
    counts = templateAnalysis->componentCounts;
  }
  // Set before the allocation and the percussive test below, as both work on this record.
  a->flags = templateAnalysis != nullptr ? templateAnalysis->flags : 0;
  a->firstFrame = 0;
  a->endFrame = frames;
  if (!TLAllocNoteAnalysis(a, frames, harmonics, counts)) {
    return false;
  }
  a->harmonicCount = static_cast<uint8_t>(harmonics);
  a->inharmonicity = 0.0f;
  for (int32_t h = 0; h < harmonics; ++h) {
    // Harmonic numbers start at 1 while the records start at 0.
    a->harmonics[h]->number = static_cast<uint8_t>(h + 1);
  }
  // A percussive analysis has one value in each fundamental series, so writing one per frame would
  // run past it.
  const int32_t values = IsPercussive(a) ? 1 : frames;
  for (int32_t i = 0; i < values; ++i) {
    a->fundamental[i] = slot.frequency;
    a->detectedFundamental[i] = slot.frequency;
  }
  // The new arrays are zeroed: pan, phases and frequencies stay 0.
  if (startFrame != endFrame && harmonics > 0 && a->harmonics[0]->amplitudes != nullptr) {
    const auto level = static_cast<uint16_t>(std::clamp(slot.level, 0, 65535));
    for (int32_t row = 0; row < a->componentCounts[0]; ++row) {
      std::fill(a->harmonics[0]->amplitudes + static_cast<size_t>(row) * frames,
                a->harmonics[0]->amplitudes + static_cast<size_t>(row + 1) * frames, level);
    }
  }
  // The candidates get the explicit marker for no instrument instead of the zeros left by the
  // memset.
  for (TLInstrumentCandidate& candidate : a->instruments) {
    candidate = TLInstrumentCandidate{kTLNoInstrument, 0, 0, 0.0f};
  }
  TLAddTrackInstrument(kTLNoInstrument, false, t, -1);
  return true;
}

// ---- Pre-edit fundamental -----------------------------------------------------------------------

void TLTransposePreEditFundamental(TLNoteAnalysis* analysis, float semitones) {
  if (analysis == nullptr) {
    return;
  }
  // Positive semitones lower the series: 12 give a divisor of about 2, so 440 Hz becomes 220 Hz,
  // and -12 doubles it.
  TLDividePreEditFundamental(analysis,
                             static_cast<float>(std::pow(kSemitoneRatio, static_cast<double>(semitones))));
}

void TLDividePreEditFundamental(TLNoteAnalysis* analysis, float divisor) {
  // The finite test also catches a power that overflowed for a very large number of semitones,
  // which would turn every value into 0.
  if (analysis == nullptr || IsPercussive(analysis) || analysis->detectedFundamental == nullptr ||
      divisor == 0.0f || !std::isfinite(divisor)) {
    return;
  }
  const int32_t frames = analysis->endFrame - analysis->firstFrame;
  for (int32_t i = 0; i < frames; ++i) {
    // Changes the detected series in place, so repeated calls add up; `fundamental` is left alone.
    analysis->detectedFundamental[i] /= divisor;
  }
}
