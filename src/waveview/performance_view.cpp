// The performance view's frame of one paint: its per-paint values, the background, beat lines
// and barlines, the pitch grid or staff lines, the notes, the gutter with the note names, the
// after-song area, the playback cursor, the frame and the track label.
#include "waveview/performance_view.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/drawing/drawing.h"
#include "platform/drawing/font_layer.h"
#include "platform/drawing/graphics_objects.h"
#include "platform/hooks.h"
#include "platform/messages/message_tables.h"
#include "platform/platform_globals.h"
#include "platform/text/text.h"
#include "song/audio_records.h"
#include "song/note_analysis.h"
#include "song/note_helpers.h"
#include "song/note_operations.h"
#include "song/song_globals.h"
#include "song/time_base.h"
#include "song/track_table.h"
#include "song/waveview_records.h"
#include "waveview/performance_gutter.h"
#include "waveview/performance_notes.h"
#include "waveview/preview_headers.h"
#include "waveview/preview_records.h"
#include "waveview/staff_line_tables.h"
#include "waveview/status_bar.h"
#include "waveview/wave_controls.h"
#include "waveview/waveview_globals.h"
#include "waveview/waveview_palette.h"
#include "waveview/waveview_rows.h"
#include "waveview/waveview_state.h"

StaffLineExtent g_StaffLineExtent;

namespace {

constexpr RGBColor kFrameColour = Gdi_RGBConst(8, 85, 151);

// a for a normal track, b for a pitch-bend track.
RGBColor Pick(const PerformancePaint& p, RGBColor a, RGBColor b) { return p.pitchBendTrack ? b : a; }

int32_t AreaTop() { return g_WaveviewLayout.FrequencyOriginY; }
int32_t AreaBottom(const PerformancePaint& p) { return g_WaveviewLayout.FrequencyOriginY + p.scale.height; }

// The colour as drawn at `alpha` over white (the drawing layer's rectangles are opaque).
RGBColor OverWhite(RGBColor c, int alpha) {
  auto mix = [alpha](int v) { return 255 - (255 - v) * alpha / 255; };
  return Gdi_RGB(mix(Gdi_GetRValue(c)), mix(Gdi_GetGValue(c)), mix(Gdi_GetBValue(c)));
}

// Work-area x of the visible left and right edges.
int32_t VisibleLeft(const PerformancePaint& p) { return p.visible.left + p.scrollX; }
int32_t VisibleRight(const PerformancePaint& p) { return p.visible.right + p.scrollX; }

double NotePitchHz(int32_t n) { return 13.75 * std::pow(2.0, (n - 9) / 12.0); }

int32_t NoteRowY(const PerformancePaint& p, int32_t n) {
  const FrequencyScale& s = p.scale;
  return NoteToY(n, p.transposition, s.height, s.lowPosition, s.highPosition, s.pixelsPerLogUnit,
                 s.logOfLowest);
}

void VerticalLine(const PerformancePaint& p, int32_t x, RGBColor colour) {
  Gdi_SetColour(colour);
  PerfFillRect(p, x, g_StaffLineExtent.top, 1, g_StaffLineExtent.bottom - g_StaffLineExtent.top);
}

// Step 5: the vertical extent of barlines and beat lines.
void FindStaffLineExtent(const PerformancePaint& p) {
  g_StaffLineExtent = StaffLineExtent{};
  if ((g_WaveviewScaleMode & kScaleModeStaff) == 0) {
    g_StaffLineExtent.top = AreaTop() - 1;
    g_StaffLineExtent.bottom = AreaBottom(p);
    return;
  }
  for (int32_t n = 0; n < 128; ++n) {
    if (NotePitchHz(n) <= p.scale.lowestFrequency) continue;
    if (!IsStaffLinePitch(&p.clefs, p.transposition, n)) continue;
    const int32_t y = NoteRowY(p, n);
    if (y < AreaTop() || y > AreaBottom(p)) continue;
    g_StaffLineExtent.top = g_StaffLineExtent.top < 0 ? y : std::min(g_StaffLineExtent.top, y);
    g_StaffLineExtent.bottom = std::max(g_StaffLineExtent.bottom, y);
  }
  if (g_StaffLineExtent.top < 0) {
    g_StaffLineExtent.top = AreaTop() - 1;
    g_StaffLineExtent.bottom = AreaBottom(p);
  }
}

// Step 6: the beats and subdivisions of every bar.
void DrawBeatLines(const PerformancePaint& p) {
  const TLTrack& track = g_TLTracks[g_TLCurrentTrack];
  const uint32_t bars = std::min(track.barCount, kTLMaxBars);
  if (bars == 0) return;
  std::vector<BarSubdivisionMark> marks(static_cast<size_t>(track.timeSigNumerator) * 16 + 1);
  const int32_t count = ChooseRulerSubdivision(marks.data(), 0);
  for (uint32_t b = 0; b < bars; ++b) {
    const double start = b == 0 ? track.gridOrigin : track.barTimes[b - 1];
    const double end = track.barTimes[b];
    if (PerformanceTimeX(p, end) < VisibleLeft(p)) continue;
    if (PerformanceTimeX(p, start) > VisibleRight(p)) break;
    for (int32_t m = 0; m < count; ++m) {
      double t = start + (end - start) * marks[m].position;
      TLSnapToFrame(t, &t);
      if (t > p.songLength) break;
      const RGBColor colour = marks[m].kind == 255 ? Gdi_RGBConst(192, 224, 192)
                              : marks[m].kind == 2
                                  ? Pick(p, Gdi_RGBConst(128, 128, 128), Gdi_RGBConst(32, 32, 32))
                                  : Pick(p, Gdi_RGBConst(192, 192, 192), Gdi_RGBConst(64, 64, 64));
      VerticalLine(p, PerformanceTimeX(p, t), colour);
    }
  }
}

// Step 8: the barlines (the last one draws nothing) with their numbers and handles; the barline
// under the pointer lighter, with a line either side.
void DrawBarlines(const PerformancePaint& p) {
  const TLTrack& track = g_TLTracks[g_TLCurrentTrack];
  const uint32_t bars = std::min(track.barCount, kTLMaxBars);
  const RGBColor plain = Pick(p, Gdi_RGBConst(0, 0, 0), Gdi_RGBConst(160, 160, 208));
  const int32_t hovered = g_Hooks.hoveredBarline();
  Font_SetFont(u"Helvetica", 0, 8);
  for (uint32_t b = 0; b + 1 < bars; ++b) {
    double t = track.barTimes[b];
    const bool hover = static_cast<int32_t>(b) == hovered;
    const RGBColor colour =
        hover ? Pick(p, WaveviewPalette::kBarlineHovered, WaveviewPalette::kBarlineHoveredPitchBend) : plain;
    if (t > p.songLength) {
      Gdi_SetColour(colour);
      PerfDottedVertical(p, PerformanceTimeX(p, p.songLength), g_StaffLineExtent.top,
                         g_StaffLineExtent.bottom);
      break;
    }
    TLSnapToFrame(t, &t);
    const int32_t x = PerformanceTimeX(p, t);
    if (x < VisibleLeft(p) - 20 || x > VisibleRight(p) + 20) continue;
    const bool selected = !p.pitchBendTrack && FindSelectedBarline(static_cast<int32_t>(b), nullptr);
    VerticalLine(p, x, selected ? WaveviewPalette::kSelectionBlue : colour);
    if (hover) {
      const RGBColor side = Pick(p, WaveviewPalette::kBarlineSide, WaveviewPalette::kBarlineSidePitchBend);
      VerticalLine(p, x - 1, side);
      VerticalLine(p, x + 1, side);
    }
    Gdi_SetTextColour(nullptr, Pick(p, Gdi_RGBConst(128, 128, 144), Gdi_RGBConst(96, 96, 112)));
    PerfText(p, x + 6, g_StaffLineExtent.top + 10, std::to_string(b + 2).c_str());
    Gdi_SetColour(selected ? WaveviewPalette::kSelectionBlue : colour);
    const float top = static_cast<float>(g_StaffLineExtent.top);
    PerfTriangle(p, static_cast<float>(x - 9), top, static_cast<float>(x + 9), top, static_cast<float>(x),
                 top + 14);
  }
}

// The staff lines end at the last barline when it lies before the song's end; while a recording's
// set-aside tail is shown they run to the song's end.
double StaffLinesEndTime(const PerformancePaint& p) {
  if (!TLIsTrackIndex(g_TLCurrentTrack)) return p.songLength;
  const TLTrack& track = g_TLTracks[g_TLCurrentTrack];
  const uint32_t bars = std::min(track.barCount, kTLMaxBars);
  if (bars == 0 || p.tailLength > 0 || !(track.barTimes[bars - 1] < p.songLength)) return p.songLength;
  return track.barTimes[bars - 1];
}

// Steps 9 and 10: the horizontal lines of the log grid, or the staff lines.
void DrawPitchGrid(const PerformancePaint& p) {
  const int32_t songRight = p.origin + static_cast<int32_t>(p.songLength * p.pixelsPerSecond);
  if ((g_WaveviewScaleMode & kScaleModeLog) != 0) {
    const int32_t left = std::max(p.origin, VisibleLeft(p));
    const int32_t right = std::min(songRight + 9, VisibleRight(p));
    for (int32_t n = 0; n < 128; ++n) {
      if (NotePitchHz(n) <= p.scale.lowestFrequency) continue;
      const int32_t y = LogFrequencyToY(p.scale.height, static_cast<float>(NotePitchHz(n)),
                                        p.scale.pixelsPerLogUnit, p.scale.logOfLowest);
      if (y <= AreaTop() || y >= AreaBottom(p)) continue;
      const RGBColor line = n % 12 == 0 ? Pick(p, Gdi_RGBConst(32, 32, 32), Gdi_RGBConst(192, 192, 208))
                                        : Pick(p, Gdi_RGBConst(128, 128, 128), Gdi_RGBConst(96, 96, 112));
      Gdi_SetColour(p.pitchBendTrack ? line : OverWhite(line, 64));
      PerfFillRect(p, left, y, right - left, 1);
    }
  }
  if ((g_WaveviewScaleMode & kScaleModeStaff) != 0) {
    const int32_t style = g_WaveviewNoteMode == kNoteModeNotes ? 3 : 2;
    const int32_t left = p.origin - 2 * g_WaveviewLayout.StaffSpace - 8;
    const int32_t right = PerformanceTimeX(p, StaffLinesEndTime(p)) + 8;
    for (int32_t n = 0; n < 128; ++n) {
      if (NotePitchHz(n) <= p.scale.lowestFrequency) continue;
      if (!IsStaffLinePitch(&p.clefs, p.transposition, n)) continue;
      const int32_t y = NoteRowY(p, n);
      if (y < AreaTop() || y > AreaBottom(p)) continue;
      Gdi_SetColour(OverWhite(Gdi_RGBConst(0, 0, 0), 40));
      PerfFillRect(p, left, y - 2, right - left, style);
      Gdi_SetColour(Gdi_RGBConst(0, 0, 0));
      PerfFillRect(p, left, y - 1, right - left, style - 1);
    }
  }
}

// Steps 14 and 15: the gutter with the note names of the log form.
void DrawGutter(const PerformancePaint& p) {
  Gdi_SetColour(g_ColourWhite);
  const int32_t left = g_WaveviewLayout.LeftMargin + p.scrollX;
  PerfFillRect(p, left, AreaTop(), p.origin - g_WaveviewLayout.LeftMargin, p.scale.height);
  if ((g_WaveviewScaleMode & kScaleModeStaff) != 0 && TLIsTrackIndex(g_TLCurrentTrack)) DrawGutterStaff(p);
  if ((g_WaveviewScaleMode & kScaleModeLog) == 0) return;
  DrawGutterKeyboard(p);
  const FrequencyScale& s = p.scale;
  const int32_t d = std::abs(LogFrequencyToY(s.height, 440.0f, s.pixelsPerLogUnit, s.logOfLowest) -
                             LogFrequencyToY(s.height, 415.3f, s.pixelsPerLogUnit, s.logOfLowest));
  const int32_t step = d >= 10 ? 1 : d >= 5 ? 2 : d >= 3 ? 4 : 8;
  Font_SetFont(u"Helvetica", 0, 12);
  Gdi_SetTextColour(nullptr, Gdi_RGBConst(0, 0, 0));
  for (int32_t n = 0; n < 128; n += step) {
    const int32_t y =
        LogFrequencyToY(s.height, static_cast<float>(NotePitchHz(n)), s.pixelsPerLogUnit, s.logOfLowest);
    if (y <= AreaTop() + 4 || y > AreaBottom(p)) continue;
    TCHAR name[8];
    FormatNoteName(n, p.transposition, name, false, nullptr);
    const std::string octave = std::to_string((p.transposition + n) / 12 - 1);
    // A black key's two names ("A#/Bb") do not fit before the octave: the sharp name stands.
    std::string label = Str_Utf16ToUtf8(name);
    label = label.substr(0, label.find('/'));
    PerfText(p, left + p.origin - 24 - g_WaveviewLayout.LeftMargin, y + 4, label.c_str());
    PerfText(p, left + p.origin - 9 - g_WaveviewLayout.LeftMargin, y + 4, octave.c_str());
  }
}

// Step 4: the time selection's band (unless its ends meet or a bar selection shows it in the
// preview); step 11: its edges, or the cursor with a triangle at each end when the ends meet.
void DrawTimeSelection(const PerformancePaint& p) {
  float start = -1, end = -1;
  if (!g_Hooks.timeSelectionSpan(&start, &end) || start < 0 || end < 0) return;
  const bool barSelection = g_Hooks.rangeSelectionShown();
  double s = start, e = end;
  TLSnapToFrame(start, &s);
  TLSnapToFrame(end, &e);
  const int32_t x0 = PerformanceTimeX(p, s), x1 = PerformanceTimeX(p, e);
  const int32_t top = AreaTop() - 1;
  const int32_t bottom = p.scrollY + p.visible.bottom;
  const int32_t dirtyLeft = p.dirty.left + p.scrollX, dirtyRight = p.dirty.right + p.scrollX;
  if (x0 - 100 > dirtyRight || x1 + 100 < dirtyLeft) return;
  Gdi_SetOpacity(255);
  if (x0 == x1) {
    Gdi_SetColour(WaveviewPalette::kPerformanceSelection);
    PerfFillRect(p, x0, top, 1, bottom - top);
    // The top triangle is smaller while the preview pane sits under the view.
    const float topHalf = ScorePreviewHeight() > 0 ? 3.0f : 5.0f;
    const float topHeight = ScorePreviewHeight() > 0 ? 4.0f : 6.0f;
    const float x = static_cast<float>(x0) + 0.5f;
    Gdi_SetColour(Gdi_RGBConst(73, 73, 87));
    PerfTriangle(p, x - topHalf, static_cast<float>(top), x + topHalf, static_cast<float>(top), x,
                 static_cast<float>(top) + topHeight);
    PerfTriangle(p, x - 5, static_cast<float>(bottom), x + 5, static_cast<float>(bottom), x,
                 static_cast<float>(bottom) - 6);
    return;
  }
  if (barSelection) return;
  // (146,146,174) raised toward white by 127/255: the band drawn solid ("TL Draw gradients" off).
  Gdi_SetColour(Gdi_RGBConst(200, 200, 214));
  PerfFillRect(p, x0, top, x1 - x0, bottom - top);
  Gdi_SetColour(WaveviewPalette::kPerformanceSelection);
  PerfFillRect(p, x0, top, 1, bottom - top);
  PerfFillRect(p, x1 - 1, top, 1, bottom - top);
}

// Step 7: the dotted start line at the track's start time.
void DrawStartLine(const PerformancePaint& p) {
  double t = g_TLTracks[g_TLCurrentTrack].gridOrigin;
  TLSnapToFrame(t, &t);
  Gdi_SetColour(Pick(p, Gdi_RGBConst(0, 0, 0), Gdi_RGBConst(160, 160, 208)));
  PerfDottedVertical(p, PerformanceTimeX(p, t), g_StaffLineExtent.top, g_StaffLineExtent.bottom);
}

// Step 17: the current track's instrument name in the gutter: beside the middle of the pane in
// the log form, beside the staff in the staff form (their mean while the scale fades).
void DrawGutterTrackName(const PerformancePaint& p) {
  const WaveviewLayout& l = g_WaveviewLayout;
  const int32_t labelRight = l.LeftMargin + l.HeaderWidth + l.InstrumentColumnWidth;
  int32_t x = 0, y = 0, forms = 0;
  if ((g_WaveviewScaleMode & kScaleModeLog) != 0) {
    x += labelRight - 3;
    y += p.visible.bottom / 2 + 24;  // not scrolled
    ++forms;
  }
  if ((g_WaveviewScaleMode & kScaleModeStaff) != 0) {
    x += labelRight + (p.clefs.clefs[0] == kClefTrebleAndBass ? -3 : 19);
    y += (g_StaffLineExtent.top + g_StaffLineExtent.bottom) / 2 + 5 - p.scrollY;
    ++forms;
  }
  if (forms == 0) return;
  PreviewCanvas canvas;
  canvas.xOffset = p.dirty.left;
  canvas.yOffset = p.dirty.top;
  DrawTrackName(g_TLTracks[g_TLCurrentTrack].instrumentName, x / forms, y / forms,
                x / forms - l.LeftMargin - 4, WaveviewPalette::kGutterTrackName, canvas);
}

// Step 3: a recording's set-aside tail, after the track's end, in colour-table entry 1.
void DrawRecordingTail(const PerformancePaint& p) {
  if (p.tailLength <= 0) return;
  const int32_t x = PerformanceTimeX(p, p.songLength - p.tailLength);
  Gdi_SetColour(ColourTable[1]);
  PerfFillRect(p, x, AreaTop(), PerformanceTimeX(p, p.songLength) - x, p.scale.height);
}

// Step 13: the rubber band being dragged, unless a time selection shows: its outline in (0,0,128)
// at alpha 100 (160 on a pitch-bend track), and with transparencies on a fill at alpha 64; with
// them off the outline is opaque and there is no fill.
void DrawRubberBand(const PerformancePaint& p) {
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (!g_Hooks.rubberBand(&x0, &y0, &x1, &y1) || g_Hooks.isTimeSelectionShown()) return;
  const int32_t left = std::min(x0, x1) - p.dirty.left - p.scrollX;
  const int32_t top = std::min(y0, y1) - p.dirty.top - p.scrollY;
  const int32_t width = std::abs(x1 - x0), height = std::abs(y1 - y0);
  const RGBColor band = Pick(p, WaveviewPalette::kRubberBand, WaveviewPalette::kRubberBandPitchBend);
  Gdi_SetColour(band);
  if (g_Gdi.drawTransparencies && Gdi_GetCurrentContext() != nullptr) {
    MacGdiplus::Graphics graphics(Gdi_GetCurrentContext());
    const auto c = [](int v) { return static_cast<std::uint8_t>(v); };
    const MacGdiplus::SolidBrush fill(
        MacGdiplus::Color(64, c(Gdi_GetRValue(band)), c(Gdi_GetGValue(band)), c(Gdi_GetBValue(band))));
    graphics.FillRectangle(&fill, left, top, width, height);
  }
  Gdi_SetOpacity(g_Gdi.drawTransparencies ? (p.pitchBendTrack ? 160 : 100) : 255);
  Gdi_DrawRect(left, -top, width, -height, 1.0f, nullptr);
  Gdi_SetOpacity(255);
}

// Step 19: the playback cursor, faded in after the last note it passed; the score preview's
// playback has its own cursor there.
void DrawPlaybackCursor(const PerformancePaint& p) {
  if (p.noteSounding || p.playbackPosition < 0 || p.playbackPosition >= p.playbackEnd || p.inputBusy ||
      g_Hooks.wavePreviewPlaying())
    return;
  double t = (p.playbackPosition + 1) / 100.0;
  TLSnapToFrame(t, &t);
  const int32_t x = PerformanceTimeX(p, t);
  // The cursor fades in from the selection's start (or the time origin) and from each note's end.
  float selectionStart = -1, selectionEnd = -1;
  int32_t from = p.origin;
  if (g_Hooks.timeSelectionSpan(&selectionStart, &selectionEnd) && selectionStart >= 0) {
    from = std::max(from, PerformanceTimeX(p, selectionStart));
  }
  int32_t a = std::clamp(3 * (x - from), 0, 192);
  const TLNoteList& notes = g_TLTracks[g_TLCurrentTrack].lists[0];
  for (uint32_t i = 0; i < notes.count; ++i) {
    const TLNote& n = notes.notes[i];
    if (!NotePassesLevelFilter(&n, g_TLCurrentTrack, -1.0f)) continue;
    if (n.start > t + 0.0001) break;
    a = std::clamp(3 * (x - PerformanceTimeX(p, n.end)), 0, 192);
  }
  Gdi_SetColour(OverWhite(Gdi_RGBConst(133, 136, 163), a));
  PerfFillRect(p, x - 1, AreaTop(), 1, p.scale.height);
}

// Step 18: the area after the song's end, never left of the time axis's origin on screen.
void DrawAfterSong(const PerformancePaint& p) {
  const int32_t songX = std::max(PerformanceTimeX(p, p.songLength), p.origin + p.scrollX);
  Gdi_SetColour(kFrameColour);
  if (songX < VisibleRight(p)) PerfFillRect(p, songX, p.scrollY, VisibleRight(p) - songX, p.visible.bottom);
}

// The x (view pixels) of the visible right edge less the extra right margin.
int32_t ControlsRight(const PerformancePaint& p) {
  return p.visible.right - g_WaveviewLayout.ExtraRightMargin;
}

// Step 20: the level-filter slider at the right edge, below the track label's tab, and the
// instrument labels standing on the view's bottom left of it. The controls draw in the
// context's pixels (the dirty rectangle's origin at 0, 0); their rectangles are recorded in view
// pixels for the pointer.
void DrawSliders(const PerformancePaint& p) {
  if (p.inputBusy || LevelFilterShown == 0) return;
  const WaveviewLayout& l = g_WaveviewLayout;
  MacGdiplus::Graphics graphics(Gdi_GetCurrentContext());
  const int32_t right = ControlsRight(p) - p.dirty.left;
  const int32_t top = l.FrequencyOriginY + kControlUnit - p.dirty.top;
  Wave_DrawSliderPanel(0, 1, right, top, l.SliderLength, &graphics);
  Wave_DrawSlider(0, 1, right, top, l.SliderLength, LevelFilterPercentOfThreshold(), &graphics);
  Wave_DrawInstrumentLabels(0, right - kControlUnit, PerformanceViewHeight() - p.dirty.top, &graphics);
  for (IntRect* r : {&g_SliderPanelRect, &g_SliderTravelRect, &g_InstrumentLabelRect}) {
    *r = IntRect{r->top + p.dirty.top, r->left + p.dirty.left, r->bottom + p.dirty.top,
                 r->right + p.dirty.left};
  }
}

// Step 21: while input is busy, what it is doing, on a notice tab in the view's top right corner.
void DrawInputNotice(const PerformancePaint& p) {
  const char* key = g_TLStopRequest.load() != 0 ? "MGS_TLStoppingOpeningWave" : "MGS_TLOpeningWave";
  if (g_TLRecording != 0 || g_TLRecordingMidi != 0) {
    key = g_TLInputSession.finishState.load() == 1 ? "MGS_TLCapturingWaveFinishing" : "MGS_TLCapturingWave";
  }
  TCHAR text[256];
  Msg_Lookup(0, key, text, 256);
  Font_SetFont(u"Helvetica", kStyleBold, 16);
  Rect r;
  Font_MeasureString(&r, text);
  const int32_t textWidth = r.right - r.left;
  const int32_t right = ControlsRight(p) - p.dirty.left;
  // The tab reaches 2 units above its y: at y = 1 unit its lower 25 pixels show in the corner.
  Wave_DrawNoticeTab(right, kControlUnit - p.dirty.top, textWidth + 20, nullptr);
  Gdi_SetTextColour(nullptr, Gdi_RGBConst(255, 128, 128));
  Font_DrawString(right - 12 - textWidth, 16 - p.dirty.top, text);
}

// Steps 22, 23 and 24: the frame bands, the track label on its tab and the border lines.
void DrawFrameAndLabel(const PerformancePaint& p) {
  const int32_t left = VisibleLeft(p);
  const int32_t width = p.visible.right - p.visible.left;
  const WaveviewLayout& l = g_WaveviewLayout;
  Gdi_SetColour(kFrameColour);
  PerfFillRect(p, left, p.scrollY, width, AreaTop() - p.scrollY);
  PerfFillRect(p, left, AreaBottom(p), width, std::max(0, p.visible.bottom + p.scrollY - AreaBottom(p)));
  PerfFillRect(p, left, p.scrollY, l.LeftMargin, p.visible.bottom);
  PerfFillRect(p, VisibleRight(p) - l.ExtraRightMargin, p.scrollY, l.ExtraRightMargin, p.visible.bottom);

  TCHAR label[64];
  Msg_Lookup(0, "MGS_TLtrack", label, 64);
  const std::string text = Str_Utf16ToUtf8(label) + std::to_string(g_TLCurrentTrack + 1) + "  ";
  Font_SetFont(u"Helvetica", 0, 14);
  Rect r;
  const std::u16string wide = Str_Utf8ToUtf16(text);
  Font_MeasureString(&r, wide.c_str());
  const int32_t textWidth = r.right - r.left;
  const int32_t right = ControlsRight(p) - p.dirty.left;
  const int32_t top = l.FrequencyOriginY - p.dirty.top;
  Wave_DrawLabelTab(right, top, textWidth + 4, nullptr);
  Gdi_SetTextColour(nullptr, Gdi_RGBConst(0, 0, 0));
  Font_DrawString(right - textWidth, top + 17, wide.c_str());

  Gdi_SetColour(Gdi_RGBConst(0, 0, 64));
  PerfFillRect(p, left + l.LeftMargin - 1, AreaTop(), 1, p.scale.height);
  PerfFillRect(p, VisibleRight(p) - l.ExtraRightMargin - 1, AreaTop(), 1, p.scale.height);
  PerfFillRect(p, left, AreaTop(), width, 1);
}

// `VisibleHarmonicMax`: the largest harmonic sum of the note parts over the visible frames,
// tapered linearly over the first and last third of the frame range so that a loud note at the
// edge of the view does not dim the notes in the middle; pitched and percussive parts apart.
void FindVisibleHarmonicMax(PerformancePaint* p) {
  const int32_t track = g_TLCurrentTrack;
  const TLNoteList& notes = g_TLTracks[track].lists[0];
  const int32_t first = p->firstFrame, last = p->lastFrame;
  const double third = (last - first) / 3.0;
  for (uint32_t i = 0; i < notes.count; ++i) {
    const TLNote& n = notes.notes[i];
    if (!NotePassesLevelFilter(&n, track, -1.0f)) continue;
    for (int32_t k = 0; k < n.partCount && k < kTLMaxNoteParts; ++k) {
      const TLNoteAnalysis* analysis = n.parts[k].analysis;
      if (analysis == nullptr) continue;
      int32_t partFirst, partEnd;
      TLGetNotePartFrames(&n, k, &partFirst, &partEnd, 0, track);
      if (partFirst > last) return;
      float& slot = p->harmonicMax[IsPercussive(analysis) ? 1 : 0];
      for (int32_t f = std::max(first, partFirst); f < std::min(last, partEnd); ++f) {
        float level = TLSumNotePartHarmonicsAt(&n, k, f, 0, 0, -1, nullptr);
        if (third > 0 && f < first + third) level *= static_cast<float>((f - first) / third);
        if (third > 0 && f > last - third) level *= static_cast<float>((last - f) / third);
        slot = std::max(slot, level);
      }
    }
  }
}

}  // namespace

void PreparePerformancePaint(const IntRect& dirty, PerformancePaint* p) {
  *p = PerformancePaint{};
  p->dirty = dirty;
  GetWaveviewVisibleArea(0, &p->visible);
  p->visible.bottom = PerformanceViewHeight();
  p->scrollX = static_cast<int32_t>(std::lround(g_WaveviewTimeScroll));
  p->scrollY = g_WaveviewFreqScroll;
  p->origin = WaveviewTimeOrigin();
  p->pixelsPerSecond = WaveviewPixelsPerSecond();
  ComputeFrequencyScale(&p->scale);
  p->inputBusy = TLIsInputBusy();
  p->playbackPosition = g_Hooks.wavePlaybackPosition();
  p->playbackEnd = g_Hooks.wavePlaybackEnd();
  p->playbackStart = g_Hooks.wavePlaybackStart();
  p->playingSelection = g_Hooks.wavePlayingSelection();
  if (!TLIsTrackIndex(g_TLCurrentTrack)) return;
  const int32_t frames = static_cast<int32_t>(TLGetFrameCount(g_TLCurrentTrack));
  p->songLength = TLFramesToSeconds(frames, g_TLCurrentTrack);
  if (p->inputBusy && g_TLInputSession.tailPending.load() != 0) {
    p->tailLength = std::max(0.0f, g_TLInputSession.tailSeconds);
    p->songLength += p->tailLength;
  }
  const TLTrack& track = g_TLTracks[g_TLCurrentTrack];
  p->pitchBendTrack = (track.flags & kTLTrackFlagSequence) != 0;
  const TrackDisplayCacheEntry& cache = g_TrackDisplayCache.tracks[g_TLCurrentTrack];
  p->transposition = cache.transposition;
  p->clefs = cache.clefs;
  const double start = (std::max(p->visible.left, p->origin) + std::trunc(g_WaveviewTimeScroll) - p->origin) /
                       p->pixelsPerSecond;
  p->visibleEnd = (p->visible.right + g_WaveviewTimeScroll + 0.5 - p->origin) / p->pixelsPerSecond;
  const double period = track.framePeriod > 0 ? track.framePeriod : 0.01;
  p->firstFrame = std::clamp(static_cast<int32_t>(start / period) - 16, 0, frames);
  p->lastFrame = std::clamp(static_cast<int32_t>(p->visibleEnd / period) + 16, 0, frames);
  p->firstVisibleTime = p->firstFrame * period;
  FindVisibleHarmonicMax(p);
}

void DrawPerformanceView(PerformancePaint* p) {
  Font_SetFont(u"Helvetica", 0, 8);
  Gdi_SetOpacity(255);
  Gdi_SetColour(Pick(*p, Gdi_RGBConst(255, 255, 255), Gdi_RGBConst(0, 0, 32)));
  PerfFillRect(*p, VisibleLeft(*p) + g_WaveviewLayout.LeftMargin, AreaTop(),
               p->visible.right - p->visible.left, p->scale.height);
  if (TLIsTrackIndex(g_TLCurrentTrack)) {
    DrawRecordingTail(*p);
    FindStaffLineExtent(*p);
    DrawTimeSelection(*p);
    DrawBeatLines(*p);
    DrawStartLine(*p);
    DrawBarlines(*p);
  }
  DrawPitchGrid(*p);
  if (TLIsTrackIndex(g_TLCurrentTrack)) DrawPerformanceNotes(p);
  DrawRubberBand(*p);
  DrawGutter(*p);
  // Controls not drawn in this paint are not hit.
  g_SliderPanelRect = g_SliderTravelRect = g_InstrumentLabelRect = IntRect{-1, -1, -1, -1};
  if (TLIsTrackIndex(g_TLCurrentTrack)) {
    DrawGutterTrackName(*p);
    DrawAfterSong(*p);
    DrawPlaybackCursor(*p);
    DrawSliders(*p);
    if (p->inputBusy) DrawInputNotice(*p);
    DrawFrameAndLabel(*p);
  }
  // The playback's status when no note sounds under the cursor.
  if (!p->noteSounding && !p->inputBusy && p->playbackPosition >= 0 && p->playbackPosition < p->playbackEnd) {
    ReportPlayback(p->playbackPosition / 100.0);
  }
}
