// Sprite lookups and the scaled page-image drawing.
#include "platform/drawing/sprites.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/recording_draw.h"
#include "platform/drawing/drawing.h"
#include "platform/platform_globals.h"
#include "platform/text/text.h"

namespace {

// Stores the value least significant byte first, so 380 (0x17C) becomes 7C 01 00 00. The four
// bytes must already exist in the vector, since nothing here grows it.
void Put32(std::vector<std::uint8_t>* bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// An area of one 1-bit sprite (or 8-bit with `grey`) of width x height pixels; `ink` says which
// pixels are set (row 0 at the top). Extra sprites are only named.
std::vector<std::uint8_t> MakeArea(const char* name, int width, int height, std::uint32_t mode,
                                   const std::function<bool(int col, int row)>& ink, bool grey = false) {
  // Rows are padded to whole 32-bit words: 40 one-bit pixels need 71 / 32 * 4 = 8 bytes, and 40
  // grey pixels need 40.
  const std::uint32_t rowBytes = grey ? (width + 3) / 4 * 4 : (width + 31) / 32 * 4;
  const std::size_t imageBytes = static_cast<std::size_t>(rowBytes) * height;
  // 16 bytes of area header, 44 of sprite header, then the rows; 40x40 in one bit gives 16 + 44 +
  // 320 = 380. The vector starts zeroed, so pixels without ink and fields not set below read as 0.
  std::vector<std::uint8_t> area(16 + 44 + imageBytes);
  Put32(&area, 0, static_cast<std::uint32_t>(area.size()));
  Put32(&area, 4, 1);
  // Counted from the area's start, which is why Sprite_Find is expected to return area + 16.
  Put32(&area, 8, 16);
  Put32(&area, 12, static_cast<std::uint32_t>(area.size()));
  Put32(&area, 16, static_cast<std::uint32_t>(44 + imageBytes));
  // The name field is the 12 bytes from 20 to 31. strncpy pads a shorter name with zeros, but a
  // name of 12 characters would get no terminator.
  std::strncpy(reinterpret_cast<char*>(&area[20]), name, 12);
  // Width in words and height in rows are both stored less one: a 40-pixel mono row of 8 bytes is
  // stored as 1, and 40 rows as 39.
  Put32(&area, 32, rowBytes / 4 - 1);
  Put32(&area, 36, static_cast<std::uint32_t>(height - 1));
  // Image offsets count from the sprite's own start, so 16 + 44 = 60 is where the ink loop writes
  // its first row.
  Put32(&area, 48, 44);
  Put32(&area, 52, 44);
  Put32(&area, 56, mode);
  for (int row = 0; row < height; ++row) {
    for (int col = 0; col < width; ++col) {
      if (!ink(col, row)) continue;
      std::uint8_t* rowStart = &area[60 + static_cast<std::size_t>(row) * rowBytes];
      if (grey) {
        rowStart[col] = 255;
      } else {
        // The leftmost pixel is the lowest bit: column 10 sets bit 2 of byte 1.
        rowStart[col / 8] |= static_cast<std::uint8_t>(1 << (col % 8));
      }
    }
  }
  return area;
}

class PageImages : public ::testing::Test {
 protected:
  // Drawing goes to the current context, so installing the recorder here turns each drawing call
  // into a text line that the tests can read.
  void SetUp() override {
    Gdi_ResetForTests();
    Gdi_SetCurrentContext(&recording);
  }
  // Runs before the fixture's members are destroyed, so the recorder still exists during the
  // reset.
  void TearDown() override { Gdi_ResetForTests(); }

  // The image line's first pixel for ink value k.
  static std::string Shade(int k) {
    const RGBColor paper = ScreenPalette[12];
    // More ink means a darker pixel: k = 32 gives 255, the paper colour at full strength, and k =
    // 255 gives 32. A k below 32 could exceed two hex digits per component and no longer match the
    // six characters compared.
    const int v = 287 - k;
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02x%02x%02x", paper.red * v / 65535, paper.green * v / 65535,
                  paper.blue * v / 65535);
    return hex;
  }
  std::vector<std::string> Images() const {
    std::vector<std::string> out;
    for (const std::string& call : recording.calls) {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      if (call.rfind("image ", 0) == 0) out.push_back(call);
    }
    return out;
  }

  host::draw::RecordingContext recording;
};

TEST_F(PageImages, FindComparesTheFirstSpriteOnly) {
  const auto area = MakeArea("page1", 8, 8, 18, [](int, int) { return false; });
  const std::uint8_t* sprite = nullptr;
  // A null result means success; a failure is reported as a SpriteError.
  EXPECT_EQ(Sprite_Find(area.data(), "page1", &sprite), nullptr);
  EXPECT_EQ(sprite, area.data() + 16);
  SpriteError* error = Sprite_Find(area.data(), "page2", &sprite);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->number, 0);
  EXPECT_EQ(Str_Utf16ToUtf8(error->text), "The page image could not be found.");
  EXPECT_NE(Sprite_Find(nullptr, "page1", &sprite), nullptr);
}

TEST_F(PageImages, PixelTranslationByMode) {
  // Filled with 9 beforehand so that the 1s expected later must come from the call itself.
  std::int32_t scale[4] = {9, 9, 9, 9};
  std::uint8_t table[256] = {};
  const auto mono = MakeArea("p", 8, 8, 25, [](int, int) { return false; });
  EXPECT_EQ(Sprite_ReadPixelTranslation(mono.data(), scale, table), nullptr);
  EXPECT_EQ(table[1], 1);
  const auto deep = MakeArea("p", 8, 8, 24, [](int, int) { return false; });
  std::fill(std::begin(scale), std::end(scale), 9);
  // Mode 24 is refused while 25 is accepted above. The scale is still set to 1 on failure, so a
  // caller does not go on with stale factors.
  SpriteError* error = Sprite_ReadPixelTranslation(deep.data(), scale, table);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(Str_Utf16ToUtf8(error->text), "The page image has a pixel format that cannot be shown.");
  EXPECT_EQ(scale[0], 1);
  EXPECT_EQ(scale[3], 1);
}

// Each case draws the same 40x40 page at one scale and checks three things: the drawn size (40 / 4
// = 10, 40 / 8 = 5, 40 / 20 = 2), the first pixel's shade, and where y ends up. A k of 32 is bare
// paper and 255 is full ink.
TEST_F(PageImages, ScaledInkValues) {
  struct Case {
    const char* what;
    std::uint32_t mulX, divX;
    bool dim;
    std::function<bool(int, int)> ink;
    std::string size;  // of the drawn buffer
    int k;
  } const cases[] = {
      {"1:4, fully inked: darkest", 1, 4, false, [](int, int) { return true; }, "10x10", 255},
      {"1:4, dimmed", 1, 4, true, [](int, int) { return true; }, "10x10", 106},
      {"1:4, blank: paper", 1, 4, false, [](int, int) { return false; }, "10x10", 32},
      // Odd columns inked: 1:8 reads every column (half inked); 1:20 reads every 2nd column
      // (sx 20 becomes 10 with a stride of 2), which here are all blank.
      {"1:8, half inked", 1, 8, false, [](int c, int) { return c % 2 == 1; }, "5x5", 128},
      {"1:20 reads every second column", 1, 20, false, [](int c, int) { return c % 2 == 1; }, "2x2", 32},
      {"1:1, one pixel per pixel", 1, 1, false, [](int, int) { return true; }, "40x40", 255},
  };
  for (const Case& c : cases) {
    recording.calls.clear();
    const auto area = MakeArea("page", 40, 40, 18, c.ink);
    SpritePage page;
    page.imageWidth = 40;
    page.imageHeight = 40;
    page.monoArea = area.data();
    std::strcpy(page.spriteName, "page");
    // Set afresh for each case because the call moves y.
    std::int32_t x = 100;
    std::int32_t y = 0;
    Sprite_PlotPageScaled(page, &x, &y, SpriteScale{c.mulX, c.mulX, c.divX, c.divX}, nullptr, nullptr, false,
                          0, c.dim, 0);
    const auto images = Images();
    ASSERT_EQ(images.size(), 1u) << c.what;
    EXPECT_NE(images[0].find("image " + c.size + " "), std::string::npos) << c.what << ": " << images[0];
    // The recorded line ends with the first pixel as six hex digits.
    EXPECT_EQ(images[0].substr(images[0].size() - 6), Shade(c.k)) << c.what << ": " << images[0];
    // y grows upwards, so the bottom lies below the start: 1:4 ends at -(40 / 4) = -10.
    EXPECT_EQ(y, -static_cast<int>(40 * c.mulX / c.divX)) << c.what;  // the page's bottom
  }
}

TEST_F(PageImages, ClipIsCutToThePageAndWrittenBack) {
  const auto area = MakeArea("page", 40, 40, 18, [](int, int) { return true; });
  SpritePage page;
  page.imageWidth = 40;
  page.imageHeight = 40;
  page.monoArea = area.data();
  std::strcpy(page.spriteName, "page");
  std::int32_t x = 10;
  std::int32_t y = 0;  // the page spans x 10..50, y -40..0
  // The values stand for bottom, left, top and right. Cutting to the page raises bottom from -100
  // to -40 and left from 0 to 10, lowers top from 100 to 0, and leaves right at 30.
  SpriteClip clip{-100, 0, 100, 30};
  Sprite_PlotPageScaled(page, &x, &y, SpriteScale{}, nullptr, &clip, false, 0, false, 0);
  EXPECT_EQ(clip.left, 10);
  EXPECT_EQ(clip.right, 30);
  EXPECT_EQ(clip.bottom, -40);
  EXPECT_EQ(clip.top, 0);
  ASSERT_EQ(Images().size(), 1u);
  // Both ends of the clip are drawn, so x 10..30 is 21 columns.
  EXPECT_NE(Images()[0].find("image 21x40 "), std::string::npos) << Images()[0];

  // An inverted clip draws nothing at all; one outside the page draws only the surround.
  recording.calls.clear();
  // The previous call left y at the page's bottom; without this the page would lie lower and the
  // clips below would mean something else.
  y = 0;
  // Bottom 10 lies above top -10. The surround is requested here too, so an empty record shows
  // that it is skipped as well.
  SpriteClip inverted{10, 0, -10, 30};
  Sprite_PlotPageScaled(page, &x, &y, SpriteScale{}, nullptr, &inverted, true, 0, false, 0);
  EXPECT_TRUE(recording.calls.empty());
  y = 0;
  // Its left edge, 200, is beyond the page's right edge at 50.
  SpriteClip outside{-40, 200, 0, 300};
  Sprite_PlotPageScaled(page, &x, &y, SpriteScale{}, nullptr, &outside, true, 0, false, 0);
  EXPECT_TRUE(Images().empty());
  EXPECT_FALSE(recording.calls.empty());

  // Without its sprite nothing of the image is drawn.
  recording.calls.clear();
  std::strcpy(page.spriteName, "other");
  y = 0;
  Sprite_PlotPageScaled(page, &x, &y, SpriteScale{}, nullptr, nullptr, false, 0, false, 0);
  EXPECT_TRUE(recording.calls.empty());
}

TEST_F(PageImages, AnAreaTooSmallForItsRowsDrawsNothing) {
  auto area = MakeArea("page", 40, 40, 18, [](int, int) { return true; });
  // The rows end at byte 380. The vector keeps its full size and only the stored size shrinks, so
  // the refusal must come from reading that field.
  Put32(&area, 0, 100);  // the control block claims fewer bytes than the rows need
  SpritePage page;
  page.imageWidth = 40;
  page.imageHeight = 40;
  page.monoArea = area.data();
  std::strcpy(page.spriteName, "page");
  std::int32_t x = 0, y = 0;
  Sprite_PlotPageScaled(page, &x, &y, SpriteScale{}, nullptr, nullptr, false, 0, false, 0);
  EXPECT_TRUE(Images().empty());
}

TEST_F(PageImages, IntegerMinAndMax) {
  EXPECT_EQ(Int_Min(-1, 1), -1);
  // As unsigned, -1 is 4294967295, so 1 is the smaller; a signed comparison would return the other
  // argument.
  EXPECT_EQ(UInt_Min(static_cast<unsigned>(-1), 1), 1u);
  EXPECT_EQ(Int_Max(-1, 1), 1);
  EXPECT_EQ(Long_Max(-5'000'000'000, 3), 3);
}

}  // namespace
