// Sprite lookups and the scaled, shaded page-image drawing.
#include "platform/drawing/sprites.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "host/draw_context.h"
#include "platform/drawing/drawing.h"
#include "platform/files/byte_reader.h"
#include "platform/messages/messages.h"
#include "platform/platform_globals.h"

namespace {

// Finds a page's bitmap in a sprite area and draws it scaled and shaded, with an optional overlay
// and surround. Sprite_PlotPageScaled works out the visible part of the page, gets checked rows
// through FindImage, samples them into an RGB buffer and passes that to the current drawing
// context. Lookups consider just the first sprite of an area. Failing lookups share one error
// block, so its text lasts only until the next failure.
SpriteError g_SpriteError;

constexpr std::uint32_t kSpriteHeaderBytes = 44;
constexpr std::uint32_t kAreaHeaderBytes = 16;
constexpr std::int32_t kSurround = 8191;

std::uint32_t Read32(const std::uint8_t* p) { return ByteReader(p, 4).U32(); }

SpriteError* Fail(const char* key) {
  g_SpriteError.number = 0;
  Msg_LookupKey(key, g_SpriteError.text, 250);
  return &g_SpriteError;
}

// The area's first sprite, when the area is big enough to hold its header.
const std::uint8_t* FirstSprite(const std::uint8_t* area) {
  if (area == nullptr) return nullptr;
  const std::uint32_t size = Read32(area);
  const std::uint32_t count = Read32(area + 4);
  const std::uint32_t first = Read32(area + 8);
  // The order matters: first must be known not to exceed size before the unsigned subtraction,
  // which would otherwise wrap. With the sprite at offset 16, the smallest accepted size is 60.
  if (count == 0 || size < kAreaHeaderBytes || first < kAreaHeaderBytes || first > size ||
      size - first < kSpriteHeaderBytes) {
    return nullptr;
  }
  return area + first;
}

// One pixel source: the sprite's rows, checked against the area.
struct Image {
  const std::uint8_t* rows = nullptr;
  std::uint32_t rowBytes = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool grey = false;
  bool Bit(std::int32_t col, std::int32_t row) const {
    const std::uint8_t byte =
        rows[static_cast<std::size_t>(row) * rowBytes + static_cast<std::size_t>(col / 8)];
    // The lowest bit is the leftmost pixel: column 10 is bit 2 of byte 1. The caller keeps col and
    // row within the image.
    return ((byte >> (col % 8)) & 1) != 0;
  }
  std::uint8_t Grey(std::int32_t col, std::int32_t row) const {
    return rows[static_cast<std::size_t>(row) * rowBytes + static_cast<std::size_t>(col)];
  }
};

// The image of the page's sprite; false when the sprite is missing or its rows leave the area.
bool FindImage(const SpritePage& page, Image* image) {
  // The grey area wins when both are present, and the same choice sets how a row's width is
  // checked and how its pixels are read.
  const std::uint8_t* area = page.greyArea != nullptr ? page.greyArea : page.monoArea;
  const std::uint8_t* sprite = nullptr;
  if (Sprite_Find(area, page.spriteName, &sprite) != nullptr) return false;
  const std::uint32_t size = Read32(area);
  const auto spriteOffset = static_cast<std::uint32_t>(sprite - area);
  // The header stores words less one, so a stored 24 means 100 bytes a row.
  const std::uint64_t rowBytes = (std::uint64_t{Read32(sprite + 16)} + 1) * 4;
  // The header counts the image offset from the sprite's start; adding the sprite's own offset
  // makes it comparable with the area's size.
  const std::uint64_t imageOffset = std::uint64_t{spriteOffset} + Read32(sprite + 32);
  const std::int32_t width = page.imageWidth;
  const std::int32_t height = page.imageHeight;
  if (width <= 0 || height <= 0) return false;
  // The size comes from the page, not the sprite header, so the rows must prove wide enough: 801
  // one-bit pixels need 101 bytes.
  const std::uint64_t needWidth = page.greyArea != nullptr ? static_cast<std::uint64_t>(width)
                                                           : (static_cast<std::uint64_t>(width) + 7) / 8;
  if (rowBytes < needWidth || imageOffset + rowBytes * static_cast<std::uint64_t>(height) > size)
    return false;
  *image = Image{area + imageOffset, static_cast<std::uint32_t>(rowBytes), width, height,
                 page.greyArea != nullptr};
  return true;
}

// Source pixels to sample per output pixel: div / mul rounded up, after dropping any excess below
// 1/64. Scale 1/3 gives 3, 2/3 gives 2, and an enlargement gives 1.
int SamplingStep(std::uint32_t mul, std::uint32_t div) {
  const std::uint64_t smaller = std::max<std::uint32_t>(1, std::min(mul, div));
  const std::uint64_t sixtyFourths = std::uint64_t{div} * 64 / smaller;
  return static_cast<int>(std::max<std::uint64_t>(1, (sixtyFourths + 63) / 64));
}

// Ink strengths for the preview, indexed by level / 256, so a level of 2048 or more must be caught
// before the lookup. Strength 32 is bare paper.
constexpr int kRamp[8] = {32, 64, 96, 128, 160, 192, 224, 255};

// Four rectangles leave the page itself untouched: with x = 100 and gw = 400 the left one ends at
// 100 and the right one starts at 500. The shadow lies 4 units right of and below the page, and
// the outline goes on last.
void DrawSurround(std::int32_t x, std::int32_t bottom, std::int32_t gw, std::int32_t gh, bool outline) {
  Gdi_SelectTableColour(27);
  Gdi_FillRect(-kSurround, -kSurround, x + kSurround, 2 * kSurround, nullptr);
  Gdi_FillRect(x + gw, -kSurround, kSurround - x - gw, 2 * kSurround, nullptr);
  Gdi_FillRect(x, bottom + gh, gw, kSurround - bottom - gh, nullptr);
  Gdi_FillRect(x, -kSurround, gw, bottom + kSurround, nullptr);
  if (!outline) return;
  Gdi_SelectTableColour(1);
  Gdi_FillRect(x + 4, bottom - 4, gw, 4, nullptr);
  Gdi_FillRect(x + gw, bottom - 4, 4, gh, nullptr);
  Gdi_SelectTableColour(2);
  Gdi_DrawRect(x, bottom, gw, gh, 1, nullptr);
}

}  // namespace

SpriteError* Sprite_Find(const std::uint8_t* area, const char* name, const std::uint8_t** sprite) {
  g_SpriteError.number = 0;
  const std::uint8_t* first = FirstSprite(area);
  if (first == nullptr || name == nullptr) return Fail("ER_spritenotfound");
  // The extra zero byte ends a name that fills all 12 bytes. On failure `*sprite` is left as it
  // was.
  char stored[13] = {};
  std::memcpy(stored, first + 4, 12);
  if (std::strcmp(stored, name) != 0) return Fail("ER_spritenotfound");
  *sprite = first;
  return nullptr;
}

SpriteError* Sprite_ReadPixelTranslation(const std::uint8_t* area, std::int32_t scale[4],
                                         std::uint8_t* table) {
  g_SpriteError.number = 0;
  // The scale is set before any check, so it holds ones even on failure. The table is filled only
  // for a listed mode, each entry mapping to itself, and needs room for up to 256 bytes.
  scale[0] = scale[1] = scale[2] = scale[3] = 1;
  const std::uint8_t* first = FirstSprite(area);
  if (first == nullptr) return Fail("ER_spritenotfound");
  int entries = 0;
  switch (Read32(first + 40)) {
    case 18:
    case 25:
      entries = 2;
      break;
    case 20:
    case 27:
      entries = 16;
      break;
    case 21:
    case 28:
      entries = 256;
      break;
    default:
      return Fail("ER_badscreenmode");
  }
  for (int i = 0; i < entries; ++i) table[i] = static_cast<std::uint8_t>(i);
  return nullptr;
}

SpriteError* Sprite_CheckArea(const std::uint8_t*, const void*) { return nullptr; }

void Sprite_PlotPageScaled(const SpritePage& page, std::int32_t* px, std::int32_t* py,
                           const SpriteScale& scale, void* overlayContext, SpriteClip* clip, bool frame, int,
                           bool dim, int shift) {
  if (scale.xDiv == 0 || scale.yDiv == 0 || scale.xMul == 0 || scale.yMul == 0) return;
  const std::int32_t x = *px;
  const std::int32_t y = *py;
  // The product is formed in 32 unsigned bits before the division and must fit there; the fraction
  // is dropped, so 1000 pixels at 1/3 give 333.
  const auto gw = static_cast<std::int32_t>(static_cast<std::uint32_t>(std::max(0, page.imageWidth)) *
                                            scale.xMul / scale.xDiv);
  const auto gh = static_cast<std::int32_t>(static_cast<std::uint32_t>(std::max(0, page.imageHeight)) *
                                            scale.yMul / scale.yDiv);
  // y runs downwards on entry and upwards from here: y = 50 with gh = 300 gives -350. It is stored
  // before the clip is looked at, so the caller gets it even when nothing is visible.
  const std::int32_t bottom = -y - gh;
  *py = bottom;

  std::int32_t firstCol = 0, lastCol = gw - 1, firstRow = 0, lastRow = gh - 1;
  if (clip != nullptr) {
    if (clip->right < clip->left || clip->top < clip->bottom) return;
    if (clip->left < x) clip->left = x;
    if (clip->right >= x + gw) clip->right = x + gw;
    if (clip->bottom < bottom) clip->bottom = bottom;
    if (clip->top >= bottom + gh) clip->top = -y;
    firstCol = clip->left - x;
    // Clip edges are inclusive, but the cut above can leave right at x + gw, one column past the
    // page, hence the second limit.
    lastCol = std::min(clip->right - x, gw - 1);
    firstRow = clip->bottom - bottom;
    lastRow = std::min(clip->top - bottom, gh - 1);
  }
  // The clip misses the page or the page has no size: only the surround is drawn, without outline
  // or shadow.
  if (gw <= 0 || gh <= 0 || firstCol > lastCol || firstRow > lastRow || firstCol >= gw || firstRow >= gh) {
    if (frame) DrawSurround(x, bottom, gw, gh, false);
    return;
  }
  Image image;
  if (!FindImage(page, &image)) return;

  int sx = SamplingStep(scale.xMul, scale.xDiv);
  int sy = SamplingStep(scale.yMul, scale.yDiv);
  int colStride = 1;
  int rowStride = 1;
  // Large reductions skip pixels to bound the work: 20 columns become 10 samples, 2 apart. At most
  // 15 by 63 samples remain, which keeps 2048 / (sx * sy) below from reaching zero.
  if (sx >= 9) {
    colStride = sx / 8;
    sx /= colStride;
  }
  if (sy >= 33) {
    rowStride = sy / 32;
    sy /= rowStride;
  }

  const RGBColor paper = ScreenPalette[12];
  const int outWidth = lastCol - firstCol + 1;
  const int outHeight = lastRow - firstRow + 1;
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(outWidth) * outHeight * 3);
  for (std::int32_t r = firstRow; r <= lastRow; ++r) {
    // Positions count from the page's edge, not the clip's, so a partial redraw samples the same
    // pixels as a full one. At scale 1/3, column 10 starts at source column 30.
    const auto sourceRow = static_cast<std::int64_t>(r) * scale.yDiv / scale.yMul;  // from the bottom
    for (std::int32_t c = firstCol; c <= lastCol; ++c) {
      const auto sourceCol = static_cast<std::int64_t>(c) * scale.xDiv / scale.xMul;
      int count = 0;
      int ink = 0;
      for (int j = 0; j < sy; ++j) {
        const std::int64_t fromBottom = sourceRow + static_cast<std::int64_t>(j) * rowStride;
        if (fromBottom >= image.height) break;
        const auto row = static_cast<std::int32_t>(image.height - 1 - fromBottom);
        for (int i = 0; i < sx; ++i) {
          const std::int64_t col = sourceCol + static_cast<std::int64_t>(i) * colStride;
          if (col >= image.width) break;
          ++count;
          ink += image.grey ? image.Grey(static_cast<std::int32_t>(col), row)
                            : static_cast<int>(image.Bit(static_cast<std::int32_t>(col), row));
        }
      }
      int k = 32;
      if (image.grey) {
        // Twice the average, so an average of 100 gives 200 and anything from 128 up is full
        // strength.
        k = count > 0 ? std::clamp(2 * ink / count, 32, 255) : 32;
      } else {
        // Scales the ink so that a fully inked cell comes near 2048 at shift 0; each step of shift
        // doubles it. With 3 by 3 samples, 4 inked pixels give 4 * 227 = 908.
        const int level = (ink << shift) * (2048 / (sx * sy));
        const auto cellX = static_cast<std::int32_t>(sourceCol);
        const auto cellY = static_cast<std::int32_t>(image.height - 1 - sourceRow);
        if (!page.previewFrame) {
          k = level > 2047 ? 255 : level / 8;
        } else if (page.frame.left <= cellX && cellX < page.frame.right - 1 && page.frame.top <= cellY &&
                   cellY < page.frame.bottom - 1) {
          k = level >= 2048 ? 255 : kRamp[level / 256];
        } else {
          // Outside the frame strengths stay between 96 and 160, so even blank paper is tinted and
          // the framed part stands out.
          k = level >= 2048 ? 128 : kRamp[std::clamp(level / 256, 2, 4)];
        }
      }
      // Only the part above bare paper is cut to a third: 255 becomes 106, while 32 stays 32.
      if (dim) k = (k - 32) / 3 + 32;
      k = std::max(k, 32);  // the paper at full strength rather than an unwritten pixel
      // Turns strength into brightness: 32 gives 255, the full paper colour, and 255 gives 32, the
      // darkest ink.
      const int v = 287 - k;
      // The first output row (the bottom) goes into the last buffer row.
      const std::size_t at = (static_cast<std::size_t>(lastRow - r) * outWidth + (c - firstCol)) * 3;
      rgb[at] = static_cast<std::uint8_t>(paper.red * v / 65535);
      rgb[at + 1] = static_cast<std::uint8_t>(paper.green * v / 65535);
      rgb[at + 2] = static_cast<std::uint8_t>(paper.blue * v / 65535);
    }
  }
  if (host::draw::Context* context = Gdi_GetCurrentContext()) {
    // The context measures y downwards, so the top edge is negated: bottom -350 with last row 299
    // gives 50, the y passed in.
    context->DrawImage(rgb, outWidth, outHeight, x + firstCol, -(bottom + lastRow + 1), outWidth, outHeight);
  }
  if (page.staffOverlay) {
    // The callback may run in another context, so the current one is kept and put back, even when
    // it is null.
    host::draw::Context* previous = Gdi_GetCurrentContext();
    if (overlayContext != nullptr) Gdi_SetCurrentContext(static_cast<host::draw::Context*>(overlayContext));
    page.staffOverlay(x, y + gh, scale);
    Gdi_SetCurrentContext(previous);
  }
  if (frame) DrawSurround(x, bottom, gw, gh, true);
}

int Int_Min(int a, int b) { return a < b ? a : b; }
int Int_Max(int a, int b) { return a > b ? a : b; }
// A negative argument turns into a huge value here: UInt_Max(-1, 5) is 4294967295. Signed values
// belong in the Int_ pair.
unsigned UInt_Min(unsigned a, unsigned b) { return a < b ? a : b; }
unsigned UInt_Max(unsigned a, unsigned b) { return a > b ? a : b; }
std::int64_t Long_Max(std::int64_t a, std::int64_t b) { return a > b ? a : b; }

void Gdi_PlotRectangleStub(int, int, int, int, int, int) {}
