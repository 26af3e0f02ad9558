// What the score side asks of the score walkers.
#pragma once

#include <cstdint>

struct ScoreDocument;

// For `position` in staff slot `staff` of `doc`, which lies in system i (the system ends 0x80
// before it counted): the first other staff slot, in slot order, whose system i does not start
// empty (a system end, or a page start and a system end), and the offset in that staff after the
// system's leading marks, raised to `minimumPositions[slot]` when that table is given. False when
// no other staff has content there (then `*outStaff` is past the last slot), or when the score
// has fewer than two staves (then `*outStaff` is 1 and `*outPosition` where the count stopped).
bool FindBarOnOtherStaff(const ScoreDocument& doc, int staff, int32_t position, int* outStaff,
                         int32_t* outPosition, const int32_t* minimumPositions = nullptr);
