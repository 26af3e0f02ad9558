// Track-level measures: tempo, the longest track, the time signature, the frame count kept in
// step with notes and bars, stepping through shown notes, the time text, and the edit copies.
#include <cmath>
#include <cstdio>

#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "song/note_analysis.h"
#include "song/note_helpers.h"
#include "song/note_internal.h"
#include "song/note_operations.h"
#include "song/song_globals.h"
#include "song/waveview_records.h"

using melo::song::ResolveTrackIndex;
using melo::song::TrackNotes;

namespace {

// Beats per minute, reported when no bar gives a usable length.
constexpr float kDefaultTempo = 120.0f;
// Metronome tempi below this read as the default.
constexpr int32_t kLowestMetronomeTempo = 30;

}  // namespace

float TLGetTrackTempo(int32_t track) {
  const int32_t index = ResolveTrackIndex(track);
  if (index < 0) {
    return kDefaultTempo;
  }
  const TLTrack& record = g_TLTracks[index];
  const uint32_t bars = record.barCount < kTLMaxBars ? record.barCount : kTLMaxBars;
  if (bars == 0 || record.timeSigDenominator == 0) {
    return kDefaultTempo;
  }
  const double meanBar = (static_cast<double>(record.barTimes[bars - 1]) - record.gridOrigin) / bars;
  // Written as a negation so that a NaN mean also takes the default.
  if (!(meanBar > 0.0)) {
    return kDefaultTempo;
  }
  const double beats = record.timeSigNumerator * 4.0 / record.timeSigDenominator;
  return static_cast<float>(beats * 60.0 / meanBar);
}

// Takes the first track that has bars, passing over sequence tracks unless the song has just one
// track. Adding 0.5 before the cast rounds, so 119.6 becomes 120.
int32_t TLGetSongTempo() {
  for (uint32_t track = 0; track < g_TLTrackCount; ++track) {
    const TLTrack& record = g_TLTracks[track];
    if (record.barCount > 0 && (g_TLTrackCount == 1 || (record.flags & kTLTrackFlagSequence) == 0)) {
      // Bars far shorter than any real bar (from a damaged file) give tempi beyond int32_t.
      const float tempo = TLGetTrackTempo(static_cast<int32_t>(track)) + 0.5f;
      return tempo < 2147483520.0f ? static_cast<int32_t>(tempo) : INT32_MAX;
    }
  }
  return g_TLMetronomeTempo < kLowestMetronomeTempo ? static_cast<int32_t>(kDefaultTempo)
                                                    : g_TLMetronomeTempo;
}

// Compares bars first and frames only on equal bars. A full tie keeps the lower index, and an
// empty song also gives 0, so the result alone does not prove that a track exists.
int32_t TLGetLongestTrack() {
  int32_t longest = 0;
  for (uint32_t track = 1; track < g_TLTrackCount; ++track) {
    const TLTrack& record = g_TLTracks[track];
    const TLTrack& best = g_TLTracks[longest];
    if (record.barCount > best.barCount ||
        (record.barCount == best.barCount && record.frameCount > best.frameCount)) {
      longest = static_cast<int32_t>(track);
    }
  }
  return longest;
}

void TLSetTrackTimeSignature(uint16_t numerator, uint16_t denominator) {
  const int32_t current = g_TLCurrentTrack;
  // The limit is the table size, not the track count, so the metre can be set before the track is
  // counted. No current track means track 0.
  const uint32_t track =
      current >= 0 && static_cast<uint32_t>(current) < TLMaxTracks() ? static_cast<uint32_t>(current) : 0u;
  g_TLTracks[track].timeSigNumerator = numerator;
  g_TLTracks[track].timeSigDenominator = denominator;
  g_TLMetreChosen = 1;
}

void TLSetDefaultTrackTimeSignature(uint16_t numerator, uint16_t denominator) {
  TLSetTrackTimeSignature(numerator, denominator);
  // Must follow the call above, which sets the mark to 1.
  g_TLMetreChosen = 0;
}

// Growth is immediate, but shrinking waits until at least one second is surplus and no drag is
// running. With a frame period of 0.01 and notes ending at frame 1000, a count of 1099 stays and
// 1100 becomes 1000.
void TLFitFrameCountToNotes(int32_t track) {
  const int32_t index = ResolveTrackIndex(track);
  if (index < 0) {
    return;
  }
  TLTrack& record = g_TLTracks[index];
  if (record.framePeriod == 0.0) {
    return;
  }
  int32_t lastEnd = 0;
  const TLNoteList& list = record.lists[0];
  for (uint32_t note = 0; note < list.count; ++note) {
    int32_t first = 0;
    int32_t end = 0;
    TLGetNotePartFrames(&list.notes[note], 0, &first, &end, 1, index);
    lastEnd = end > lastEnd ? end : lastEnd;
  }
  const uint32_t target = static_cast<uint32_t>(lastEnd);
  const uint32_t before = record.frameCount;
  if (record.frameCount < target) {
    record.frameCount = target;
  } else if (record.frameCount > target) {
    const double perSecond = 1.0 / record.framePeriod + 0.5;
    // The range test keeps the cast defined. Periods above two seconds fall below 1 here and use
    // one frame.
    const uint32_t oneSecond =
        perSecond >= 1.0 && perSecond < 4294967295.0 ? static_cast<uint32_t>(perSecond) : 1u;
    if (record.frameCount - target >= oneSecond && g_WaveviewDragInProgress == 0) {
      record.frameCount = target;
    }
  }
  if (record.frameCount != before && index == g_TLCurrentTrack) {
    g_Hooks.updateWaveviewExtent();
  }
}

void TLFitCurrentFrameCount() { TLFitFrameCountToNotes(-1); }

// Sets the count from the last bar time, or from the grid origin without bars, with none of the
// slack that TLFitFrameCountToNotes leaves. The view is told even if the count stays the same.
void TLUpdateLastBarFrame(int32_t track) {
  const int32_t index = ResolveTrackIndex(track);
  if (index < 0) {
    return;
  }
  TLTrack& record = g_TLTracks[index];
  const uint32_t bars = record.barCount < kTLMaxBars ? record.barCount : kTLMaxBars;
  const float last = bars > 0 ? record.barTimes[bars - 1] : record.gridOrigin;
  const int32_t frame = TimeToFrame(index, last, nullptr);
  record.frameCount = frame > 0 ? static_cast<uint32_t>(frame) : 0u;
  if (index == g_TLCurrentTrack) {
    g_Hooks.updateWaveviewExtent();
  }
}

// The search includes `note` itself, so pass the last result plus one to step on. The list's count
// means that no further note is shown.
int32_t TLNextShownNote(int32_t note) {
  const TLNoteList* list = TrackNotes(-1);
  if (list == nullptr) {
    return 0;
  }
  for (uint32_t at = note < 0 ? 0u : static_cast<uint32_t>(note); at < list->count; ++at) {
    if (NotePassesLevelFilter(&list->notes[at], -1, -1.0f)) {
      return static_cast<int32_t>(at);
    }
  }
  return static_cast<int32_t>(list->count);
}

int32_t TLNextShownNoteInTrack(int32_t track, int32_t note) {
  const TLNoteList* list = TrackNotes(track);
  if (list == nullptr) {
    return 0;
  }
  for (uint32_t at = note < 0 ? 0u : static_cast<uint32_t>(note); at < list->count; ++at) {
    if (NotePassesLevelFilter(&list->notes[at], track, -1.0f)) {
      return static_cast<int32_t>(at);
    }
  }
  return static_cast<int32_t>(list->count);
}

int32_t TLPrevShownNote(int32_t note) {
  const TLNoteList* list = TrackNotes(-1);
  if (list == nullptr || note < 0 || list->count == 0) {
    return -1;
  }
  // A start past the end is moved to the last note. The signed 64-bit index can step below zero,
  // which ends the loop.
  int64_t at = static_cast<uint32_t>(note) < list->count ? note : list->count - 1;
  for (; at >= 0; --at) {
    if (NotePassesLevelFilter(&list->notes[at], -1, -1.0f)) {
      return static_cast<int32_t>(at);
    }
  }
  return -1;
}

// 75.5 seconds gives "1:15.50". The buffer has no length argument: with times held below 1e9 the
// minutes take up to 8 digits, so 15 units including the final 0 are enough.
void TLFormatTime(TCHAR* buffer, float seconds) {
  if (buffer == nullptr) {
    return;
  }
  double time = seconds > 0.0f ? seconds : 0.0;
  if (!(time < 1e9)) {
    time = 0.0;  // NaN or absurd values: print 0 rather than an overflowed minute count
  }
  const int minutes = static_cast<int>(time / 60.0);
  char text[64];
  const int length = std::snprintf(text, sizeof text, "%d:%05.2f", minutes, time - minutes * 60.0);
  int at = 0;
  for (; at < length && at < 63; ++at) {
    buffer[at] = static_cast<TCHAR>(text[at]);
  }
  buffer[at] = 0;
}

void TLFreeEditNoteCopies() {
  // The loop variable is a reference to the pointer, so clearing it empties the slot itself and a
  // second call finds nothing to free.
  for (TLNoteAnalysis*& copy : g_TLEditNoteCopies) {
    if (copy != nullptr) {
      TLFreeNoteAnalysisArrays(copy);
      delete copy;
      copy = nullptr;
    }
  }
}

// The slot takes over the pointer, which TLFreeEditNoteCopies later deletes, so it must come from
// `new`. A copy already in the slot is not freed here.
void SetEditNoteCopy(int part, TLNoteAnalysis* copy) { g_TLEditNoteCopies[part] = copy; }
