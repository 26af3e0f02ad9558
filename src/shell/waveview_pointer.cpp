// The waveform window's pointer hit-test (`TrackWaveviewPointer`): notes and their edges, joined
// edges, barlines and the score and recording ends in the performance pane, rows and bars in the
// score preview; the pointer shape (`UpdateWaveviewPointerShape`) and the status line's texts.
// Here in the shell and not with the track editor, which the ripping worker links without the
// waveform view that the hit-test measures against.
#include "shell/waveview_pointer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "audio/playback.h"
#include "editing/edit_track_access.h"
#include "editing/editing_globals.h"
#include "editing/pointer_hit_test.h"
#include "editing/time_selection.h"
#include "platform/hooks.h"
#include "platform/input/cursors.h"
#include "platform/messages/message_tables.h"
#include "platform/platform_globals.h"
#include "platform/text/text.h"
#include "platform/windows/window_table.h"
#include "song/audio_records.h"
#include "song/note_analysis.h"
#include "song/note_helpers.h"
#include "song/note_operations.h"
#include "song/note_selections.h"
#include "song/song_globals.h"
#include "song/time_base.h"
#include "song/unit_conversion.h"
#include "song/waveview_records.h"
#include "song/waveview_view_state.h"
#include "waveview/frequency_axis.h"
#include "waveview/performance_view.h"
#include "waveview/preview_records.h"
#include "waveview/status_bar.h"
#include "waveview/waveview_globals.h"
#include "waveview/waveview_rows.h"
#include "waveview/waveview_state.h"

namespace {

constexpr float kTimeTolerance = 0.0001f;
constexpr int32_t kEdgePixels = 7;
constexpr int32_t kJoinSearchBefore = 16;
constexpr int32_t kJoinSearchAfter = 15;

// ---- Status-line texts ---------------------------------------------------------------------------

void SetText(TCHAR* out, size_t units, const std::string& utf8) {
  const std::u16string wide = Str_Utf8ToUtf16(utf8);
  const size_t n = std::min(wide.size(), units - 1);
  std::copy(wide.begin(), wide.begin() + static_cast<std::ptrdiff_t>(n), out);
  out[n] = 0;
}

void SetMessage(TCHAR* out, size_t units, const char* key) {
  Msg_Lookup(g_MsgDefaultFile, key, out, static_cast<int>(units));
}

// "%s%d": a message followed by a number.
void SetWordNumber(TCHAR* out, const char* key, int32_t number) {
  TCHAR word[64] = {};
  Msg_Lookup(g_MsgDefaultFile, key, word, 64);
  SetText(out, 64, Str_Utf16ToUtf8(word) + std::to_string(number));
}

std::string FrequencyText(float frequency) {
  char text[32];
  std::snprintf(text, sizeof text, frequency < 1000 ? "%.1f Hz" : "%.0f Hz", frequency);
  return text;
}

std::string FrequencyRangeText(float low, float high) {
  char text[48];
  std::snprintf(text, sizeof text, low < 1000 ? "%.1f-%.1f Hz" : "%.0f-%.0f Hz", low, high);
  return text;
}

// The values the status line shows for the pointer, in the hover state and on the tuning
// indicator.
void ShowPointerValues(float frequency, uint8_t note, int32_t index) {
  SetWaveviewHoverShownValues(frequency, note, index);
  SetWaveviewPointerValues(frequency, note);
}

void ClearPointerValues() { ShowPointerValues(0, 0, -1); }

bool PlaybackRuns() { return TLIsPlaying(false); }

// The track's duration: its analysed frames, seconds.
float TrackDuration(int32_t track) {
  return static_cast<float>(TLFramesToSeconds(static_cast<int32_t>(TLGetFrameCount(track)), track));
}

bool IsPercussivePart(const TLNotePart& part) {
  return part.analysis != nullptr && IsPercussive(part.analysis);
}

// 2 for a percussive part whose first analysed frequency is 3000 Hz or more, 3 for another
// percussive part, 1 for a pitched one.
uint8_t HoverKindOf(const TLNotePart& part) {
  if (!IsPercussivePart(part)) return 1;
  const TLNoteAnalysis* a = part.analysis;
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

SelectionEdges FindSelectionEdges(const TLTrack& track) {
  SelectionEdges e;
  const NoteSelection* s = g_NoteSelectionList;
  if (s == nullptr || s->count == 0 || s->spanStart < 0 || !(s->spanEnd > s->spanStart)) return e;
  e.shown = true;
  e.rangeStart = s->spanStart;
  e.rangeEnd = s->spanEnd;
  const TLNoteList& list = track.lists[0];
  for (uint32_t i = 0; i < s->count; ++i) {
    if (s->noteIndices[i] >= list.count) continue;
    const TLNote& n = list.notes[s->noteIndices[i]];
    const float start = std::clamp(n.start, e.rangeStart, e.rangeEnd);
    const float end = std::clamp(n.end, e.rangeStart, e.rangeEnd);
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
  return std::abs(std::lround(a.parts[0].pitch - b.parts[0].pitch)) < 2;
}

// The note of the 16 before `hit` (nearest first) that ends where `hit` starts, or of the 15 after
// it that starts where it ends; -1 none.
int32_t FindJoinedNeighbour(const TLNoteList& list, int32_t hit, bool before) {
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
void TestEdges(WaveviewHoverState& h, const TLNoteList& list, const SelectionEdges& sel, bool insideSelection,
               float t, float pixel) {
  const TLNote& n = list.notes[h.hitNote];
  const bool pitched = h.hoverKind == 1;
  const float e = std::min(kEdgePixels * pixel, std::max(pixel, (n.end - n.start) / 3));
  const bool ownEdges = !insideSelection || pitched;
  auto onStart = [&](float s) { return s >= 0 && t >= s - kTimeTolerance && t < s + e; };
  auto onEnd = [&](float s) { return s >= 0 && t > s - kTimeTolerance - e && t < s; };
  const float selStart = sel.shown ? (pitched ? sel.pitchedStart : sel.percussiveStart) : -1;
  const float selEnd = sel.shown ? (pitched ? sel.pitchedEnd : sel.percussiveEnd) : -1;
  if (onStart(selStart) || (ownEdges && onStart(n.start))) {
    h.startEdge = 1;
    if (t < n.start + e / 2) h.neighbourNote = FindJoinedNeighbour(list, h.hitNote, true);
  } else if (onEnd(selEnd) || (ownEdges && onEnd(n.end))) {
    h.endEdge = 1;
    if (t > n.end - e / 2) h.neighbourNote = FindJoinedNeighbour(list, h.hitNote, false);
  }
  h.joinedEdge = h.neighbourNote >= 0 ? 1 : 0;
}

// The note and edge test at pointer time t and frequency-axis y.
void TestNotes(WaveviewHoverState& h, const TLTrack& track, const FrequencyScale& scale,
               int32_t transposition, float t, int32_t axisY, float pixel) {
  const TLNoteList& list = track.lists[0];
  const SelectionEdges sel = FindSelectionEdges(track);
  const bool insideSelection =
      sel.shown && t >= sel.rangeStart - kTimeTolerance && t <= sel.rangeEnd + kTimeTolerance;
  for (uint32_t i = 0; i < list.count; ++i) {
    const TLNote& n = list.notes[i];
    if (n.end < t - kTimeTolerance) continue;
    if (n.start > t + kTimeTolerance) break;
    if (!NotePassesLevelFilter(&n, g_TLCurrentTrack, -1.0f) || IsNoteInstrumentMuted(&n, g_TLCurrentTrack))
      continue;
    for (int32_t k = 0; k < n.partCount; ++k) {
      int32_t lower = 0, upper = 0;
      GetNoteVerticalExtent(&n, k, &lower, &upper, transposition, t, t, scale.pixelsPerLogUnit,
                            scale.logOfLowest, scale.height, scale.lowPosition, scale.highPosition);
      if (!(axisY >= std::min(lower, upper) && axisY < std::max(lower, upper))) continue;
      h.hitNote = static_cast<int32_t>(i);
      h.hoverKind = HoverKindOf(n.parts[k]);
      h.startEdge = h.endEdge = h.joinedEdge = 0;
      h.neighbourNote = -1;
      const bool selected = FindNoteInSelection(g_NoteSelectionList, i, g_TLCurrentTrack, nullptr);
      if (h.hoverKind == 1 || (selected && (!sel.shown || insideSelection))) {
        TestEdges(h, list, sel, insideSelection, t, pixel);
      }
    }
  }
}

// The barline, score end and recording end tests at pointer time t.
void TestBarlines(WaveviewHoverState& h, const TLTrack& track, float t, float pixel) {
  h.barline = -1;
  h.scoreEnd = h.recordingEnd = 0;
  auto near = [&](float b) { return t >= b - kEdgePixels * pixel && t < b + 6 * pixel; };
  for (uint32_t i = 0; i + 1 < track.barCount; ++i) {
    if (!near(track.barTimes[i])) continue;
    h.barline = static_cast<int32_t>(i);
    h.hitNote = -1;
    h.hoverKind = 0;
    SetWaveviewPointerNote(-1);
    return;
  }
  if (track.barCount == 0) return;
  if (near(track.barTimes[track.barCount - 1] + (g_WaveviewLayout.TailMargin - 3) * pixel)) {
    h.scoreEnd = 1;
  } else if (t >= TrackDuration(g_TLCurrentTrack) - kEdgePixels * pixel) {
    h.recordingEnd = 1;
  }
}

// The frequency of the hit note's analysis frame nearest to t with a non-zero frequency (the
// stored frequency without an analysis).
float PitchBendFrequency(const TLNote& n, float t) {
  const TLNoteAnalysis* a = n.parts[0].analysis;
  if (a == nullptr || a->fundamental == nullptr || a->endFrame <= a->firstFrame) return n.parts[0].frequency;
  const int32_t count = a->endFrame - a->firstFrame;
  if (IsPercussive(a)) return a->fundamental[0];
  const int32_t at =
      std::clamp(TimeToFrame(g_TLCurrentTrack, t) - TimeToFrame(g_TLCurrentTrack, n.start), 0, count - 1);
  for (int32_t d = 0; d < count; ++d) {
    if (at - d >= 0 && a->fundamental[at - d] > 0) return a->fundamental[at - d];
    if (at + d < count && a->fundamental[at + d] > 0) return a->fundamental[at + d];
  }
  return n.parts[0].frequency;
}

// The hit note's name and frequency into the status line.
void ReportNoteValues(WaveviewHoverState& h, const TLNote& n, float t, int32_t transposition) {
  WaveviewStatusFields& f = g_WaveviewStatusFields;
  float frequency = n.parts[0].frequency;
  uint8_t note = static_cast<uint8_t>(std::lround(n.parts[0].pitch));
  if ((g_WaveviewNoteMode & kNoteModeNotes) == 0) {
    frequency = PitchBendFrequency(n, t);
    note = NearestNoteNumber(frequency, 440.0);
  }
  FormatNoteName(note, transposition, f.StatusNoteName, true, SpellingTable);
  if (h.hoverKind >= 2) {
    // The range of the note's harmonics, widened by half the distance of the first two.
    const TLNoteAnalysis* a = n.parts[0].analysis;
    float low = frequency, high = frequency, half = 0;
    if (a != nullptr && a->harmonicCount > 0) {
      auto harmonicAt = [&](int k) {
        const TLHarmonic* hm = a->harmonics[k];
        return hm != nullptr && hm->frequencies != nullptr ? hm->frequencies[0] : frequency * (k + 1);
      };
      high = harmonicAt(a->harmonicCount - 1);
      if (a->harmonicCount > 1) half = (harmonicAt(1) - harmonicAt(0)) / 2;
    }
    SetText(f.StatusFrequency, 64, FrequencyRangeText(low - half, high + half));
  } else {
    SetText(f.StatusFrequency, 64, FrequencyText(frequency));
  }
  ShowPointerValues(frequency, note, h.hitNote);
}

// The label and the two times of a span.
void ReportSpan(const char* label, float start, float end) {
  WaveviewStatusFields& f = g_WaveviewStatusFields;
  SetMessage(f.StatusLabel, 256, label);
  TLFormatTime(f.StatusTime, start);
  TLFormatTime(f.StatusEndTime, end);
}

// A label and one time, the other texts empty.
void ReportMark(WaveviewHoverState& h, const char* label, float time) {
  WaveviewStatusFields& f = g_WaveviewStatusFields;
  SetMessage(f.StatusLabel, 256, label);
  ClearWaveviewStatusTexts(kWaveviewStatusValues);
  TLFormatTime(f.StatusTime, time);
  ClearPointerValues();
}

// Rules 3 to 5 of the status line: a barline, the score end, the recording end; false for none.
bool ReportMarks(WaveviewHoverState& h, const TLTrack& track) {
  if (h.barline >= 0) {
    ReportMark(h, "MGS_TLbarlineat", track.barTimes[h.barline]);
  } else if (h.scoreEnd != 0) {
    ReportMark(h, "MGS_TLscoreendat", track.barTimes[track.barCount - 1]);
  } else if (h.recordingEnd != 0) {
    ReportMark(h, "MGS_TLrecordingendat", TrackDuration(g_TLCurrentTrack));
  } else {
    return false;
  }
  return true;
}

// The status line of the note area.
void ReportNoteArea(WaveviewHoverState& h, const TLTrack& track, const FrequencyScale& scale, float frequency,
                    int32_t transposition) {
  WaveviewStatusFields& f = g_WaveviewStatusFields;
  const float t = h.pointerTime;
  const TLNote* hit = h.hitNote >= 0 ? &track.lists[0].notes[h.hitNote] : nullptr;
  float start = 0, end = 0;
  const bool inSelection = IsTimeSelectionShown() && g_Hooks.timeSelectionSpan(&start, &end) &&
                           g_TimeSelectionBarSpan[0] < 0 && t >= start && t <= end;
  if (inSelection) {
    ReportSpan("MGS_TLtimeselection", start, end);
    if (hit != nullptr) {
      ReportNoteValues(h, *hit, t, transposition);
    } else {
      ReportMarks(h, track);
    }
    return;
  }
  if (hit != nullptr) {
    ReportSpan("MGS_TLnotefrom", hit->start, hit->end);
    ReportNoteValues(h, *hit, t, transposition);
    return;
  }
  if (ReportMarks(h, track)) return;
  SetMessage(f.StatusLabel, 256, "MGS_TLpointerat");
  TLFormatTime(f.StatusTime, t);
  ClearWaveviewStatusTexts(kWaveviewStatusEndTime);
  if (frequency >= scale.lowestFrequency) {
    const int32_t note = static_cast<int32_t>(std::floor(h.pointerPitch + 0.5f));
    FormatNoteName(note, transposition, f.StatusNoteName, true, SpellingTable);
    SetText(f.StatusFrequency, 64, FrequencyText(frequency));
    ShowPointerValues(frequency, static_cast<uint8_t>(std::clamp(note, 0, 127)), -1);
  } else {
    ClearWaveviewStatusTexts(kWaveviewStatusNoteName | kWaveviewStatusFrequency);
    ClearPointerValues();
  }
}

// The status line over a score-preview row.
void ReportPreviewRow(WaveviewHoverState& h) {
  WaveviewStatusFields& f = g_WaveviewStatusFields;
  const int32_t row = h.previewRow;
  const bool sequence = (g_TLTracks[row].flags & kTLTrackFlagSequence) != 0;
  ClearWaveviewStatusTexts(kWaveviewStatusValues);
  if (h.scrollTarget == 1 || h.scrollTarget == 2) {
    SetMessage(f.StatusLabel, 256, "MGS_TLscrollto");
    SetWordNumber(f.StatusTime, "MGS_TLtrack", row + (h.scrollTarget == 2 ? 2 : 0));
  } else {
    SetMessage(f.StatusLabel, 256,
               h.trackSelector != 0 ? "MGS_TLtrackselector"
               : sequence           ? "MGS_TLsequence"
                                    : "MGS_TLnotation");
    SetWordNumber(f.StatusTime, "MGS_TLtrack", row + 1);
    if (sequence) {
      if (h.pointerTime <= TrackDuration(row)) TLFormatTime(f.StatusEndTime, h.pointerTime);
    } else if (h.previewBar >= 0) {
      SetWordNumber(f.StatusEndTime, "MGS_TLbar", h.previewBar + 1);
    }
  }
  ClearPointerValues();
}

// The track whose preview row holds content y (-1 none).
int32_t PreviewRowAt(int32_t y) {
  const int32_t row = TrackRowAtY(y);
  return row < static_cast<int32_t>(g_TLTrackCount) ? row : -1;
}

// The preview fields for the pointer at pane y and time t.
void TestPreviewRow(WaveviewHoverState& h, int32_t v, int32_t y, float t) {
  h.previewRow = PreviewRowAt(y + g_WaveviewState.PreviewScroll);
  if (h.previewRow < 0) return;
  const int32_t selectorRight = g_WaveviewLayout.LeftMargin + g_WaveviewLayout.HeaderWidth;
  if (v < selectorRight) {
    h.trackSelector = 1;
    const int32_t bottom = ScorePreviewHeight();
    if (h.previewRow > 0 && y < 64 && GetTrackRowTop(h.previewRow - 1) < g_WaveviewState.PreviewScroll) {
      h.scrollTarget = 1;
    } else if (h.previewRow + 1 < static_cast<int32_t>(g_TLTrackCount) && y >= bottom - 32) {
      h.scrollTarget = 2;
    }
  }
  if (h.scrollTarget != 0 || (g_WaveviewNoteMode & kNoteModeNotes) == 0) return;
  const TLTrack& track = g_TLTracks[h.previewRow];
  if (track.barCount == 0) return;
  float barStart = track.gridOrigin;
  for (uint32_t b = 0; b < track.barCount; ++b) {
    const float barEnd = MapTimeToCurrentTrack(h.previewRow, track.barTimes[b]);
    const float mappedStart = MapTimeToCurrentTrack(h.previewRow, barStart);
    if (t >= mappedStart && t < barEnd) {
      h.previewBar = static_cast<int32_t>(b);
      h.barFraction = barEnd > mappedStart ? (t - mappedStart) / (barEnd - mappedStart) : 0;
      return;
    }
    barStart = track.barTimes[b];
  }
}

}  // namespace

WaveviewPointerShape ChooseWaveviewPointerShape() {
  const WaveviewHoverState& h = g_WaveviewHoverState;
  WaveviewPointerShape shape = WaveviewPointerShape::Arrow;
  if (TakeWaveviewPointerResetRequest()) {
  } else if (h.buttonHovered != 0) {
  } else if (g_PendingPasteKind != 0) {
    shape = WaveviewPointerShape::PasteImage;
  } else if (h.scrollTarget != 0) {
  } else if (h.barline >= 0) {
    shape = WaveviewPointerShape::ResizeHorizontal;
  } else if (h.hitNote >= 0 && h.joinedEdge != 0) {
    shape = WaveviewPointerShape::Unchanged;
  } else if (h.hitNote >= 0 && (h.startEdge != 0 || h.endEdge != 0)) {
    shape = WaveviewPointerShape::ResizeHorizontal;
  } else if (h.hitNote >= 0 || h.instrumentLabel != 0) {
  } else if (h.trackSelector != 0 && h.previewRow >= 0 && h.overNotes == 0) {
    shape = WaveviewPointerShape::Unchanged;
  } else if (h.overNotes != 0 || (h.previewRow >= 0 && h.previewRow == g_TLCurrentTrack)) {
    shape = WaveviewPointerShape::IBeam;
  }
  switch (shape) {
    case WaveviewPointerShape::Unchanged:
      return shape;
    case WaveviewPointerShape::Arrow:
      Cursor_SetArrow();
      break;
    case WaveviewPointerShape::IBeam:
      Cursor_SetSlot(CURSOR_IBEAM);
      break;
    case WaveviewPointerShape::ResizeHorizontal:
      Cursor_SetSlot(CURSOR_RESIZE_LEFTRIGHT);
      break;
    case WaveviewPointerShape::PasteImage:
      Cursor_SetSlot(CURSOR_ADJUST1);
      break;
  }
  SetWaveviewPointerShapeShown(shape);
  return shape;
}

void UpdateWaveviewPointerShape() { ChooseWaveviewPointerShape(); }

void TrackWaveviewPointer(intptr_t window, int32_t x, int32_t y, int32_t pane) {
  WaveviewHoverState& h = g_WaveviewHoverState;
  const bool dragging = g_WaveviewDragInProgress != 0 && g_WaveviewDragInProgress != 10;
  if (dragging || !Window_IsReal(static_cast<HWND>(g_WaveviewState.WaveviewWindowHandle)) || TLIsInputBusy())
    return;
  const TLTrack* track = EditCurrentTrack();
  const bool playing = PlaybackRuns();
  if (playing && !TLIsPlayingSelection()) {
    ResetWaveviewHover();
    ClearWaveviewStatusTexts(kWaveviewStatusValues);
    UpdateWaveviewPointerShape();
    return;
  }
  IntRect visible;
  GetWaveviewVisibleArea(0, &visible);
  const WaveviewLayout& layout = g_WaveviewLayout;
  if (x < layout.LeftMargin || x >= visible.right - layout.RightMargin || h.buttonHovered != 0) {
    if (!playing) {
      ClearWaveviewStatusTexts(kWaveviewStatusValues | (h.buttonHovered == 0 ? kWaveviewStatusLabel : 0));
      ResetWaveviewHover();
      ClearPointerValues();
      UpdateWaveviewPointerShape();
    }
    return;
  }
  // Pointer time: the label columns left of the time origin do not scroll.
  const int32_t origin = WaveviewTimeOrigin();
  const double perSecond = WaveviewPixelsPerSecond();
  const float pixel = static_cast<float>(1.0 / perSecond);
  const int32_t v =
      x < origin ? x : static_cast<int32_t>(std::trunc(static_cast<float>(x) + g_WaveviewTimeScroll));
  const float duration = track != nullptr ? TrackDuration(g_TLCurrentTrack) : 0;
  SetWaveviewHoverPointerTime(track == nullptr || (track->lists[0].count == 0 && duration <= 0)
                                  ? 0
                                  : static_cast<float>(std::max(0.0, (v - origin + 1) / perSecond)));
  const float t = h.pointerTime;

  FrequencyScale scale;
  ComputeFrequencyScale(&scale);
  if (!playing) {
    ClearWaveviewHoverPreview();
    const int32_t labelRight = layout.LeftMargin + layout.InstrumentColumnWidth + layout.HeaderWidth + 22;
    SetWaveviewHoverInstrumentLabel(pane == 1 && x >= layout.LeftMargin && x < labelRight &&
                                    y < scale.height + layout.FrequencyOriginY);
    if (pane == 2 && track != nullptr) TestPreviewRow(h, x, y, t);
  }
  const int32_t trackWidth = static_cast<int32_t>(duration * perSecond);
  const bool outside = pane != 1 || v < origin || y < layout.FrequencyOriginY ||
                       window != static_cast<intptr_t>(g_WaveWindow) ||
                       v > origin + layout.TailMargin + trackWidth + 7 || track == nullptr;
  if (outside) {
    ClearWaveviewHoverNotes();
    if (pane != 1) SetWaveviewHoverInstrumentLabel(false);
    UpdateWaveviewPointerShape();
    if (h.previewRow < 0) {
      if (!playing) {
        ClearWaveviewStatusTexts(kWaveviewStatusLabel | kWaveviewStatusValues);
        ClearPointerValues();
      }
      return;
    }
    if (!playing) ReportPreviewRow(h);
    return;
  }
  // The note area.
  const int32_t transposition = g_TrackDisplayCache.tracks[g_TLCurrentTrack].transposition;
  const int32_t axisY = y + g_WaveviewFreqScroll;
  const float frequency = WaveviewFrequencyAt(y);
  StartWaveviewNoteHover(frequency > 0 ? FrequencyToPitch(frequency, 440.0) : 0);
  TestNotes(h, *track, scale, transposition, t, axisY, pixel);
  SetWaveviewPointerNote(h.hitNote);
  const bool inRulerBand = (g_WaveviewScaleMode & kScaleModeLog) != 0 && y <= layout.FrequencyOriginY + 14;
  const bool inBarlineStrip =
      g_StaffLineExtent.top >= 0 && axisY >= g_StaffLineExtent.top && axisY <= g_StaffLineExtent.bottom;
  ClearWaveviewHoverBarline();
  if (inRulerBand || inBarlineStrip) TestBarlines(h, *track, t, pixel);
  UpdateWaveviewPointerShape();
  if (!playing) ReportNoteArea(h, *track, scale, frequency, transposition);
}

float WaveviewFrequencyAt(int32_t y) {
  FrequencyScale scale;
  ComputeFrequencyScale(&scale);
  const int32_t transposition =
      g_TLCurrentTrack >= 0 ? g_TrackDisplayCache.tracks[g_TLCurrentTrack].transposition : 0;
  return FrequencyAtY(y + g_WaveviewFreqScroll - 1, transposition, scale.height, scale.lowPosition,
                      scale.highPosition, scale.lowestFrequency, scale.highestFrequency,
                      scale.pixelsPerLogUnit, scale.logOfLowest);
}

double TLGetWaveviewPointerTime() { return g_WaveviewHoverState.pointerTime; }
