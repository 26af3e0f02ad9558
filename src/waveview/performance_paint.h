// The values that one paint of the performance view shares between its painters (the frame,
// the notes), and the painters' drawing helpers in the view's coordinates: positions on the work
// area, y downwards, from which the scroll and the dirty rectangle's origin are subtracted here.
//
// Global records: none. Main task only, inside a paint.
#pragma once

#include <cstdint>

#include "platform/drawing/shapes.h"
#include "song/instrument_lookup.h"
#include "waveview/frequency_axis.h"

// The values one paint of the performance view shares between its painters.
struct PerformancePaint {
  IntRect dirty{};      // the pane's dirty rectangle (view pixels, y downwards)
  IntRect visible{};    // the pane's visible area (0, 0, height, width)
  int32_t scrollX = 0;  // `TimeScroll` rounded to the nearest pixel
  int32_t scrollY = 0;  // `PerformanceScroll`
  int32_t origin = 0;   // work-area x of time 0
  double pixelsPerSecond = 128;
  FrequencyScale scale{};
  double songLength = 0;        // seconds of the current track's analysed frames, and of a
                                // recording's set-aside tail while it is shown
  double tailLength = 0;        // seconds of that tail; 0 while none is shown
  double firstVisibleTime = 0;  // time of the first visible frame (16 frames of spare)
  double visibleEnd = 0;        // seconds at the right edge
  int32_t firstFrame = 0, lastFrame = 0;
  int8_t transposition = 0;       // the current track's display transposition
  InstrumentClefInfo clefs{};     // and its clefs
  float harmonicMax[2] = {0, 0};  // `VisibleHarmonicMax`: [0] pitched, [1] percussive
  bool pitchBendTrack = false;    // display flags bit 7: notes shown as pitch traces
  int32_t playbackPosition = -1;  // centiseconds, -1: no playback of the tracks runs
  int32_t playbackEnd = 0;        // centiseconds
  int32_t playbackStart = 0;      // centiseconds: where the played range starts
  bool playingSelection = false;  // only the selected notes are played
  bool inputBusy = false;
  bool noteSounding = false;    // set when a note was drawn as currently playing
  bool soundingKeys[128] = {};  // by note + transposition: keys the keyboard lights
};

// x of a time (seconds) on the time axis, before the scroll.
int32_t PerformanceTimeX(const PerformancePaint& paint, double seconds);

// Screen-space helpers of the painters: positions before the scroll and the dirty rectangle's
// origin are subtracted here (y downwards; the drawing layer's y grows upwards).
void PerfFillRect(const PerformancePaint& paint, int32_t x, int32_t y, int32_t width, int32_t height);
void PerfLine(const PerformancePaint& paint, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void PerfTriangle(const PerformancePaint& paint, float x1, float y1, float x2, float y2, float x3, float y3);
void PerfShadedBar(const PerformancePaint& paint, int32_t x, int32_t y, int32_t width, int32_t height,
                   bool selected);
void PerfText(const PerformancePaint& paint, int32_t x, int32_t y, const char* utf8);
// A dotted vertical line from y1 to y2 in the current colour.
void PerfDottedVertical(const PerformancePaint& paint, int32_t x, int32_t y1, int32_t y2);
