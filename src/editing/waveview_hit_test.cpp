// The waveform window's pointer hit test (waveview_hit_test.h): notes, their edges and joined
// edges, barlines and the score and recording ends, score-preview rows and bars.
#include "editing/waveview_hit_test.h"

#include <algorithm>
#include <cmath>

#include "editing/editing_globals.h"
#include "editing/pointer_hit_test.h"
#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "song/note_analysis.h"
#include "song/note_helpers.h"
#include "song/note_selections.h"
#include "song/song_globals.h"
#include "song/time_base.h"
#include "song/waveview_records.h"
#include "song/waveview_view_state.h"

namespace {

// Finds what lies under the pointer and writes it into `g_WaveviewHoverState`, which the click and
// drag code reads. The three tests share that record and mostly set only what they find, so the
// fields must be cleared beforehand. The note test gathers the selection's edges once, walks the
// notes at the pointer's time and hands a hit to the edge test, which may look for a joined
// neighbour. The barline test must run after it, because a barline hit discards the hit note. The
// preview test fills its own fields and needs the row already measured by the window.
constexpr float kTimeTolerance = 0.0001f;
constexpr int32_t kEdgePixels = 7;
constexpr int32_t kJoinSearchBefore = 16;
constexpr int32_t kJoinSearchAfter = 15;

// A part without an analysis counts as pitched.
bool IsPercussivePart(const TLNotePart& part) {
  return part.analysis != nullptr && IsPercussive(part.analysis);
}

// 2 for a percussive part whose first analysed frequency is 3000 Hz or more, 3 for another
// percussive part, 1 for a pitched one.
uint8_t HoverKindOf(const TLNotePart& part) {
  if (!IsPercussivePart(part)) return 1;
  const TLNoteAnalysis* a = part.analysis;
  // The first frequency is read only when the analysis holds at least one frame; otherwise 0
  // stands in and the part gets kind 3.
  const float first = a->fundamental != nullptr && a->endFrame > a->firstFrame ? a->fundamental[0] : 0;
  return first >= 3000 ? 2 : 3;
}

// The selection's edges: the earliest start and latest end of its pitched and of its percussive
// notes, each clipped to the selection's time range.
struct SelectionEdges {
  bool shown = false;  // a time range and selected notes
  float rangeStart = 0, rangeEnd = 0;
  float pitchedStart = -1, pitchedEnd = -1;
  float percussiveStart = -1, percussiveEnd = -1;
};

// Without selected notes or a range of positive length, the result keeps its defaults: `shown` is
// false and the edges stay at -1, which the edge test takes as no edge.
SelectionEdges FindSelectionEdges(const TLTrack& track) {
  SelectionEdges e;
  const NoteSelection* s = g_NoteSelectionList;
  if (s == nullptr || s->count == 0 || s->spanStart < 0 || !(s->spanEnd > s->spanStart)) return e;
  e.shown = true;
  e.rangeStart = s->spanStart;
  e.rangeEnd = s->spanEnd;
  const TLNoteList& list = track.lists[0];
  for (uint32_t i = 0; i < s->count; ++i) {
    // Selection entries that point past the end of the note list are skipped.
    if (s->noteIndices[i] >= list.count) continue;
    const TLNote& n = list.notes[s->noteIndices[i]];
    // With a range of 2.0 to 5.0 s, a note from 1.5 to 3.0 s counts as 2.0 to 3.0 s.
    const float start = std::clamp(n.start, e.rangeStart, e.rangeEnd);
    const float end = std::clamp(n.end, e.rangeStart, e.rangeEnd);
    // The first part alone decides which pair of edges the whole note widens.
    const bool percussive = n.partCount > 0 && IsPercussivePart(n.parts[0]);
    float& first = percussive ? e.percussiveStart : e.pitchedStart;
    float& last = percussive ? e.percussiveEnd : e.pitchedEnd;
    if (first < 0 || start < first) first = start;
    if (last < 0 || end > last) last = end;
  }
  return e;
}

// Rounded pitches less than 2 semitones apart.
bool PitchesJoin(const TLNote& a, const TLNote& b) {
  // The difference is rounded, not each pitch: 1.4 semitones gives 1 and joins, 1.5 gives 2 and
  // does not.
  return std::abs(std::lround(a.parts[0].pitch - b.parts[0].pitch)) < 2;
}

// The note of the 16 before `hit` (nearest first) that ends where `hit` starts, or of the 15 after
// it that starts where it ends; -1 none.
int32_t FindJoinedNeighbour(const TLNoteList& list, int32_t hit, bool before) {
  // The search is bounded by list position, not by time: for note 20 it looks at 19 down to 4, or
  // at 21 up to 35.
  const TLNote& h = list.notes[hit];
  if (before) {
    for (int32_t i = hit - 1; i >= std::max(0, hit - kJoinSearchBefore); --i) {
      const TLNote& n = list.notes[i];
      if (std::abs(n.end - h.start) <= kTimeTolerance && PitchesJoin(n, h)) return i;
    }
    return -1;
  }
  const int32_t last = std::min(static_cast<int32_t>(list.count) - 1, hit + kJoinSearchAfter);
  for (int32_t i = hit + 1; i <= last; ++i) {
    const TLNote& n = list.notes[i];
    if (std::abs(n.start - h.end) <= kTimeTolerance && PitchesJoin(n, h)) return i;
  }
  return -1;
}

// The start and end edge tests of the hit note at pointer time t (pixel = seconds of a pixel).
void TestEdges(const TLNoteList& list, const SelectionEdges& sel, bool insideSelection, float t,
               float pixel) {
  WaveviewHoverState& h = g_WaveviewHoverState;
  const TLNote& n = list.notes[h.hitNote];
  const bool pitched = h.hoverKind == 1;
  // The edge zone is a third of the note, at most 7 pixels and at least one. At 0.01 s a pixel, a
  // 0.6 s note gets 0.07 s, a 0.12 s note 0.04 s and a 0.015 s note 0.01 s.
  const float e = std::min(kEdgePixels * pixel, std::max(pixel, (n.end - n.start) / 3));
  // Inside the selected range a percussive note answers only to the selection's edges; a pitched
  // note keeps its own as well.
  const bool ownEdges = !insideSelection || pitched;
  auto onStart = [&](float s) { return s >= 0 && t >= s - kTimeTolerance && t < s + e; };
  auto onEnd = [&](float s) { return s >= 0 && t > s - kTimeTolerance - e && t < s; };
  const float selStart = sel.shown ? (pitched ? sel.pitchedStart : sel.percussiveStart) : -1;
  const float selEnd = sel.shown ? (pitched ? sel.pitchedEnd : sel.percussiveEnd) : -1;
  // The start is tested first, so it wins where the two zones overlap on a very short note.
  if (onStart(selStart) || (ownEdges && onStart(n.start))) {
    h.startEdge = 1;
    // The neighbour is sought only in the half of the zone nearer the note's own start, even if
    // the selection's edge matched: with a zone of 0.07 s and a start at 1.0 s, before 1.035 s.
    if (t < n.start + e / 2) h.neighbourNote = FindJoinedNeighbour(list, h.hitNote, true);
  } else if (onEnd(selEnd) || (ownEdges && onEnd(n.end))) {
    h.endEdge = 1;
    if (t > n.end - e / 2) h.neighbourNote = FindJoinedNeighbour(list, h.hitNote, false);
  }
  h.joinedEdge = h.neighbourNote >= 0 ? 1 : 0;
}

}  // namespace

float WaveviewTrackSeconds(int32_t track) {
  return static_cast<float>(TLFramesToSeconds(static_cast<int32_t>(TLGetFrameCount(track)), track));
}

void HitTestWaveviewNotes(const TLTrack& track, float t, int32_t axisY, float pixelSeconds,
                          const NotePartExtent& extent) {
  WaveviewHoverState& h = g_WaveviewHoverState;
  const TLNoteList& list = track.lists[0];
  const SelectionEdges sel = FindSelectionEdges(track);
  const bool insideSelection =
      sel.shown && t >= sel.rangeStart - kTimeTolerance && t <= sel.rangeEnd + kTimeTolerance;
  for (uint32_t i = 0; i < list.count; ++i) {
    const TLNote& n = list.notes[i];
    // Ended notes are skipped one by one because ends follow no order, while the break below
    // relies on the list being sorted by start.
    if (n.end < t - kTimeTolerance) continue;
    if (n.start > t + kTimeTolerance) break;
    if (!NotePassesLevelFilter(&n, g_TLCurrentTrack, -1.0f) || IsNoteInstrumentMuted(&n, g_TLCurrentTrack))
      continue;
    for (int32_t k = 0; k < n.partCount; ++k) {
      int32_t lower = 0, upper = 0;
      extent(n, k, &lower, &upper);
      // The upper bound is exclusive, so a pixel shared by two touching parts belongs to one of
      // them, and an extent of no height is never hit.
      if (!(axisY >= std::min(lower, upper) && axisY < std::max(lower, upper))) continue;
      h.hitNote = static_cast<int32_t>(i);
      h.hoverKind = HoverKindOf(n.parts[k]);
      // The search goes on after a hit, so the edge results of an earlier part or note must be
      // wiped here.
      h.startEdge = h.endEdge = h.joinedEdge = 0;
      h.neighbourNote = -1;
      const bool selected = FindNoteInSelection(g_NoteSelectionList, i, g_TLCurrentTrack, nullptr);
      if (h.hoverKind == 1 || (selected && (!sel.shown || insideSelection))) {
        TestEdges(list, sel, insideSelection, t, pixelSeconds);
      }
    }
  }
}

void HitTestWaveviewBarlines(const TLTrack& track, float t, float pixelSeconds, int32_t tailMarginPixels) {
  WaveviewHoverState& h = g_WaveviewHoverState;
  h.barline = -1;
  h.scoreEnd = h.recordingEnd = 0;
  // At 0.01 s a pixel, a barline at 2.0 s is hit from 1.93 s up to, but not including, 2.06 s.
  auto near = [&](float b) { return t >= b - kEdgePixels * pixelSeconds && t < b + 6 * pixelSeconds; };
  // Adding to `i` rather than subtracting from the unsigned count keeps a track without bars from
  // wrapping round.
  for (uint32_t i = 0; i + 1 < track.barCount; ++i) {
    if (!near(track.barTimes[i])) continue;
    h.barline = static_cast<int32_t>(i);
    h.hitNote = -1;
    h.hoverKind = 0;
    SetWaveviewPointerNote(-1);
    return;
  }
  if (track.barCount == 0) return;
  // With a margin of 20 pixels the score end is looked for 17 pixels after the last barline.
  if (near(track.barTimes[track.barCount - 1] + (tailMarginPixels - 3) * pixelSeconds)) {
    h.scoreEnd = 1;
  } else if (t >= WaveviewTrackSeconds(g_TLCurrentTrack) - kEdgePixels * pixelSeconds) {
    // This has no upper limit, so times beyond the end count too. The length is the current
    // track's, so `track` must be that track's record.
    h.recordingEnd = 1;
  }
}

void HitTestWaveviewPreview(const WaveviewPreviewPointer& at, float t) {
  WaveviewHoverState& h = g_WaveviewHoverState;
  h.previewRow = at.row;
  if (h.previewRow < 0) return;
  if (at.inSelectorColumn) {
    h.trackSelector = 1;
    // The row above takes precedence when both scroll conditions hold.
    if (h.previewRow > 0 && at.rowAboveHidden) {
      h.scrollTarget = 1;
    } else if (h.previewRow + 1 < static_cast<int32_t>(g_TLTrackCount) && at.nearBottom) {
      h.scrollTarget = 2;
    }
  }
  if (h.scrollTarget != 0 || (g_WaveviewNoteMode & kNoteModeNotes) == 0) return;
  const TLTrack& track = g_TLTracks[h.previewRow];
  if (track.barCount == 0) return;
  // `barTimes[b]` is the end of bar b, so the first bar begins at the grid origin.
  float barStart = track.gridOrigin;
  for (uint32_t b = 0; b < track.barCount; ++b) {
    const float barEnd = g_Hooks.mapTimeToCurrentTrack(h.previewRow, track.barTimes[b]);
    const float mappedStart = g_Hooks.mapTimeToCurrentTrack(h.previewRow, barStart);
    // A time exactly on a barline belongs to the bar that starts there.
    if (t >= mappedStart && t < barEnd) {
      h.previewBar = static_cast<int32_t>(b);
      // For a mapped bar from 4.0 to 6.0 s, a pointer at 4.5 s gives 0.25.
      h.barFraction = barEnd > mappedStart ? (t - mappedStart) / (barEnd - mappedStart) : 0;
      return;
    }
    // The start is carried over in the row's own time and mapped in the next pass; storing the
    // mapped value would map it twice.
    barStart = track.barTimes[b];
  }
}
