// The score preview's records: its staff geometry and table limits, the stem direction bytes,
// the records the staves, the headers and the glyph painter pass each other (the clef record, the
// bar's accidental state, the canvas, the view, the part list); the globals the paint keeps
// (`ScorePreviewPass`, `g_TrackDisplayCache`) are declared in waveview_globals.h, included here.
// Records only: the preview's headers, painter and
// staves all read them.
//
// Geometry: window pixels, y growing downwards; s = 8 px staff line spacing; a staff takes one
// 120 px row unit; its top line lies 60 - 2s px below the unit's top.
#pragma once

#include <cstdint>

#include "platform/drawing/rgb_colour.h"
#include "platform/text/tchar.h"
#include "scorebuild/clef_choice.h"
#include "song/instrument_lookup.h"
#include "song/track_types.h"
#include "waveview/waveview_globals.h"

// One staff's clef record, kept by the caller across the paint: the clef in effect at the left
// edge of the view, and the state of score creation's clef choice for the staff.
struct StaffClefRecord {
  ClefPair inEffect;
  StaffClefState state;
};

namespace MacGdiplus {
class Graphics;
}

// Staff geometry of the preview.
inline constexpr int32_t kPreviewLineSpacing = 8;
inline constexpr int32_t kPreviewRowUnit = 120;
inline constexpr int32_t kPreviewRowMargin = 30;
inline constexpr int32_t kPreviewTopLineOffset = 60 - 2 * kPreviewLineSpacing;

// Table limits of the painter: chord notes, pending beam members, pending tuplet members and
// clef changes per staff. Further ones are ignored.
inline constexpr int32_t kMaxChordNotes = 10;
inline constexpr int32_t kMaxBeamMembers = 256;
inline constexpr int32_t kMaxTupletMembers = 32;
inline constexpr int32_t kMaxClefChanges = 256;

// Stem direction bytes of a notation part.
inline constexpr uint8_t kStemUp = 0;
inline constexpr uint8_t kStemDown = 1;
inline constexpr uint8_t kStemNotChosen = 2;

// One entry of the part list: a notation part of a note, and its bar.
struct PreviewPartEntry {
  int32_t note;
  int32_t part;
  int32_t bar;
};
struct PreviewPartList {
  PreviewPartEntry* entries = nullptr;
  int32_t capacity = 0;
};

// The alteration (-2..+2) in force at each staff position of the bar.
struct BarAccidentalState {
  int16_t alteration[32];
};

// Where the preview draws: the drawing layer's current context (none: nothing is drawn, every
// state change still happens), less the dirty rectangle's corner and the scrolls.
struct PreviewCanvas {
  int32_t xOffset = 0;  // subtracted from every x
  int32_t yOffset = 0;  // subtracted from every y
  MacGdiplus::Graphics* graphics = nullptr;
};

// The view: visible times, the time-axis origin and the pixels per second.
struct PreviewView {
  double viewStart = 0;
  double viewEnd = 0;
  double songEnd = 0;
  int32_t origin = 0;
  double pixelsPerSecond = 128;
};

// Per-track display data of the paint: the track's display transposition and its clefs.
struct TrackDisplayCacheEntry {
  TCHAR name[kTLNameUnits];
  int8_t transposition;
  InstrumentClefInfo clefs;
};
struct TrackDisplayCache {
  TrackDisplayCacheEntry tracks[kTLTrackCapacity];
  bool namesInitialised = false;
};
