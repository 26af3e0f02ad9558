// Keeping a track's note list sorted by (start, end), with its chord alignment.
//
// Note records are large (about 4.8 KB), so the sorts order a small table of keys and indexes
// with a stable sort and then move each record once, following the cycles of the permutation.
// The result is the order the adjacent-swap passes give: sorted by the key, equal keys in their
// former order, notes before the first note untouched. Only while the playback note index must
// hear of every single swap are real adjacent swaps made.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "song/audio_records.h"
#include "song/note_helpers.h"
#include "song/note_internal.h"
#include "song/note_operations.h"
#include "song/song_globals.h"
#include "song/time_base.h"
#include "song/whole_track_rhythm.h"

using melo::song::ResolveTrackIndex;

namespace {

// Lists of this many notes or more may take the whole-list sort when the caller asks.
constexpr uint32_t kQuickSortThreshold = 1024;
// The rhythm re-transcription mask after a change of the chord grouping.
constexpr uint32_t kRecalcWholeTrackMask = 1025;

enum class SortKey { kStartEnd, kChordTimes };

// NaN keys sort last, so the key order stays a strict weak order whatever a record holds.
float KeyValue(float value) { return std::isnan(value) ? std::numeric_limits<float>::infinity() : value; }

struct KeyEntry {
  float first;
  float second;
  uint32_t index;
};

KeyEntry MakeKey(const TLNote& note, SortKey key, uint32_t index) {
  if (key == SortKey::kStartEnd) {
    return {KeyValue(note.start), KeyValue(note.end), index};
  }
  return {KeyValue(note.chordStart), KeyValue(note.chordEnd), index};
}

bool KeyLess(const KeyEntry& a, const KeyEntry& b) {
  return a.first < b.first || (a.first == b.first && a.second < b.second);
}

// Whether some neighbours from `first` on are out of order.
bool AnyOutOfOrder(const TLNote* notes, uint32_t first, uint32_t count, SortKey key) {
  for (uint32_t at = first; at + 1 < count; ++at) {
    if (KeyLess(MakeKey(notes[at + 1], key, 0), MakeKey(notes[at], key, 0))) {
      return true;
    }
  }
  return false;
}

// Moves the records so that the record at i afterwards is the one that was at permutation[i];
// every record moves once (one extra move per cycle through a spare record).
void ApplyPermutation(TLNote* notes, const std::vector<uint32_t>& permutation) {
  const uint32_t count = static_cast<uint32_t>(permutation.size());
  std::vector<bool> placed(count, false);
  auto spare = std::make_unique<TLNote>();
  for (uint32_t start = 0; start < count; ++start) {
    if (placed[start] || permutation[start] == start) {
      continue;
    }
    std::memcpy(static_cast<void*>(spare.get()), &notes[start], sizeof(TLNote));
    uint32_t slot = start;
    while (permutation[slot] != start) {
      const uint32_t source = permutation[slot];
      std::memcpy(static_cast<void*>(&notes[slot]), &notes[source], sizeof(TLNote));
      placed[slot] = true;
      slot = source;
    }
    std::memcpy(static_cast<void*>(&notes[slot]), spare.get(), sizeof(TLNote));
    placed[slot] = true;
  }
}

// Stable-sorts notes[first, count) by the key; fills `permutation` (old index of the note now at
// i, over the whole list) and returns whether anything moved.
bool StableSortRange(TLNote* notes, uint32_t first, uint32_t count, SortKey key,
                     std::vector<uint32_t>& permutation) {
  permutation.resize(count);
  for (uint32_t at = 0; at < count; ++at) {
    permutation[at] = at;
  }
  if (first >= count || !AnyOutOfOrder(notes, first, count, key)) {
    return false;
  }
  std::vector<KeyEntry> keys;
  keys.reserve(count - first);
  for (uint32_t at = first; at < count; ++at) {
    keys.push_back(MakeKey(notes[at], key, at));
  }
  std::stable_sort(keys.begin(), keys.end(), KeyLess);
  for (uint32_t at = first; at < count; ++at) {
    permutation[at] = keys[at - first].index;
  }
  ApplyPermutation(notes, permutation);
  return true;
}

// The adjacent-swap passes, used while the playback note index must hear of every swap. Each
// pass after the first starts one place before the first swap of the pass before, never before
// `first`.
bool AdjacentSwapSort(TLNote* notes, uint32_t first, uint32_t count, SortKey key,
                      std::vector<uint32_t>& permutation) {
  permutation.resize(count);
  for (uint32_t at = 0; at < count; ++at) {
    permutation[at] = at;
  }
  auto spare = std::make_unique<TLNote>();
  bool anySwap = false;
  uint32_t passStart = first;
  bool swapped = true;
  while (swapped) {
    swapped = false;
    uint32_t firstSwap = count;
    for (uint32_t at = passStart; at + 1 < count; ++at) {
      if (!KeyLess(MakeKey(notes[at + 1], key, 0), MakeKey(notes[at], key, 0))) {
        continue;
      }
      // The index finds the notes by their starts: it hears of the swap before it happens.
      g_Hooks.reportNoteSwapToPlayback(at);
      std::memcpy(static_cast<void*>(spare.get()), &notes[at], sizeof(TLNote));
      std::memcpy(static_cast<void*>(&notes[at]), &notes[at + 1], sizeof(TLNote));
      std::memcpy(static_cast<void*>(&notes[at + 1]), spare.get(), sizeof(TLNote));
      std::swap(permutation[at], permutation[at + 1]);
      firstSwap = std::min(firstSwap, at);
      swapped = true;
      anySwap = true;
    }
    passStart = firstSwap > first ? firstSwap - 1 : first;
  }
  return anySwap;
}

// Sorts list 0 of the track from `first` on by the key and remaps every reference.
void SortAndRemap(int32_t track, uint32_t first, SortKey key, bool reportSwaps) {
  TLNoteList& list = g_TLTracks[track].lists[0];
  std::vector<uint32_t> permutation;
  const bool moved = reportSwaps ? AdjacentSwapSort(list.notes, first, list.count, key, permutation)
                                 : StableSortRange(list.notes, first, list.count, key, permutation);
  if (moved) {
    TLRemapNoteReferences(track, permutation.data(), list.count);
  }
}

bool ShownFirstOfChord(const TLNoteList& list, uint32_t note, int32_t track) {
  const TLNote& record = list.notes[note];
  return NotePassesLevelFilter(&record, track, -1.0f) && record.chordLink == static_cast<float>(note);
}

// Calls `visit(mate)` for every shown chord mate after `lead`, until a shown note outside the
// chord starts at or after the lead's end.
template <typename Visit>
void ForEachChordMate(const TLNoteList& list, uint32_t lead, int32_t track, Visit visit) {
  const TLNote& leader = list.notes[lead];
  for (uint32_t at = lead + 1; at < list.count; ++at) {
    const TLNote& other = list.notes[at];
    if (!NotePassesLevelFilter(&other, track, -1.0f)) {
      continue;
    }
    if (other.chordLink == static_cast<float>(lead)) {
      visit(at);
    } else if (other.start >= leader.end) {
      break;
    }
  }
}

}  // namespace

bool TLQuickSortNotes(TLNote* notes, uint32_t count, int32_t track) {
  if (notes == nullptr || count < 2) {
    return true;
  }
  std::vector<uint32_t> permutation;
  const bool moved = StableSortRange(notes, 0, count, SortKey::kStartEnd, permutation);
  if (moved && track >= 0 && ResolveTrackIndex(track) == track) {
    TLRemapNoteReferences(track, permutation.data(), count);
  }
  return true;
}

bool TLSortTrackNotes(uint8_t chordFlag, int32_t track, uint8_t rhythmFlag, uint32_t first,
                      uint8_t playbackFlag, uint8_t quickFlag) {
  const int32_t index = ResolveTrackIndex(track);
  if (index < 0) {
    return false;
  }
  TLTrack& record = g_TLTracks[index];
  TLNoteList& list = record.lists[0];
  if (list.count == 0 || list.notes == nullptr) {
    return false;
  }
  const bool reportSwaps = playbackFlag != 0 && g_Hooks.playbackNoteIndexExists();

  if (list.count >= 2) {
    if (list.count >= kQuickSortThreshold && quickFlag != 0 && !reportSwaps &&
        AnyOutOfOrder(list.notes, first, list.count, SortKey::kStartEnd)) {
      TLQuickSortNotes(list.notes, list.count, index);
    } else {
      SortAndRemap(index, first, SortKey::kStartEnd, reportSwaps);
    }
  }

  for (uint32_t at = first; at < list.count; ++at) {
    list.notes[at].chordStart = list.notes[at].start;
    list.notes[at].chordEnd = list.notes[at].end;
  }
  if ((record.flags & kTLTrackFlagSequence) != 0) {
    return false;
  }

  bool groupingChanged = false;
  if (rhythmFlag != 0) {
    g_Hooks.trimLegatoOverlaps(index);
    groupingChanged = g_Hooks.groupChordNotes(index, first, TLIsInputBusy() ? 0 : 1, chordFlag) != 0;
    for (uint32_t lead = first; lead < list.count; ++lead) {
      if (!ShownFirstOfChord(list, lead, index)) {
        continue;
      }
      // The chord times start as the shown times; the legato trimming may have ended a note
      // earlier, and that end counts.
      float latestStart = list.notes[lead].chordStart;
      float earliestEnd = list.notes[lead].chordEnd;
      std::vector<uint32_t> mates{lead};
      ForEachChordMate(list, lead, index, [&](uint32_t mate) {
        latestStart = std::max(latestStart, list.notes[mate].chordStart);
        earliestEnd = std::min(earliestEnd, list.notes[mate].chordEnd);
        mates.push_back(mate);
      });
      for (uint32_t mate : mates) {
        list.notes[mate].chordStart = latestStart;
        list.notes[mate].chordEnd = earliestEnd;
      }
    }
  }

  SortAndRemap(index, first, SortKey::kChordTimes, reportSwaps);

  for (uint32_t lead = first; lead < list.count; ++lead) {
    if (!ShownFirstOfChord(list, lead, index)) {
      continue;
    }
    const float chordEnd = list.notes[lead].chordEnd;
    ForEachChordMate(list, lead, index, [&](uint32_t mate) { list.notes[mate].chordEnd = chordEnd; });
  }

  if (!groupingChanged) {
    return false;
  }
  TLRetranscribeWholeTrack(index);
  return true;
}

void TLRetranscribeWholeTrack(int32_t track) {
  const int32_t index = ResolveTrackIndex(track);
  if (index < 0) return;
  const int32_t remembered = g_TLCurrentTrack;
  g_TLCurrentTrack = index;
  g_Hooks.resetScoreBuilder();
  g_Hooks.recalcRhythmForSpan(kRecalcWholeTrackMask, 0.0f, static_cast<float>(TLGetTrackDuration(index)));
  g_TLCurrentTrack = remembered;
  g_Hooks.resetScoreBuilder();
}
