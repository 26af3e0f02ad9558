// The room of the marks, texts and symbols attached to a notation part: the room its lyrics and
// chord symbols need to the right of the item, the reach of every attached mark above or below
// the staff (recorded in the staff's collision outline, so that the system's staff distances
// account for it), and a slur slot for each slur that starts at the item.
//
// Text widths are measured in the text styles of the score's drawing (lyric and chord-symbol
// fonts) through the font layer. Main thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scorebuild/score_build_state.h"

// A vertical placement given for one attached object (by its stream and offset), in mm.
struct PlacementHint {
  const uint8_t* stream;
  int32_t offset;
  float first, second;
};
struct PlacementHints {
  const PlacementHint* entries;
  int32_t count;
};

// The two offsets of the first hint for the object; false when there is none (or no table).
bool LookupPlacementHint(const PlacementHints* hints, const uint8_t* stream, int32_t offset,
                         float offsets[2]);

// Hairpins end at most this far past the line's end (mm); the rest goes on in the next system.
inline constexpr double kHairpinEndGap = 0.5;

// The item the objects belong to.
struct AttachedItem {
  int32_t voice = 0;
  double columnX = 0;       // the column's x (mm): texts start no further left
  double lineEnd = 0;       // hairpins end at most here (mm)
  int32_t extentAbove = 0;  // the item's own reach above and below the staff (pixels)
  int32_t extentBelow = 0;
  int16_t left = 0, right = 0;  // the item's horizontal extent (pixels)
  size_t startOffset = 0;       // where in the part's objects to start
  const PlacementHints* hints = nullptr;
};

// Measures the objects attached to `part` (its packed objects from the item's start offset on)
// for a voice of staff `staff` of track `track`: returns the room in layout millimetres that its
// lyrics and chord symbols need to the right of the item (0 without any), adds outline entries
// and opens slur slots. In mode 2 a text of a hidden staff ends the call with 0; in mode 0 a text
// shows the staff.
double PlaceAttachedObjects(const TLNotationPart& part, ScoreBuildState* state, int32_t track, int32_t staff,
                            const AttachedItem& item, int32_t mode);

// The width of a text in page pixels in a score text style (as the drawing measures it).
int32_t ScoreTextWidthPixels(const char16_t* text, int32_t style);
