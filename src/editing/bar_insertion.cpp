// Bar insertion: whole bars as time, barlines and optional placeholder notes, and the position of
// a time within its bar.
#include "editing/bar_insertion.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "editing/edit_frame.h"
#include "editing/edit_track_access.h"
#include "editing/editing_globals.h"
#include "editing/time_range_edits.h"
#include "editing/track_run_progress.h"
#include "platform/hooks.h"
#include "platform/messages/message_tables.h"
#include "platform/platform_globals.h"
#include "platform/tasks/tasks.h"
#include "rhythm/rhythm_recalc.h"
#include "rhythm/score_builder.h"
#include "song/document_record.h"
#include "song/instrument_lookup.h"
#include "song/note_editing.h"
#include "song/note_operations.h"
#include "song/note_split.h"
#include "song/song_globals.h"
#include "song/song_state.h"
#include "song/time_base.h"
#include "song/track_editing.h"
#include "song/track_table.h"
#include "song/undo_store.h"
#include "song/unit_conversion.h"
#include "song/waveview_records.h"
#include "waveview/staff_line_tables.h"
#include "waveview/waveview_rows.h"

namespace {

// Barlines and notes within this many seconds count as at the same time.
constexpr float kTimeTolerance = 0.001f;
// The notation value of a placeholder note: a quarter, beam 0, stem 0, no tuplet.
constexpr uint8_t kQuarterValueCode = 5;
// The velocity level of a placeholder note.
constexpr int32_t kPlaceholderVelocity = 76;
// The clef code that stands for a missing staff range, and the one used instead.
constexpr uint8_t kClefNoRange = 0;
constexpr uint8_t kClefDefault = 2;

// The middle of the staff range of the track's instrument (its written range less the
// transposition).
float PlaceholderPitch(const TLTrack& track) {
  int8_t transposition = 0;
  InstrumentClefInfo clefs{};
  LookupGeneralMidiInstrument(track.instrumentName, &transposition, -1, nullptr, &clefs, nullptr);
  if (clefs.count == 0 || clefs.clefs[0] == kClefNoRange || clefs.clefs[0] == kClefTrebleAndBass) {
    clefs.clefs[0] = kClefDefault;
  }
  int32_t low = 0;
  int32_t high = 0;
  GetStaffPitchRange(&clefs, transposition, &low, &high);
  return static_cast<float>((low + high + 1) / 2);
}

// The bar of the current track holding `time`: the first barline later than it (the bar count
// when none is).
uint32_t BarHolding(const TLTrack& track, float time) {
  uint32_t bar = 0;
  while (bar < track.barCount && track.barTimes[bar] <= time) ++bar;
  return bar;
}

// Lays the new barlines of an insertion into the current track: the barlines before `at` stay,
// `added` new ones follow one bar apart, then the old ones from `at` on, `shift` seconds later.
void LayInsertedBarlines(TLTrack* track, const std::vector<float>& old, uint32_t at, uint32_t added,
                         float barDuration, float shift) {
  uint32_t count = 0;
  for (uint32_t index = 0; index < at; ++index) track->barTimes[count++] = old[index];
  for (uint32_t index = 0; index < added; ++index, ++count) {
    const float before = count == 0 ? track->gridOrigin : track->barTimes[count - 1];
    track->barTimes[count] = EditSnappedTime(before + barDuration);
  }
  if (added > 0) {
    // The last new barline does not cut a note: it moves back to the note's start.
    float& last = track->barTimes[count - 1];
    const TLNoteList& list = track->lists[0];
    for (uint32_t note = 0; note < list.count; ++note) {
      if (list.notes[note].start < last && last < list.notes[note].end) {
        last = list.notes[note].start;
        break;
      }
    }
  }
  for (uint32_t index = at; index < old.size() && count < kTLMaxBars; ++index) {
    track->barTimes[count++] = EditSnappedTime(old[index] + shift);
  }
  for (uint32_t index = 0; index < count; ++index) track->barValues[index] = kTLBarValueClear;
  track->barCount = count;
}

// Inserts the bars into the current track; the time at which the insertion ends.
float InsertBarsIntoCurrentTrack(int32_t count, float insertionBar, float barDuration, bool fill) {
  TLTrack* track = &g_TLTracks[g_TLCurrentTrack];
  const float insertionTime = static_cast<float>(BarPositionToViewTime(insertionBar));
  const auto trackLength = static_cast<float>(TLGetTrackDuration(-1));
  const float gap = insertionTime > trackLength ? insertionTime - trackLength : 0.0f;
  const float tail = track->barCount > 0 ? trackLength - track->barTimes[track->barCount - 1] : trackLength;
  const float inserted = static_cast<float>(count) * barDuration + gap;
  const std::vector<float> old(track->barTimes, track->barTimes + track->barCount);
  const float from = insertionTime - gap;
  TLInsertTrackTime(1, from, inserted);
  const auto wanted =
      static_cast<uint32_t>(std::max(0.0f, (tail + gap) / barDuration)) + static_cast<uint32_t>(count);
  const uint32_t added = std::min(wanted, kTLMaxBars - static_cast<uint32_t>(old.size()));
  uint32_t at = 0;
  if (!old.empty() && !(old[0] > insertionTime - kTimeTolerance)) {
    while (at < old.size() && !(old[at] > insertionTime + kTimeTolerance)) ++at;
  }
  LayInsertedBarlines(track, old, at, added, barDuration, inserted);
  if (fill) {
    TLResetScoreBuilder();
    TLInsertBarsInTrack(g_TLCurrentTrack, false, from, from + inserted);
  } else if (!TLSortTrackNotes(0, -1, 1, 0, 0, 0)) {
    TLResetScoreBuilder();
    RecalcRhythmForSpan(kRecalcBarsInserted, std::max(0.0f, insertionTime - barDuration),
                        static_cast<float>(TLGetTrackDuration(-1)));
  }
  return from + inserted;
}

}  // namespace

bool TLInsertBars(int32_t count, int32_t which, bool fill) {
  if (g_WaveviewNoteMode != kNoteModeNotes || count < 1) return false;
  const int32_t start = g_TLCurrentTrack;
  if (which == 0 && !TLIsTrackIndex(start)) return false;
  if (which == 1 &&
      std::none_of(g_TLTrackMarks, g_TLTrackMarks + g_TLTrackCount, [](uint8_t m) { return m != 0; })) {
    return false;
  }
  if (g_TLTrackCount == 0) return false;
  TrackRunProgress progress("MGS_TLinsertingbars", true);
  const int32_t longest = TLGetLongestTrack();
  const float longestBars = TLIsTrackIndex(longest) ? static_cast<float>(g_TLTracks[longest].barCount) : 0.0f;
  const float insertionBar = std::min(std::floor(GetPasteBarPosition() + 0.99f), longestBars);
  if (TLIsTrackIndex(start)) {
    TLUndoNoteList list{};
    InitUndoNoteListForTrack(&list, start);
    TLStoreUndoStep(&list, 0, start);
  }
  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  float insertedEnd = 0.0f;
  {
    const CurrentTrackScope restore;  // the start track
    for (uint32_t index = 0; index < g_TLTrackCount; ++index) {
      const auto track = static_cast<int32_t>(index);
      if ((which == 0 && track != start) || (which == 1 && g_TLTrackMarks[index] == 0)) continue;
      // The tempo and the bar length come from the track current at this moment (the one done
      // before); only then does this track become current.
      const uint8_t flags = g_TLTracks[index].flags;
      if ((flags & (kTLTrackFlagGridAtTempo | kTLTrackFlagSharedGrid)) != 0 ||
          !TLIsTrackIndex(g_TLCurrentTrack)) {
        SetSongTempo(TLGetSongTempo());
      } else {
        SetSongTempo(static_cast<int32_t>(std::floor(TLGetTrackTempo(g_TLCurrentTrack) + 0.5f)));
      }
      const float barDuration = GetBarDuration(false, nullptr);
      SetCurrentTrack(track);
      const float end = InsertBarsIntoCurrentTrack(count, insertionBar, barDuration, fill);
      if (track == start || which != 0) insertedEnd = std::max(insertedEnd, end);
      progress.TrackDone(index, g_TLTrackCount);
    }
  }
  TLResetScoreBuilder();
  Mutex_Unlock(&g_TLTrackLock);
  progress.End();
  g_Hooks.refreshWaveviewIf(0);
  g_Hooks.scrollWaveviewToTime(false, insertedEnd, insertedEnd);
  SetProjectModified(0, g_TLCurrentTrack);
  return true;
}

bool TLInsertBarsInTrack(int32_t trackIndex, bool setBarlines, float start, float end) {
  if (!TLIsTrackIndex(trackIndex)) return false;
  const CurrentTrackScope restore(trackIndex);
  const TLTrack* track = &g_TLTracks[trackIndex];
  const uint32_t numerator = track->timeSigNumerator > 0 ? track->timeSigNumerator : 4;
  const uint32_t denominator = track->timeSigDenominator > 0 ? track->timeSigDenominator : 4;
  const double tempo = g_TLSongTempo > 0 ? g_TLSongTempo : 120;
  const double barDuration = numerator * 4.0 / denominator * 60.0 / tempo;
  const auto fitting = static_cast<int64_t>((end - start + track->framePeriod) / barDuration);
  const auto bars = static_cast<uint32_t>(std::clamp<int64_t>(fitting, 0, kTLMaxBars - track->barCount));
  const TLNoteList& list = track->lists[0];
  const uint32_t oldCount = list.count;
  const uint32_t added = bars * numerator;
  // The placeholder notes go before the first note that starts at or after the inserted time.
  uint32_t at = 0;
  while (at < oldCount && list.notes[at].start < start - kTimeTolerance) ++at;
  if (bars < 1 || !TLOpenNoteSlots(at, added)) return false;
  if (setBarlines && start == 0.0f && track->barCount == 1) {
    std::vector<float> barTimes(bars);
    for (uint32_t bar = 0; bar < bars; ++bar) barTimes[bar] = EditSnappedTime((bar + 1) * barDuration);
    TLSetTrackBarGrid(trackIndex, 0.0f, barTimes.data(), bars);
  }
  const float pitch = PlaceholderPitch(*track);
  const auto trackLength = static_cast<float>(TLGetTrackDuration(-1));
  const uint32_t firstBar = BarHolding(*track, start);
  const double beat = barDuration / numerator;
  for (uint32_t k = 0; k < added; ++k) {
    const uint32_t bar = k / numerator;
    const uint32_t beatInBar = k % numerator;
    const double beatStart = start + bar * barDuration + beatInBar * beat;
    float noteStart = EditSnappedTime(beatStart);
    float noteEnd = EditSnappedTime(beatStart + beat);
    if (at + k > 0) noteStart = std::max(noteStart, list.notes[at + k - 1].end);
    if (k + 1 == added && at + added < list.count) noteEnd = std::min(noteEnd, list.notes[at + added].start);
    noteEnd = std::min(noteEnd, trackLength);
    TLMakePlaceholderNote(trackIndex, at + k, noteStart, noteEnd, pitch, kQuarterValueCode, firstBar + bar,
                          kPlaceholderVelocity);
  }
  if (!TLSortTrackNotes(0, -1, 1, 0, 0, 0) && track->barCount > 0) {
    TLResetScoreBuilder();
    RecalcRhythmForSpan(kRecalcBarsInserted, static_cast<float>(std::max(0.0, start - barDuration)), end);
  }
  return true;
}
