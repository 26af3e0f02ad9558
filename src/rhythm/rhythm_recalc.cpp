// The rhythm recalculation entry points: cutting and relaying the bar grid, running the
// analysis pass, refilling bars and storing them in the notes.
#include "rhythm/rhythm_recalc.h"

#include <algorithm>

#include "platform/hooks.h"
#include "platform/messages/messages.h"
#include "platform/platform_globals.h"
#include "rhythm/bar_grid_fill.h"
#include "rhythm/bar_grid_status.h"
#include "rhythm/current_track.h"
#include "rhythm/metre_template.h"
#include "rhythm/metre_tree.h"
#include "rhythm/rhythm_analysis.h"
#include "rhythm/rhythm_detection.h"
#include "rhythm/score_builder.h"
#include "rhythm/track_bars.h"
#include "rhythm/voice_patterns.h"
#include "song/note_operations.h"

namespace {

// Has the same value as the resolution RebuildPending gives its own tree, so bars refilled here
// and bars it adds behind the range are divided alike.
constexpr int32_t kMetreResolution = 32;
constexpr int kProgressTextUnits = 256;

bool IsSequence(const TLTrack& track) { return (track.flags & kTLTrackFlagSequence) != 0; }

// The stored count is capped at kTLMaxBars, so an index derived from it stays within that limit.
uint32_t BarLines(const TLTrack& track) { return std::min(track.barCount, kTLMaxBars); }

CMetreTree TreeOf(const TLTrack& track) { return CMetreTree(TrackTimeSignature(track), kMetreResolution); }

void SetMetreTemplate(const TLTrack& track) {
  GetMetreTemplate()->SetTimeSignature(TrackTimeSignature(track));
}

// The refill shared by the entry points: the analysis pass (which widens the range to every bar),
// every bar of the range into the score builder, then the finished bars back into the notes.
void Refill(CMetreTree& tree, uint32_t first, uint32_t last, bool analyse, bool toEnd) {
  // Comes before the loop because the analysis may widen first and last, and both the refill and
  // the packed range below must use the widened values.
  if (analyse) AnalyseTrackRhythm(first, last);
  CScoreBuilder* builder = GetScoreBuilder();
  for (uint32_t bar = first; bar <= last; ++bar) FillBar(bar, tree);
  // The range travels as one number with the first bar in the low 32 bits and the last in the high
  // 32. Bars 2 to 5 become 0x0000000500000002, which RebuildPending splits again the same way.
  builder->RebuildPending(static_cast<uint64_t>(first) | (static_cast<uint64_t>(last) << 32), toEnd);
}

int32_t Continuation() { return GetContinuationBar(GetBarGridStatus()); }

// Detects on from the last bar line when the grid no longer reaches past the notes.
void DetectWhenUncovered(const TLTrack& track) {
  if (BarGridCoversTrack(GetBarGridStatus()) == 0) {
    DetectRhythmFromNotes(static_cast<int32_t>(BarLines(track)) - 1, 0, kRecalcNoteMoved, 0);
  }
}

}  // namespace

int32_t RecalcRhythmFromTime(uint32_t flags, float) {
  TLTrack* track = RhythmCurrentTrack();
  if (track == nullptr || RhythmNoteCount() == 0 || IsSequence(*track)) return -1;
  if ((flags & kRecalcNewMetreTemplate) != 0) SetMetreTemplate(*track);
  // The grid has to reach past the notes before LastBarIndex is read below, or the refill would
  // stop at the old last bar.
  DetectWhenUncovered(*track);
  CMetreTree tree = TreeOf(*track);
  Refill(tree, 0, LastBarIndex(), true, false);
  return Continuation();
}

int32_t RecalcRhythmFromBar(uint32_t flags, float t) {
  TLTrack* track = RhythmCurrentTrack();
  if (track == nullptr || RhythmNoteCount() == 0 || IsSequence(*track)) return -1;
  // A time before the grid's origin counts as the origin.
  t = std::max(t, track->gridOrigin);
  if ((flags & kRecalcNewMetreTemplate) != 0) SetMetreTemplate(*track);
  CMetreTree tree = TreeOf(*track);
  uint32_t bar = TimeToBar(t);
  // With the analysis pass the cut lies three bars earlier: bar 10 becomes 7, while bars 0 to 3
  // become 0.
  if ((flags & kRecalcNoAnalysis) == 0) bar = bar > 3 ? bar - 3 : 0;
  track->barCount = std::min(bar + 1, BarLines(*track));
  uint32_t firstNew = bar > 0 ? bar + 1 : 0;
  if ((flags & kRecalcFromFirstNote) != 0) {
    const int32_t shown = TLNextShownNote(0);
    const bool anyShown = shown >= 0 && static_cast<uint32_t>(shown) < RhythmNoteCount();
    track->gridOrigin = (track->flags & kTLTrackFlagGridAtTempo) != 0 || !anyShown
                            ? 0.0f
                            : RhythmNote(static_cast<uint32_t>(shown))->start;
    firstNew = 0;
  }
  if ((flags & kRecalcAtTempo) != 0) {
    FillBarGridAtTempo(firstNew, flags);
  } else {
    // The flags go through unchanged, and kRecalcToEnd has the same bit as kRhythmFlagQuick
    // (0x200000), so storing to the end also selects quick detection.
    DetectRhythmFromNotes(static_cast<int32_t>(firstNew), 0, flags, 0);
  }
  Refill(tree, 0, LastBarIndex(), (flags & kRecalcNoAnalysis) == 0, (flags & kRecalcToEnd) != 0);
  return Continuation();
}

int32_t RecalcRhythmFromNote(uint32_t note, uint32_t flags) {
  if (note >= RhythmNoteCount()) return 1;
  return RecalcRhythmFromBar(flags, RhythmNote(note)->end);
}

int32_t RecalcRhythmForSpan(uint32_t flags, float startSeconds, float endSeconds) {
  TLTrack* track = RhythmCurrentTrack();
  // Modifier bits alone start nothing: kRecalcAtTempo (0x400) without an edit bit from the mask
  // returns -1 here.
  if (track == nullptr || (flags & kRecalcEditMask) == 0 || IsSequence(*track)) return -1;
  // An empty builder has no bars to amend, so the whole track is transcribed from note 0. A track
  // whose grid lies at tempo keeps that way of laying it through the added flag.
  if (GetScoreBuilder()->BarCount() == 0 && (flags & kRecalcNoWholeTrack) == 0) {
    const uint32_t atTempo = (track->flags & kTLTrackFlagGridAtTempo) != 0 ? kRecalcAtTempo : 0;
    return RecalcRhythmFromNote(0, flags | atTempo);
  }
  const uint32_t count = RhythmNoteCount();
  if ((flags & kRecalcNotesDeleted) != 0) {
    const float lastEnd = count == 0 ? 0.0f : RhythmNote(count - 1)->end;
    // When the deleted span reached beyond the last remaining note, the grid is cut after that
    // note's bar and laid again from there.
    if (endSeconds > lastEnd) {
      const uint32_t bar = count == 0 ? 0 : NoteBarIndex(count - 1);
      return RecalcRhythmFromBarIndex(static_cast<int32_t>(bar), flags, 0);
    }
  }
  const bool skipLastNote = (flags & (kRecalcBarsInserted | kRecalcNoWholeTrack)) != 0 ||
                            ((flags & kRecalcNotesChanged) != 0 && (flags & kRecalcAtTempo) != 0);
  if (!skipLastNote && count > 0 &&
      SpanTouchesLastNote(CTolerantFloat(startSeconds), CTolerantFloat(endSeconds))) {
    // Only kRecalcNoteMoved is handed on, so the grid is extended with ExtendBarGrid instead of
    // being detected again, and the other bits in flags have no effect from here.
    return RecalcRhythmFromBarIndex(static_cast<int32_t>(TimeToBar(endSeconds)), kRecalcNoteMoved, 0);
  }
  DetectWhenUncovered(*track);
  endSeconds = std::max(endSeconds, track->gridOrigin);
  CMetreTree tree = TreeOf(*track);
  // Refills from bar 0 up to the bar holding the end of the span. If the analysis pass runs, it
  // can widen this range.
  Refill(tree, 0, TimeToBar(endSeconds), (flags & kRecalcNoAnalysis) == 0, false);
  return -1;
}

int32_t RecalcRhythmForNote(uint32_t note, uint32_t flags) {
  if (note >= RhythmNoteCount()) return 0;
  const TLNote& record = *RhythmNote(note);
  return RecalcRhythmForSpan(flags, record.start, record.end);
}

int32_t RecalcRhythmFromBarIndex(int32_t bar, uint32_t flags, uint8_t useCache) {
  TLTrack* track = RhythmCurrentTrack();
  if (track == nullptr) return -1;
  const int32_t lines = static_cast<int32_t>(BarLines(*track));
  if ((flags & kRecalcAtTempo) != 0) {
    // The span runs from the opening line of the bar to the closing line of the bar after it. For
    // bar 3 that is barTimes[2] to barTimes[4]. Bar 0 opens at the grid origin, and the last bar
    // has no successor, so the span ends at its own closing line.
    const float start = bar <= 0 || bar > lines ? track->gridOrigin : track->barTimes[bar - 1];
    float end = 0.0f;
    if (lines > 0)
      end = bar >= 0 && bar < lines - 1 ? track->barTimes[bar + 1]
                                        : track->barTimes[std::min(std::max(bar, 0), lines - 1)];
    // Leaving out kRecalcAtTempo matters: RecalcRhythmForSpan may call back into this function,
    // and with that bit still set it would enter this branch again.
    return RecalcRhythmForSpan(kRecalcNoteMoved, start, end);
  }
  if (GetScoreBuilder()->BarCount() == 0) return RecalcRhythmFromNote(0, flags);
  // Without analysis nothing is cut: the bar becomes the last one, whatever the caller asked for.
  if ((flags & kRecalcNoAnalysis) != 0) bar = static_cast<int32_t>(LastBarIndex());
  CMetreTree tree = TreeOf(*track);
  const int32_t kept = std::min(bar, lines - 1);
  track->barCount = static_cast<uint32_t>(std::max(kept + 1, 0));
  if (BarGridCoversTrack(GetBarGridStatus()) == 0) {
    if ((flags & kRecalcNoteMoved) != 0) {
      ExtendBarGrid(static_cast<uint32_t>(kept + 1));
    } else {
      DetectRhythmFromNotes(kept + 1, 0, flags, useCache);
    }
  }
  // A sequence track still gets its bar lines laid above, but its notes are not refilled.
  if (IsSequence(*track)) return -1;
  const uint32_t first = (flags & kRecalcFromNewBars) != 0 ? static_cast<uint32_t>(kept + 1) : 0;
  Refill(tree, first, LastBarIndex(), (flags & kRecalcNoAnalysis) == 0, (flags & kRecalcToEnd) != 0);
  return Continuation();
}

void TLDetectRhythm(int32_t showProgress) {
  TLTrack* track = RhythmCurrentTrack();
  if (track == nullptr) return;
  // Set before the note check, so a track without notes has its origin reset as well.
  track->gridOrigin = 0.0f;
  if (RhythmNoteCount() == 0) return;
  if (showProgress != 0) {
    TCHAR text[kProgressTextUnits] = {};
    Msg_Lookup(g_MsgDefaultFile, "MGS_TLDetectRhythm", text, kProgressTextUnits);
    g_Hooks.progressBegin(text);
  }
  DetectRhythmFromNotes(0, 0, 0, 0);
  if (showProgress != 0) g_Hooks.progressEnd();
}
