// Stepping and extending the note selection by notes and bars.
#include "editing/note_stepping.h"

#include <algorithm>

#include "editing/edit_frame.h"
#include "editing/edit_track_access.h"
#include "editing/time_selection.h"
#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "platform/tasks/tasks.h"
#include "song/note_helpers.h"
#include "song/note_operations.h"
#include "song/note_selections.h"
#include "song/song_globals.h"

namespace {

// Slack in seconds for comparing note times with barlines: a note that begins or ends within 1 ms
// of a barline counts as lying on it.
constexpr float kBarTolerance = 0.001f;

bool Shown(const TLNoteList& list, int32_t i) {
  return NotePassesLevelFilter(&list.notes[i], g_TLCurrentTrack, -1.0f);
}

// Both bounds are inclusive and are cut to the list, so a `from` of -1 or a `to` equal to the note
// count does no harm, and `from` above `to` adds nothing.
void AddShown(const TLNoteList& list, int32_t from, int32_t to) {
  for (int32_t i = std::max(from, 0); i <= to && i < static_cast<int32_t>(list.count); ++i)
    if (Shown(list, i)) TLSelectNote(i, nullptr, nullptr);
}

}  // namespace

// Each bar is half-open, so a time on a barline belongs to the bar it opens: with the origin at
// 1.0 and barlines at 3.0 and 5.0, t = 3.0 gives 3.0 and 5.0. The two outputs stay unwritten when
// the result is false.
bool BarAt(float t, float* opening, float* closing) {
  const TLTrack* track = EditCurrentTrack();
  if (track == nullptr) return false;
  float from = track->gridOrigin;
  for (uint32_t b = 0; b < track->barCount; ++b) {
    if (t >= from && t < track->barTimes[b]) {
      *opening = from;
      *closing = track->barTimes[b];
      return true;
    }
    from = track->barTimes[b];
  }
  return false;
}

int32_t LastNoteOfPreviousBar(int32_t note) {
  const TLTrack* track = EditCurrentTrack();
  if (track == nullptr || note < 0 || static_cast<uint32_t>(note) >= track->lists[0].count) return 0;
  const TLNoteList& list = track->lists[0];
  float opening = 0, closing = 0;
  // The start is probed 1 ms late, so a note stored at 3.9995 beside a barline at 4.0 is looked up
  // in the bar it opens, not in the one before.
  if (!BarAt(list.notes[note].start + kBarTolerance, &opening, &closing))
    return std::max(0, TLPrevShownNote(note - 1));
  // Testing the end rather than the start passes over notes that sound across the opening barline.
  for (int32_t i = note - 1; i >= 0; --i)
    if (Shown(list, i) && list.notes[i].end <= opening + kBarTolerance) return i;
  return 0;
}

int32_t FirstNoteOfNextBar(int32_t note) {
  const TLTrack* track = EditCurrentTrack();
  if (track == nullptr || note < 0 || static_cast<uint32_t>(note) >= track->lists[0].count) return 0;
  const TLNoteList& list = track->lists[0];
  const auto count = static_cast<int32_t>(list.count);
  float opening = 0, closing = 0;
  // The end is probed 1 ms early because a note that stops exactly on a barline belongs to the bar
  // which that barline closes.
  if (!BarAt(list.notes[note].end - kBarTolerance, &opening, &closing))
    return std::min(count, TLNextShownNote(note + 1));
  for (int32_t i = note + 1; i < count; ++i)
    if (Shown(list, i) && list.notes[i].start >= closing - kBarTolerance) return i;
  return count - 1;
}

void WaveviewExtendSelection(int32_t code) {
  const TLTrack* track = EditCurrentTrack();
  if (track == nullptr || track->lists[0].count == 0) return;
  const TLNoteList& list = track->lists[0];
  const auto count = static_cast<int32_t>(list.count);
  const bool left = code == 412 || code == 444;
  const bool byBar = code == 444 || code == 445;
  // The lock covers reading the selection, adding notes and refitting the time selection;
  // scrolling and redrawing wait until it is released.
  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  int32_t lowest = -1, highest = -1;
  GetSelectedNoteIndexRange(&lowest, &highest);
  int32_t edgeNote = -1;  // the note whose bar the time selection's edge follows
  if (lowest >= 0 && left) {
    // By bar, the range starts just after the previous bar's last note: with `lowest` 10 and that
    // note at 6, the shown notes among 7 to 9 are added.
    const int32_t from = byBar ? LastNoteOfPreviousBar(lowest) + 1 : TLPrevShownNote(lowest - 1);
    AddShown(list, std::max(from, 0), lowest - 1);
    edgeNote = lowest;
  } else if (lowest >= 0) {
    const int32_t to = byBar ? FirstNoteOfNextBar(highest) - 1 : TLNextShownNote(highest + 1);
    AddShown(list, highest + 1, std::min(to, count - 1));
    edgeNote = highest;
  } else if (left) {
    const int32_t last = TLPrevShownNote(count - 1);
    if (last >= 0) AddShown(list, byBar ? LastNoteOfPreviousBar(last) + 1 : last, byBar ? count - 1 : last);
    edgeNote = last;
  } else {
    const int32_t first = TLNextShownNote(0);
    if (first < count) AddShown(list, first, byBar ? FirstNoteOfNextBar(first) - 1 : first);
    edgeNote = first < count ? first : -1;
  }
  NoteSelection* s = g_NoteSelectionList;
  // The order matters: the span is first fitted to the selected notes, then its moving edge is
  // pushed out to the barline, and last the notes are selected again from the widened span.
  if (IsTimeSelectionShown()) {
    SetTimeSelectionFromNotes(0);
    float opening = 0, closing = 0;
    if (byBar && edgeNote >= 0 && left &&
        BarAt(list.notes[edgeNote].start + kBarTolerance, &opening, &closing))
      SetCurrentSelectionSpan(opening, s->spanEnd);
    // Probing one and a half frames before the end keeps a note that slightly overruns a barline
    // in its own bar: with 0.01 s frames, an end at 4.01 is probed at 3.995, so a barline at 4.0
    // still closes the bar.
    if (byBar && edgeNote >= 0 && !left &&
        BarAt(static_cast<float>(list.notes[edgeNote].end - 1.5 * track->framePeriod), &opening, &closing))
      SetCurrentSelectionSpan(s->spanStart, closing);
    SelectNotesInTimeSelection(0);
  }
  Mutex_Unlock(&g_TLTrackLock);
  // The range is read again because the selection has changed since; the view then follows the
  // edge that moved.
  GetSelectedNoteIndexRange(&lowest, &highest);
  if (lowest >= 0) {
    const float at = left ? list.notes[lowest].start : list.notes[highest].end;
    g_Hooks.scrollWaveviewToTime(false, at, at);
  }
  g_Hooks.requestWaveviewRedraw();
}
