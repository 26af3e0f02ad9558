// Note lists: one contiguous heap block of note records per list, grown and shrunk in steps of
// 128 records, at most 100,000 notes; and the freeing of a note's notation arrays and analyses.
//
// A block that cannot be grown or shrunk stays as it was (realloc leaves the old block intact on
// failure): the list keeps its notes and the operation reports failure. Emptying the list there
// would lose every note of the track, and the records' arrays with them.
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "song/note_analysis.h"
#include "song/note_editing.h"
#include "song/note_groups.h"
#include "song/note_internal.h"
#include "song/note_operations.h"
#include "song/note_split.h"
#include "song/song_globals.h"
#include "song/track_table.h"
#include "song/unit_conversion.h"

using melo::song::ListNote;
using melo::song::TrackNotes;

namespace {

// Number of block resizes that still succeed before they start to fail; -1 plans no failure.
std::atomic<int32_t> g_noteAllocFailAfter{-1};

// realloc of a note block to `records` records, with the test seam's planned failure.
TLNote* ResizeNoteBlock(TLNote* block, uint32_t records) {
  int32_t remaining = g_noteAllocFailAfter.load();
  if (remaining == 0) {
    return nullptr;
  }
  // A count of 2 lets two resizes through. It then rests at 0, so every later one fails until
  // TLSetNoteAllocFailAfter sets a new value.
  if (remaining > 0) {
    g_noteAllocFailAfter.store(remaining - 1);
  }
  return static_cast<TLNote*>(std::realloc(block, static_cast<size_t>(records) * sizeof(TLNote)));
}

// Releases only the records' block. Notation arrays and analyses that the records point to must be
// freed or handed on first, or their last pointers are lost. Capacity 0 sends the next TLAddNote
// down its first-allocation path.
void FreeNoteBlock(TLNoteList* list) {
  std::free(list->notes);
  list->notes = nullptr;
  list->count = 0;
  list->capacity = 0;
}

void FreeEntryArrays(TLNotationPart* entry) {
  // Every set pointer is freed, also when its count is 0 (a block of 0 items is still a block).
  std::free(entry->data);
  // Clearing the pointers lets the same entry pass through here again without a double free.
  entry->data = nullptr;
  entry->dataLength = 0;
  std::free(entry->items);
  entry->items = nullptr;
  entry->itemCount = 0;
}

// Limits a stored count to the fixed array it describes, so a negative or oversized count cannot
// lead a loop outside it.
int32_t EntriesInUse(int32_t count, int32_t limit) {
  if (count < 0) {
    return 0;
  }
  return count < limit ? count : limit;
}

}  // namespace

void TLSetNoteAllocFailAfter(int32_t count) { g_noteAllocFailAfter.store(count); }

TLNoteList* TLGetNoteList(uint32_t track, uint32_t list) {
  if (track >= g_TLTrackCount || list >= static_cast<uint32_t>(kTLNoteListsPerTrack)) {
    return nullptr;
  }
  // With merged lists on, every valid list number leads to list 0, so adding to or removing from
  // list 1 then changes list 0.
  return &g_TLTracks[track].lists[g_TLMergedNoteLists != 0 ? 0 : list];
}

// Appends one zeroed record at the end. Growing may move the block, so pointers to notes of this
// list must be fetched again after a call.
bool TLAddNote(uint32_t track, uint8_t list) {
  TLNoteList* notes = TLGetNoteList(track, list);
  if (notes == nullptr || notes->count >= kTLMaxNotesPerList) {
    return false;
  }
  if (notes->capacity == 0) {
    TLNote* block = ResizeNoteBlock(nullptr, kTLNoteBlockStep);
    if (block == nullptr) {
      notes->capacity = 0;
      return false;
    }
    notes->notes = block;
    notes->capacity = kTLNoteBlockStep;
    notes->count = 0;
  } else if (notes->count >= notes->capacity) {
    // The result goes into a local first: storing a null straight into the list would lose the old
    // block, which realloc keeps on failure.
    TLNote* block = ResizeNoteBlock(notes->notes, notes->capacity + kTLNoteBlockStep);
    if (block == nullptr) {
      return false;  // the list keeps its notes
    }
    notes->notes = block;
    notes->capacity += kTLNoteBlockStep;
  }
  TLNote* note = &notes->notes[notes->count];
  // Memory from realloc is not initialised. Zeroing leaves the analysis and notation pointers
  // null, so the freeing functions find nothing to release in a new record.
  std::memset(static_cast<void*>(note), 0, sizeof(TLNote));
  // This is the list the caller asked for, kept even when merged lists put the note in list 0.
  note->staff = list;
  ++notes->count;
  return true;
}

// Opens a gap of blank notes in list 0 of the current track, all or nothing. The current track
// must be in use and index at most the note count. With 5 notes, index 2 and count 3, the list
// grows to 8, records 2..4 move to 5..7, and 2..4 become blank.
bool TLOpenNoteSlots(uint32_t index, uint32_t count) {
  const auto track = static_cast<uint32_t>(g_TLCurrentTrack);
  // This refers to the list header, not the block, so it stays valid while TLAddNote reallocates
  // the notes.
  TLNoteList& list = g_TLTracks[track].lists[0];
  const uint32_t oldCount = list.count;
  for (uint32_t added = 0; added < count; ++added) {
    // On failure the blank records added so far are taken off the end again; no existing note has
    // moved yet.
    if (!TLAddNote(track, 0)) {
      while (list.count > oldCount) TLRemoveNote(track, 0);
      return false;
    }
  }
  // The ranges can overlap, hence memmove. Ownership of the arrays and analyses travels with the
  // copied pointers.
  std::memmove(&list.notes[index + count], &list.notes[index], (oldCount - index) * sizeof(TLNote));
  for (uint32_t at = index; at < index + count; ++at) {
    // The old slots still hold pointers now owned by the moved records, so they are overwritten,
    // not freed.
    std::memset(&list.notes[at], 0, sizeof(TLNote));
    // Zero bytes are not enough for a blank note: a chord link of 0 would name note 0, so
    // TLInitNote sets the ungrouped marker.
    TLInitNote(&list.notes[at], 0);
  }
  // References are shifted once the records are in their final places, by the same index and count
  // as the move.
  TLShiftNoteReferences(g_TLCurrentTrack, index, static_cast<int32_t>(count));
  return true;
}

// Drops the last record of the list and frees nothing it points to. To delete a note elsewhere,
// the caller first closes the gap and deals with the deleted note's arrays and analyses.
bool TLRemoveNote(uint32_t track, uint32_t list) {
  if (track >= g_TLTrackCount) {
    TLReportSongError(u"TLRemoveNote() - Track does not exist");
    return false;
  }
  TLNoteList* notes = TLGetNoteList(track, list);
  if (notes == nullptr || notes->count == 0) {
    TLReportSongError(u"TLRemoveNote() - Note does not exist");
    return false;
  }
  --notes->count;
  if (notes->count == 0) {
    FreeNoteBlock(notes);
    return true;
  }
  // The first comparison keeps the unsigned subtraction in the second from wrapping on a small
  // block. At most one step is given back per call.
  if (notes->capacity >= kTLNoteBlockShrinkSlack &&
      notes->count <= notes->capacity - kTLNoteBlockShrinkSlack) {
    TLNote* block = ResizeNoteBlock(notes->notes, notes->capacity - kTLNoteBlockStep);
    if (block != nullptr) {
      notes->notes = block;
      notes->capacity -= kTLNoteBlockStep;
    }
    // On failure the larger block simply stays.
  }
  return true;
}

// Sets the count directly, without touching records. When growing, the records past the old count
// hold indeterminate bytes until the caller fills them; when shrinking, whatever the dropped
// records own must already be freed or moved.
bool TLSetNumNotes(uint32_t track, uint32_t list, uint32_t count) {
  if (track >= g_TLTrackCount) {
    TLReportSongError(u"TLSetNumNotes() - Track does not exist");
    return false;
  }
  TLNoteList* notes = TLGetNoteList(track, list);
  if (notes == nullptr) {
    return false;
  }
  if (count == notes->count) {
    return true;
  }
  if (count == 0) {
    FreeNoteBlock(notes);
    return true;
  }
  if (count > kTLMaxNotesPerList) {
    return false;
  }
  // The block is sized to the request plus a spare, not to a whole number of steps, and is resized
  // on each change to another nonzero count.
  TLNote* block = ResizeNoteBlock(notes->notes, count + kTLSetNumNotesSpare);
  if (block == nullptr) {
    return false;  // the list keeps its notes and its block
  }
  notes->notes = block;
  notes->capacity = count + kTLSetNumNotesSpare;
  notes->count = count;
  return true;
}

// Resets the fields named here; times and `flags` keep their values. Notation and rest pointers
// are overwritten without being freed, so the record must no longer own any. With partCount 0 or
// less, the existing parts and their count stay as they are.
void TLInitNote(TLNote* note, int32_t partCount) {
  if (note == nullptr) {
    return;
  }
  note->chordLink = kTLUngroupedChordLink;
  note->gridStartIndex = 0;
  note->tupletFlags = 0;
  note->clearedWord = 0;
  note->level = 0;
  note->flagWord = 0;
  note->staff = 0;
  note->voice = 0;
  note->groupId = 0;
  std::memset(static_cast<void*>(note->notation), 0, sizeof(note->notation));
  note->notationCount = 0;
  std::memset(static_cast<void*>(note->rests), 0, sizeof(note->rests));
  note->restCount = 0;
  note->extraFloats[0] = note->extraFloats[1] = note->extraFloats[2] = 0.0f;
  note->exportScratch = 0;
  if (partCount > 0) {
    const int32_t parts = partCount < kTLMaxNoteParts ? partCount : kTLMaxNoteParts;
    note->partCount = static_cast<uint8_t>(parts);
    for (int32_t part = 0; part < parts; ++part) {
      // This also drops the part's analysis pointer without freeing the analysis.
      note->parts[part] = TLNotePart{};
    }
  }
}

// Appends a one-part note that holds the given analysis. When no note can be added, the function
// returns before touching the analysis, which stays with the caller.
bool TLAppendAnalysedNote(int32_t track, TLNoteAnalysis* analysis, double startSeconds, double endSeconds) {
  if (track < 0) track = g_TLCurrentTrack;
  if (!TLAddNote(static_cast<uint32_t>(track), 0)) return false;
  TLNoteList& list = g_TLTracks[track].lists[0];
  TLNote& note = list.notes[list.count - 1];
  TLInitNote(&note, 1);
  note.chordStart = note.detectedStart = note.start = static_cast<float>(startSeconds);
  note.chordEnd = note.detectedEnd = note.end = static_cast<float>(endSeconds);
  note.parts[0].analysis = analysis;
  analysis->id = TLTakeAnalysisId();
  // The length must be taken before firstFrame is cleared: frames 120..180 become 0..60.
  analysis->endFrame -= analysis->firstFrame;
  analysis->firstFrame = 0;
  // The summary is updated last, once the analysis is attached and its frames are rebased.
  TLUpdateNotePartSummary(&note, 0, nullptr, nullptr);
  return true;
}

void TLMakePlaceholderNote(int32_t track, uint32_t note, float start, float end, float pitch,
                           uint8_t valueCode, uint32_t bar, int32_t velocity) {
  // Resolved here because the index is also handed on to TLCreateNoteAnalysis below.
  if (track < 0) track = g_TLCurrentTrack;
  TLNote* record = ListNote(track, note);
  if (record == nullptr) return;
  // The slot must not own arrays or an analysis any more, since this overwrites their pointers.
  TLInitNote(record, 1);
  record->start = record->chordStart = record->detectedStart = start;
  record->end = record->chordEnd = record->detectedEnd = end;
  // A negative link names no note: ChordLinkNames rejects it.
  record->chordLink = -1.0f;
  record->parts[0].pitch = pitch;
  record->parts[0].frequency = PitchToFrequency(pitch, 440.0);
  TLNotationPart& value = record->notation[0];
  value.valueCode = valueCode;
  value.bar = bar;
  value.tupletNormal = 1;
  value.tupletActual = 1;
  record->notationCount = 1;
  TLCreateNoteAnalysis(record, 0, nullptr, track);
  SetNoteVelocityLevel(record, 0, velocity);
  ResetNoteLevelFromAnalysis(record);
  record->staff = 0;
}

// Stores both values in part 0 as given; neither is derived from the other, so the caller must
// pass a matching pair.
void TLSetNotePartPitch(int32_t track, uint32_t note, float pitch, float frequency) {
  if (TLNote* record = ListNote(track, note)) {
    record->parts[0].pitch = pitch;
    record->parts[0].frequency = frequency;
  }
}

void TLSetNotePartLevel(int32_t track, uint32_t note, int32_t level) {
  if (TLNote* record = ListNote(track, note)) record->parts[0].level = level;
}

void TLClearNoteFlagBits(int32_t track, uint32_t note, uint8_t bits) {
  // The complement is computed as an int, hence the cast back to the byte that `flags` is handled
  // as.
  if (TLNote* record = ListNote(track, note)) record->flags = static_cast<uint8_t>(record->flags & ~bits);
}

void TLClearNoteFlagWordBits(int32_t track, uint32_t note, uint32_t bits) {
  if (TLNote* record = ListNote(track, note)) record->flagWord &= ~bits;
}

// The rated bits are added to those already set; removing bits takes TLClearNoteFlagBits.
void TLRateNote(int32_t track, uint32_t note, uint8_t level, uint8_t ratedBits) {
  if (TLNote* record = ListNote(track, note)) {
    record->clearedWord = 0;
    record->level = level;
    record->flags |= ratedBits;
  }
}

void TLClearExportScratch(int32_t track) {
  TLNoteList* list = TrackNotes(track);
  if (list == nullptr) return;
  for (uint32_t i = 0; i < list->count; ++i) list->notes[i].exportScratch = 0;
}

void TLSetNoteExportScratch(int32_t track, uint32_t note, uint32_t value) {
  if (TLNote* record = ListNote(track, note)) record->exportScratch = value;
}

// A negative part frees the analyses of all parts in use. A specific part is checked against the
// array size, not the note's part count, but a note with no parts returns early either way.
void TLFreeNoteAnalyses(TLNote* note, int32_t part) {
  if (note == nullptr || note->partCount == 0) {
    return;
  }
  const int32_t inUse = note->partCount < kTLMaxNoteParts ? note->partCount : kTLMaxNoteParts;
  int32_t first = part;
  int32_t last = part;
  if (part < 0) {
    first = 0;
    last = inUse - 1;
  } else if (part >= kTLMaxNoteParts) {
    return;
  }
  for (int32_t index = first; index <= last; ++index) {
    TLNoteAnalysis* analysis = note->parts[index].analysis;
    if (analysis != nullptr) {
      // The arrays go first because they are reached through the analysis that is deleted next.
      TLFreeNoteAnalysisArrays(analysis);
      delete analysis;
      note->parts[index].analysis = nullptr;
    }
  }
}

// Frees the arrays of the entries in use and nulls their pointers; the notation and rest counts
// stay unchanged.
void TLFreeNoteRecordNotation(TLNote* note) {
  if (note == nullptr) {
    return;
  }
  const int32_t notation = EntriesInUse(note->notationCount, kTLMaxNotationParts);
  for (int32_t entry = 0; entry < notation; ++entry) {
    FreeEntryArrays(&note->notation[entry]);
  }
  const int32_t rests = EntriesInUse(note->restCount, kTLMaxRestParts);
  for (int32_t entry = 0; entry < rests; ++entry) {
    FreeEntryArrays(&note->rests[entry]);
  }
}

void TLFreeNoteNotation(TLTrack* track, uint32_t list, uint32_t note) {
  if (track == nullptr || list >= static_cast<uint32_t>(kTLNoteListsPerTrack)) {
    return;
  }
  // Applies the same merging rule as TLGetNoteList, but to a track given by pointer instead of by
  // index.
  TLNoteList* notes = &track->lists[g_TLMergedNoteLists != 0 ? 0 : list];
  if (notes->notes == nullptr || note >= notes->count) {
    return;
  }
  TLFreeNoteRecordNotation(&notes->notes[note]);
}

// Empties both lists and the groups under one hold of the track lock. With keepAnalyses set, the
// analyses outlive the records that pointed to them, so the caller must already hold those
// pointers.
void TLFreeTrackNotes(TLTrack* track, uint8_t keepAnalyses) {
  if (track == nullptr) {
    return;
  }
  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  // Group members are indexes into list 0, so the groups go while those notes still exist.
  TLFreeTrackGroups(track);
  // Both lists: a block is owned by its list whether or not the list count covers it.
  for (TLNoteList& list : track->lists) {
    if (list.notes != nullptr) {
      // The capacity bound keeps the loop inside the block if the count is larger.
      for (uint32_t note = 0; note < list.count && note < list.capacity; ++note) {
        TLFreeNoteRecordNotation(&list.notes[note]);
        if (keepAnalyses == 0) {
          TLFreeNoteAnalyses(&list.notes[note], -1);
        }
      }
    }
    // Runs for a null block too, so count and capacity are reset in any case.
    FreeNoteBlock(&list);
  }
  Mutex_Unlock(&g_TLTrackLock);
}

void TLClearTrack(TLTrack* track) {
  if (track == nullptr) {
    return;
  }
  // The 0 has the analyses freed along with the notes.
  TLFreeTrackNotes(track, 0);
  std::memset(static_cast<void*>(track->instruments), 0, sizeof(track->instruments));
  track->instrumentCount = 0;
}
