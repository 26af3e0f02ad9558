// What the score side asks of the score walkers.
#pragma once

#include <cstdint>

// For the system with index `systemIndex` (system ends 0x80 counted from the stream's start) of
// staff stream `stream`: the first other staff stream whose copy of that system holds more than
// layout marks, with the offset where that copy begins. False when every other copy is empty.
bool FindBarOnOtherStaff(int stream, int systemIndex, int* otherStream, int32_t* copyStart);
