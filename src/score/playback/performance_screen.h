// The record of one screen of performance mode (performance_mode.h), apart so that the
// subsystem's globals header can declare the table of screens without the mode's functions.
#pragma once

#include <cstdint>

inline constexpr int kMaxPerfScreens = 8;

// One screen: the first and last page staff (staff rows of the current page) and its top
// (document units, y downwards).
struct PerfScreen {
  int32_t firstStaff = 0, lastStaff = 0;
  int32_t top = 0;
};
