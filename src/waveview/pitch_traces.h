// Notes drawn as their analysed pitch over time: the pitch-contour row of a track in pitch-bend
// display in the score preview (each part's fundamental as a thin line on a logarithmic scale
// fitted to the track's notes, with barline marks and the off-screen note indicators), the
// performance view's trace of one note part (thickness, colour and opacity telling selection,
// instrument or timbre, and level), and the conversion of a display block index to seconds.
//
// Global records (pitch_traces.cpp, declared in waveview_globals.h): `g_TraceBlockGrid`, the block step and
// first block that `BlockIndexToTime` reads, set by the paint pass from the current track. Main task only,
// inside a paint (the song's lock held).
#pragma once

#include <cstdint>

#include "platform/drawing/rgb_colour.h"
#include "waveview/performance_paint.h"
#include "waveview/preview_records.h"

struct TLNote;
struct TLNoteAnalysis;

// The row unit of a contour row and its parts (pixels from the row's top).
inline constexpr int32_t kContourBandTop = 6;
inline constexpr int32_t kContourBandHeight = 109;
inline constexpr int32_t kContourFrameTop = 4;
inline constexpr int32_t kContourFrameBottom = 116;
inline constexpr int32_t kContourScaleBottom = 112;
inline constexpr int32_t kContourScaleHeight = 104;
// The fewest semitones a contour row spans.
inline constexpr int32_t kContourMinimumSpan = 8;

// Where and how wide a contour row is drawn.
struct ContourRowFrame {
  int32_t width = 0;       // pixels of the band, from header x + 2
  int32_t commonSpan = 0;  // the widest note span (semitones) of all pitch-bend tracks
  int32_t originX = 0;     // work-area x of time 0
  double pixelsPerSecond = 128;
  PreviewCanvas canvas;  // offsets (scrolls and dirty corner) and graphics
};

// The note numbers [low, high] a contour row of `track` spans: its notes' rounded first-part
// pitches (those passing the level filter) widened by 8 on each side, then set symmetrically to
// span exactly max(8, commonSpan) semitones (an odd difference moves the high end one more).
// A track without such notes is centred on note 60.
void ContourRowNoteRange(int32_t track, int32_t commonSpan, int32_t* low, int32_t* high);
// The widest highest-minus-lowest rounded first-part pitch over every pitch-bend track that has
// notes (0 when none): the span every contour row shares.
int32_t ContourCommonSpan();

// Draws track `track` (pitch-bend display) as a contour row whose top is rowY (pane y, before the
// canvas offsets): band, barline marks at the track's own times, frame lines in `colour`, the
// off-screen note indicators in seconds and each note part's fundamental over the columns whose
// times lie in [viewStart, viewEnd].
void DrawContourRow(int32_t track, int32_t headerX, int32_t rowY, RGBColor colour, double viewStart,
                    double viewEnd, const ContourRowFrame& frame);

// How one part of a note of the current track is traced in the performance view.
struct NoteTraceRequest {
  const TLNote* note = nullptr;
  int32_t part = 0;
  bool selected = false;
  bool dim = false;        // a floating note, or the track's current note
  double fadeTime = -1;    // columns before this time (s) are fainter
  int32_t firstFrame = 0;  // track frames drawn: [firstFrame, endFrame)
  int32_t endFrame = 0;
  int32_t columnLeft = 0;  // window columns considered: [columnLeft, columnRight)
  int32_t columnRight = 0;
  const TLNoteAnalysis* substitute = nullptr;  // drawn instead of the part's own analysis
};
// Draws the trace (1-px vertical segments, one per column) and, for a selected part traced from
// its own analysis, black ticks one column before and after it. A part without analysis, or
// whose copy with its effects fails, draws nothing. Returns true.
bool DrawPerformanceNoteTrace(const NoteTraceRequest& request, const PerformancePaint& paint);

// The display blocks: sample step between blocks and the first block's sample.
struct TraceBlockGrid {
  int32_t blockStep = 441;
  int32_t firstBlock = 0;
};
// Sets the grid from the current track (its frame hop in samples; first block 0).
void SetTraceBlockGridFromCurrentTrack();
// (index x block step + first block) / the current track's sample rate, seconds; 0 without a
// current track or sample rate.
float BlockIndexToTime(int32_t index);
