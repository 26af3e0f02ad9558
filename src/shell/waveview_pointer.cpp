// The waveform window's pointer tracking (`TrackWaveviewPointer`): the window's geometry
// measured for the track editor's hit test (editing/waveview_hit_test.h), the pointer shape
// (`UpdateWaveviewPointerShape`) and the status line's texts.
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
#include "editing/waveview_hit_test.h"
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
#include "song/song_globals.h"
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

// ---- Status-line texts ---------------------------------------------------------------------------

// The status texts of `fields` (kWaveviewStatus... bits) set to `text`, cut to their lengths.
void SetText(uint32_t fields, const std::string& utf8) {
  // The converted string is a temporary that lives to the end of this statement, so the pointer is
  // valid only during the call.
  SetWaveviewStatusTexts(fields, Str_Utf8ToUtf16(utf8).c_str());
}

void SetMessage(uint32_t fields, const char* key) {
  TCHAR text[256] = {};
  Msg_Lookup(g_MsgDefaultFile, key, text, 256);
  SetWaveviewStatusTexts(fields, text);
}

// "%s%d": a message followed by a number.
void SetWordNumber(uint32_t fields, const char* key, int32_t number) {
  // The label and the number share one field, so the label is read first and the number joined to
  // it before a single write.
  TCHAR word[64] = {};
  Msg_Lookup(g_MsgDefaultFile, key, word, 64);
  SetText(fields, Str_Utf16ToUtf8(word) + std::to_string(number));
}

void SetTime(uint32_t fields, float seconds) {
  TCHAR text[64] = {};
  TLFormatTime(text, seconds);
  SetWaveviewStatusTexts(fields, text);
}

void SetNoteName(int32_t note, int32_t transposition) {
  TCHAR text[64] = {};
  FormatNoteName(note, transposition, text, true, SpellingTable);
  SetWaveviewStatusTexts(kWaveviewStatusNoteName, text);
}

std::string FrequencyText(float frequency) {
  char text[32];
  std::snprintf(text, sizeof text, frequency < 1000 ? "%.1f Hz" : "%.0f Hz", frequency);
  return text;
}

// The low end alone picks the format for both ends, so 900 to 1800 reads "900.0-1800.0 Hz".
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

// Index -1 stands for no note; frequency and note number go to 0 with it.
void ClearPointerValues() { ShowPointerValues(0, 0, -1); }

bool PlaybackRuns() { return TLIsPlaying(false); }

// The frequency of the hit note's analysis frame nearest to t with a non-zero frequency (the
// stored frequency without an analysis).
float PitchBendFrequency(const TLNote& n, float t) {
  // The frames are half-open, from firstFrame up to but not including endFrame, and `fundamental`
  // is indexed from the note's own first frame.
  const TLNoteAnalysis* a = n.parts[0].analysis;
  if (a == nullptr || a->fundamental == nullptr || a->endFrame <= a->firstFrame) return n.parts[0].frequency;
  const int32_t count = a->endFrame - a->firstFrame;
  // A percussive note reports its first frame wherever the pointer is; the search below is for the
  // other notes.
  if (IsPercussive(a)) return a->fundamental[0];
  // A time outside the note is held to its first or last frame. With 50 frames from frame 100, a
  // pointer at frame 130 gives index 30 and one at frame 170 gives 49.
  const int32_t at =
      std::clamp(TimeToFrame(g_TLCurrentTrack, t) - TimeToFrame(g_TLCurrentTrack, n.start), 0, count - 1);
  // Searches outward one frame at a time, the earlier side first, so the earlier frame wins a tie.
  // With 5 frames, `at` 2 and values only in frames 0 and 4, frame 0 is returned. Running d to
  // count - 1 reaches every frame from any start.
  for (int32_t d = 0; d < count; ++d) {
    if (at - d >= 0 && a->fundamental[at - d] > 0) return a->fundamental[at - d];
    if (at + d < count && a->fundamental[at + d] > 0) return a->fundamental[at + d];
  }
  return n.parts[0].frequency;
}

// The hit note's name and frequency into the status line.
void ReportNoteValues(const WaveviewHoverState& h, const TLNote& n, float t, int32_t transposition) {
  float frequency = n.parts[0].frequency;
  uint8_t note = static_cast<uint8_t>(std::lround(n.parts[0].pitch));
  // In notes mode the note's stored pitch and frequency are shown; otherwise both follow the
  // analysis under the pointer, so name and frequency can change along one note.
  if ((g_WaveviewNoteMode & kNoteModeNotes) == 0) {
    frequency = PitchBendFrequency(n, t);
    note = NearestNoteNumber(frequency, 440.0);
  }
  SetNoteName(note, transposition);
  if (h.hoverKind >= 2) {
    // The range of the note's harmonics, widened by half the distance of the first two.
    const TLNoteAnalysis* a = n.parts[0].analysis;
    // Without harmonics low and high stay equal and `half` stays 0, so the range shows the same
    // frequency twice.
    float low = frequency, high = frequency, half = 0;
    if (a != nullptr && a->harmonicCount > 0) {
      auto harmonicAt = [&](int k) {
        const TLHarmonic* hm = a->harmonics[k];
        // k counts from 0, so a harmonic without data falls back to the multiple k + 1 of the
        // fundamental. At 220 Hz with four such harmonics, high is 880 and half is 110, giving
        // "110.0-990.0 Hz".
        return hm != nullptr && hm->frequencies != nullptr ? hm->frequencies[0] : frequency * (k + 1);
      };
      high = harmonicAt(a->harmonicCount - 1);
      // The spacing needs two harmonics; with one there is nothing to widen by.
      if (a->harmonicCount > 1) half = (harmonicAt(1) - harmonicAt(0)) / 2;
    }
    SetText(kWaveviewStatusFrequency, FrequencyRangeText(low - half, high + half));
  } else {
    SetText(kWaveviewStatusFrequency, FrequencyText(frequency));
  }
  ShowPointerValues(frequency, note, h.hitNote);
}

// The label and the two times of a span.
void ReportSpan(const char* label, float start, float end) {
  // Writes only the label and the two times; the note name and frequency are left to the caller,
  // which fills them through ReportNoteValues when a note is hit.
  SetMessage(kWaveviewStatusLabel, label);
  SetTime(kWaveviewStatusTime, start);
  SetTime(kWaveviewStatusEndTime, end);
}

// A label and one time, the other texts empty.
void ReportMark(const char* label, float time) {
  SetMessage(kWaveviewStatusLabel, label);
  // The values are cleared before the time is written, so that an end time, note name or frequency
  // from an earlier position does not stay beside the mark.
  ClearWaveviewStatusTexts(kWaveviewStatusValues);
  SetTime(kWaveviewStatusTime, time);
  ClearPointerValues();
}

// Rules 3 to 5 of the status line: a barline, the score end, the recording end; false for none.
bool ReportMarks(const WaveviewHoverState& h, const TLTrack& track) {
  // The first mark that applies wins, so a barline that coincides with the score end is reported
  // as a barline.
  if (h.barline >= 0) {
    ReportMark("MGS_TLbarlineat", track.barTimes[h.barline]);
  } else if (h.scoreEnd != 0) {
    // The last bar time serves as the score's end; this index needs at least one bar time.
    ReportMark("MGS_TLscoreendat", track.barTimes[track.barCount - 1]);
  } else if (h.recordingEnd != 0) {
    ReportMark("MGS_TLrecordingendat", WaveviewTrackSeconds(g_TLCurrentTrack));
  } else {
    return false;
  }
  return true;
}

// The status line of the note area.
void ReportNoteArea(const WaveviewHoverState& h, const TLTrack& track, const FrequencyScale& scale,
                    float frequency, int32_t transposition) {
  const float t = h.pointerTime;
  const TLNote* hit = h.hitNote >= 0 ? &track.lists[0].notes[h.hitNote] : nullptr;
  float start = 0, end = 0;
  // The span is compared with t only after the hook has filled start and end, so the order of
  // these tests matters. Both ends count as inside, and a selection with a bar span (first entry
  // not negative) is not reported here.
  const bool inSelection = IsTimeSelectionShown() && g_Hooks.timeSelectionSpan(&start, &end) &&
                           g_TimeSelectionBarSpan[0] < 0 && t >= start && t <= end;
  if (inSelection) {
    ReportSpan("MGS_TLtimeselection", start, end);
    if (hit != nullptr) {
      ReportNoteValues(h, *hit, t, transposition);
    } else {
      // A mark inside the selection replaces the label and times just written. The result is
      // ignored because without a mark the selection's span is to stay.
      ReportMarks(h, track);
    }
    return;
  }
  // A hit note comes before the marks, so a barline crossing a note shows the note's span.
  if (hit != nullptr) {
    ReportSpan("MGS_TLnotefrom", hit->start, hit->end);
    ReportNoteValues(h, *hit, t, transposition);
    return;
  }
  if (ReportMarks(h, track)) return;
  SetMessage(kWaveviewStatusLabel, "MGS_TLpointerat");
  SetTime(kWaveviewStatusTime, t);
  ClearWaveviewStatusTexts(kWaveviewStatusEndTime);
  // Below the axis's lowest frequency there is no note to name, so only the time is shown.
  if (frequency >= scale.lowestFrequency) {
    // Rounds to the nearest note, halves upward: 59.4 gives 59 and 60.5 gives 61. `floor` keeps
    // that rule for negative pitches, where a plain cast would round toward zero.
    const int32_t note = static_cast<int32_t>(std::floor(h.pointerPitch + 0.5f));
    SetNoteName(note, transposition);
    SetText(kWaveviewStatusFrequency, FrequencyText(frequency));
    // The clamp comes before the narrowing to eight bits, which would wrap a note outside 0 to 127
    // into an unrelated one.
    ShowPointerValues(frequency, static_cast<uint8_t>(std::clamp(note, 0, 127)), -1);
  } else {
    ClearWaveviewStatusTexts(kWaveviewStatusNoteName | kWaveviewStatusFrequency);
    ClearPointerValues();
  }
}

// The status line over a score-preview row.
void ReportPreviewRow(const WaveviewHoverState& h) {
  // Used as an index without a check: the caller comes here only when previewRow is not negative.
  const int32_t row = h.previewRow;
  const bool sequence = (g_TLTracks[row].flags & kTLTrackFlagSequence) != 0;
  ClearWaveviewStatusTexts(kWaveviewStatusValues);
  if (h.scrollTarget == 1 || h.scrollTarget == 2) {
    SetMessage(kWaveviewStatusLabel, "MGS_TLscrollto");
    // Names the track that a scroll would bring up, counted from 1. Over row index 3 (track 4),
    // target 1 shows track 3 and target 2 shows track 5.
    SetWordNumber(kWaveviewStatusTime, "MGS_TLtrack", row + (h.scrollTarget == 2 ? 2 : 0));
  } else {
    SetMessage(kWaveviewStatusLabel, h.trackSelector != 0 ? "MGS_TLtrackselector"
                                     : sequence           ? "MGS_TLsequence"
                                                          : "MGS_TLnotation");
    SetWordNumber(kWaveviewStatusTime, "MGS_TLtrack", row + 1);
    if (sequence) {
      // Past the end of the track no time is written, and the field stays empty from the clearing
      // above.
      if (h.pointerTime <= WaveviewTrackSeconds(row)) SetTime(kWaveviewStatusEndTime, h.pointerTime);
    } else if (h.previewBar >= 0) {
      SetWordNumber(kWaveviewStatusEndTime, "MGS_TLbar", h.previewBar + 1);
    }
  }
  ClearPointerValues();
}

// What the score preview's geometry says of the pointer at pane (x, y).
WaveviewPreviewPointer MeasurePreviewPointer(int32_t x, int32_t y) {
  WaveviewPreviewPointer at;
  const int32_t scroll = g_WaveviewState.PreviewScroll;
  const int32_t row = TrackRowAtY(y + scroll);
  // A position below the last track's row counts as no row.
  at.row = row < static_cast<int32_t>(g_TLTrackCount) ? row : -1;
  at.inSelectorColumn = x < g_WaveviewLayout.LeftMargin + g_WaveviewLayout.HeaderWidth;
  // The test for row > 0 comes first because the row above is then looked up. With a preview
  // scroll of 50, a row above that starts at 0 is partly hidden, and the top 64 pixels of the pane
  // report it.
  at.rowAboveHidden = at.row > 0 && y < 64 && GetTrackRowTop(at.row - 1) < scroll;
  // The bottom 32 pixels of the pane: in a pane 200 high, y from 168 on.
  at.nearBottom = y >= ScorePreviewHeight() - 32;
  return at;
}

}  // namespace

// Walks the rules in order and stops at the first that applies. The empty branches matter: each
// keeps the arrow and holds off the rules after it, so removing one would let a later shape
// through.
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
    // A joined edge is tested before the plain start and end edges, which would otherwise claim it
    // with the resize shape.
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
      // Leaves before the cursor and the record of the shown shape are touched, so both keep what
      // was last set.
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

// Takes the pointer through the guards, the geometry and the hit tests, then sets the shape and
// last the status line. The shape and the texts read the hover state that the hit tests leave, so
// they must come after them.
void TrackWaveviewPointer(intptr_t window, int32_t x, int32_t y, int32_t pane) {
  // A reference to the live record, not a copy: reads of `h` after a setter or hit test see the
  // new state.
  const WaveviewHoverState& h = g_WaveviewHoverState;
  // A drag in progress freezes the hover state and the texts, except for the value 10, under which
  // tracking goes on.
  const bool dragging = g_WaveviewDragInProgress != 0 && g_WaveviewDragInProgress != 10;
  if (dragging || !Window_IsReal(static_cast<HWND>(g_WaveviewState.WaveviewWindowHandle)) || TLIsInputBusy())
    return;
  const TLTrack* track = EditCurrentTrack();
  const bool playing = PlaybackRuns();
  // Playback other than of a selection ends here. Further down, `playing` therefore means a
  // selection play: the notes are still hit-tested, but the status line is left alone.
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
      // Over a button the label text is kept and only the values are cleared. The choice is made
      // before the reset, because `h` is live.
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
  // Seconds per pixel, which lets the hit tests turn pixel tolerances into time: at 100 pixels per
  // second it is 0.01.
  const float pixel = static_cast<float>(1.0 / perSecond);
  // Work-area x, with the scroll added only right of the origin. With origin 80 and scroll 200.7,
  // x 100 gives 300, while x 50 stays 50.
  const int32_t v =
      x < origin ? x : static_cast<int32_t>(std::trunc(static_cast<float>(x) + g_WaveviewTimeScroll));
  const float duration = track != nullptr ? WaveviewTrackSeconds(g_TLCurrentTrack) : 0;
  // At 100 pixels per second, v 300 and origin 80 give 221 / 100 = 2.21 seconds. The label columns
  // would come out negative and are held at 0; without a track, or with an empty one of no length,
  // the time is 0.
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
    // This can set previewRow, which the branch for positions outside the note area reads below to
    // choose between clearing the texts and reporting a row.
    if (pane == 2 && track != nullptr) HitTestWaveviewPreview(MeasurePreviewPointer(x, y), t);
  }
  const int32_t trackWidth = static_cast<int32_t>(duration * perSecond);
  // The note area runs a little past the track's end: for 10 seconds at 100 pixels per second,
  // origin 80 and tail margin 20, v is inside up to 1107. The null test here is what allows
  // `*track` to be used below.
  const bool outside = pane != 1 || v < origin || y < layout.FrequencyOriginY ||
                       window != static_cast<intptr_t>(g_WaveWindow) ||
                       v > origin + layout.TailMargin + trackWidth + 7 || track == nullptr;
  if (outside) {
    ClearWaveviewHoverNotes();
    // The label columns lie left of the origin and so count as outside too; in the performance
    // pane their flag has to survive this.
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
  // Axis coordinates include the frequency scroll. WaveviewFrequencyAt adds the scroll itself, so
  // it is given the plain y; passing axisY would count the scroll twice.
  const int32_t axisY = y + g_WaveviewFreqScroll;
  const float frequency = WaveviewFrequencyAt(y);
  StartWaveviewNoteHover(frequency > 0 ? FrequencyToPitch(frequency, 440.0) : 0);
  // The hit test knows nothing of the axis; the callback supplies each note part's vertical extent
  // in axis pixels, measured at the pointer's time alone (from t to t).
  HitTestWaveviewNotes(
      *track, t, axisY, pixel,
      [&scale, transposition, t](const TLNote& note, int32_t part, int32_t* lower, int32_t* upper) {
        GetNoteVerticalExtent(&note, part, lower, upper, transposition, t, t, scale.pixelsPerLogUnit,
                              scale.logOfLowest, scale.height, scale.lowPosition, scale.highPosition);
      });
  // Published for the press: WaveviewView_LeftPress takes a value of 0 or more as a press on a
  // note, which decides whether the release plays.
  SetWaveviewPointerNote(h.hitNote);
  // The ruler band is fixed to the pane and compares y; the staff lines scroll with the axis and
  // compare axisY. A negative top means there is no staff strip.
  const bool inRulerBand = (g_WaveviewScaleMode & kScaleModeLog) != 0 && y <= layout.FrequencyOriginY + 14;
  const bool inBarlineStrip =
      g_StaffLineExtent.top >= 0 && axisY >= g_StaffLineExtent.top && axisY <= g_StaffLineExtent.bottom;
  // Cleared on every pass, since the barline test runs only inside the two bands and an old hit
  // would otherwise outlive them.
  ClearWaveviewHoverBarline();
  if (inRulerBand || inBarlineStrip) HitTestWaveviewBarlines(*track, t, pixel, layout.TailMargin);
  // Comes after the barline test because a barline outranks a note for the shape, though the
  // status line puts the note first.
  UpdateWaveviewPointerShape();
  if (!playing) ReportNoteArea(h, *track, scale, frequency, transposition);
}

float WaveviewFrequencyAt(int32_t y) {
  FrequencyScale scale;
  ComputeFrequencyScale(&scale);
  const int32_t transposition =
      g_TLCurrentTrack >= 0 ? g_TrackDisplayCache.tracks[g_TLCurrentTrack].transposition : 0;
  // The axis position is one pixel less than the scrolled y: y 10 with scroll 100 asks for 109.
  return FrequencyAtY(y + g_WaveviewFreqScroll - 1, transposition, scale.height, scale.lowPosition,
                      scale.highPosition, scale.lowestFrequency, scale.highestFrequency,
                      scale.pixelsPerLogUnit, scale.logOfLowest);
}

// Returns the stored time without measuring again, so it is only as recent as the last tracking
// call.
double TLGetWaveviewPointerTime() { return g_WaveviewHoverState.pointerTime; }
