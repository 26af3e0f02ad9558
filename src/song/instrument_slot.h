// The instrument store's slot record (`TLInstrument`), apart from the store's calls so that the
// song's globals header can declare the store's table of slots. Includes nothing of the song.
#pragma once

#include <cstdint>

#include "platform/drawing/rgb_colour.h"
#include "platform/text/tchar.h"

// One slot of the store; free while it has no name.
struct TLInstrument {
  TCHAR* name;  // owned (new[]); null = free
  RGBColor colour;
  int32_t size;
  uint32_t optionBits;
};
