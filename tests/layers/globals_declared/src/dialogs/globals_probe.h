// A dialog's mutable global declared in a topic header; the constant beside it is allowed.
#pragma once

#include <cstdint>

extern int32_t ProbeDialogRow;
extern const int32_t kProbeDialogRows;
