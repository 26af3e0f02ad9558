// The room of the marks, texts and symbols attached to a notation part.
//
// Not written yet: src/scorebuild/scorebuild_stand_ins.cpp defines this until it is.
#pragma once

#include <cstdint>

#include "scorebuild/placed_items.h"
#include "scorebuild/score_build_state.h"

// Measures (or, with `emit`, places) the objects attached to `part` of a voice at the column
// values given; the extra room they need to the right, in layout millimetres.
double PlaceAttachedObjects(PlacedItemLists* lists, ScoreBuildState* state, int32_t track, int32_t staff,
                            const TLNotationPart* part, double columnA, double columnB, bool emit,
                            int32_t mode);
