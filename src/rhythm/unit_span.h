// A span of metre-template units inside a bar (or inside a tuplet group): a start and a length,
// both whole numbers of units.
#pragma once

#include <cstdint>

struct UnitSpan {
  int32_t start = 0;
  uint32_t length = 0;

  int64_t End() const { return static_cast<int64_t>(start) + length; }
  bool operator==(const UnitSpan& other) const { return start == other.start && length == other.length; }
};
