// A colour of three unsigned 16-bit components, in this order: red, green, blue. Passed and
// returned by value; arrays of it are packed at 6 bytes an entry. Shared by the file library
// (stored colours) and the drawing layer.
#pragma once

#include <cstdint>

struct RGBColor {
  uint16_t red;
  uint16_t green;
  uint16_t blue;
};
