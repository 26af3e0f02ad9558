// Sprite areas (bitmap images kept the Wimp desktop way), the lookups the engine makes in them,
// the scaled drawing of a scanned page image, and the small integer functions used throughout.
//
// A sprite area is a little-endian block: a 16-byte control block (area size, sprite count,
// offset of the first sprite, offset of the first free byte) and the sprites, each with a
// 44-byte header (next offset, 12-byte name, width in words - 1, height - 1, first bit, last
// bit, image offset, mask offset, screen mode). Every offset is checked against the area's size.
//
// Global record (sprites.cpp): the error block the calls return on failure (the text of the
// error key, looked up, never shown). Main task only.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/drawing/shapes.h"
#include "platform/text/tchar.h"

// The error block: number (always 0) and the error key's text.
struct SpriteError {
  std::int32_t number = 0;
  TCHAR text[250] = {};
};

// A failing call returns the error block; 0 is success.
SpriteError* Sprite_Find(const std::uint8_t* area, const char* name, const std::uint8_t** sprite);
SpriteError* Sprite_ReadPixelTranslation(const std::uint8_t* area, std::int32_t scale[4],
                                         std::uint8_t* table);
SpriteError* Sprite_CheckArea(const std::uint8_t* area, const void* data);

// The scale of a page drawing: x numerator, y numerator, x denominator, y denominator.
struct SpriteScale {
  std::uint32_t xMul = 1, yMul = 1, xDiv = 1, yDiv = 1;
};

// A clip rectangle in work-area units, y upwards, in the order the drawing takes it.
struct SpriteClip {
  std::int32_t bottom = 0, left = 0, top = 0, right = 0;
};

// The page image of a score page.
struct SpritePage {
  std::int32_t imageWidth = 0;  // pixels
  std::int32_t imageHeight = 0;
  const std::uint8_t* monoArea = nullptr;  // 1 bit per pixel
  const std::uint8_t* greyArea = nullptr;  // 8 bits; used when present
  char spriteName[13] = {};
  bool previewFrame = false;  // the part of the image shown at full contrast
  IntRect frame{};            // top, left, bottom, right in image pixels
  // The staff overlay, for the main document's page whose current entry asks for it: drawn at
  // (x, y) with the scale, the overlay context current.
  std::function<void(std::int32_t x, std::int32_t y, const SpriteScale& scale)> staffOverlay;
};

// Draws the page at `*x`, `*y` (its top-left corner, work-area units) scaled, through the clip
// (null: all of it; the clip is cut to the page and written back); `*y` becomes the page's
// bottom. With `frame`, the page's surround, outline and shadow are drawn too; `dim` pales the
// ink; `shift` scales the 1-bit ink count. Nothing of the image is drawn without its sprite.
void Sprite_PlotPageScaled(const SpritePage& page, std::int32_t* x, std::int32_t* y, const SpriteScale& scale,
                           void* overlayContext, SpriteClip* clip, bool frame, int ignored, bool dim,
                           int shift);

int Int_Min(int a, int b);
int Int_Max(int a, int b);
unsigned UInt_Min(unsigned a, unsigned b);
unsigned UInt_Max(unsigned a, unsigned b);
std::int64_t Long_Max(std::int64_t a, std::int64_t b);
// Plots an overlay rectangle; nothing in this program.
void Gdi_PlotRectangleStub(int x0, int y0, int x1, int y1, int colour, int mode);
