// The staff notation builder: lays out one system (one line of music across every created
// staff), starting where the previous system stopped. It walks the transcribed notation of every
// voice bar by bar and column by column, places rests, chords, bar rests, multi-bar rests, bar
// lines, clefs, key and time signatures along the line, and stops when the line is full or the
// music ends.
//
// The same walk serves as a trial (no lists, nothing written: how much fits and how much room is
// left) and as the output pass (every item written into the placed-item lists). Positions are
// layout millimetres at the nominal 6 mm staff. Main thread.
#pragma once

#include <cstdint>

#include "scorebuild/placed_items.h"
#include "scorebuild/score_build_state.h"

// Slots of the per-staff row tables: track x 2 + staff.
inline constexpr int kStaffRowSlots = 66;

// Where a voice of the system stands after the walk, or how a system ended.
struct SystemRows {
  int16_t advance[kStaffRowSlots];    // vertical room each staff takes (pixels); 0 when hidden
  int16_t topOffset[kStaffRowSlots];  // its top line below its upper bound (pixels)
};

// Lays out one system. `startIndexes` holds each voice's first note (the walk stands at the
// beginning of the music when every voice is there with nothing taken). `*pending` carries a
// time signature that waits for the next bar line from system to system. `lists` may be null
// when `emit` is clear. `width` is the line width and `spacing` the unit of an item's room (both
// layout mm). `*remaining` receives the width less the largest voice cursor. `mode` 0 is the
// first trial of a system (staves hidden from the second page on in scores of five or more
// staves until they place a chord or clef), 2 the later trials and the output pass. `page` is
// the index of the page being built.
//
// True when the music ends within this system (it then closes with the final bar line); false
// when the line is full (the state then stands at the start of the next system). A bar-table
// overflow (more than `kBuildBars` bars) ends the music at that bar line.
bool MakeGlyphanote(ScoreBuildState* state, const VoiceTable& startIndexes, uint8_t* pending,
                    PlacedItemLists* lists, SystemRows* rows, double width, double spacing, double* remaining,
                    bool emit, int32_t mode, int32_t page);

// Points each voice's note index at its first note (and `startIndexes`, when given, likewise),
// with nothing of it taken.
void SetFirstVoiceNotes(ScoreBuildState* state, VoiceTable* startIndexes);
