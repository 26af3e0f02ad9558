// Palette placement from each corner of the visible area (top 22, left 0, bottom 878, right
// 1440) and re-anchoring after moves.
#include "platform/windows/palettes.h"

#include "platform/platform_globals.h"
#include "window_fixture.h"

namespace {

class Palettes : public WindowLayer {
 protected:
  // The base SetUp runs first, since the palette window is made in the layer it prepares.
  void SetUp() override {
    WindowLayer::SetUp();
    g_KeypadWindow = MakeWindow(0, 0, 112, 205, 0);
    dock.window = g_KeypadWindow;
    dock.width = 112;
    dock.height = 205;
  }
  PaletteDock dock;
};

// Right and bottom offsets are negative and count to the palette's far edge plus 6. For the first
// case, left is 1440 - 20 - 112 - 6 = 1302, and y = 10 is raised to 72, giving top 22 + 72 = 94.
// Offsets changed by a limit are written back to the dock, so that they describe where the palette
// really went.
TEST_F(Palettes, PlacedFromEachCorner) {
  struct Case {
    const char* what;
    std::uint8_t corner;
    int x, y;
    int left, top;         // where the palette's frame goes
    int storedX, storedY;  // the offsets written back
  } const cases[] = {
      {"top-right, y raised to 72", 1, -20, 10, 1302, 94, -20, 72},
      {"top-right with x = 5 becomes -1", 1, 5, 100, 1321, 122, -1, 100},
      {"top-right pulled back from the left", 1, -2000, 100, 0, 122, -1322, 100},
      {"top-left", 0, 30, 100, 30, 122, 30, 100},
      {"top-left negative x is 0", 0, -5, 100, 0, 122, 0, 100},
      {"top-left kept off the right edge", 0, 2000, 100, 1327, 122, 1327, 100},
      {"top-left kept off the bottom", 0, 30, 900, 30, 672, 30, 650},
      {"bottom-left with y = 0 becomes -1", 2, 30, 0, 30, 666, 30, -1},
      {"bottom-left kept below the top band", 2, 30, -800, 30, 94, 30, 94 + 205 + 6 - 878},
      {"bottom-right", 3, -10, -10, 1312, 657, -10, -10},
  };
  for (const Case& c : cases) {
    dock.corner = c.corner;
    dock.x = c.x;
    dock.y = c.y;
    Palette_Place(&dock);
    const EngineWindow* w = Window_Find(g_KeypadWindow);
    EXPECT_EQ(w->left, c.left) << c.what;
    EXPECT_EQ(w->top, c.top) << c.what;
    EXPECT_EQ(dock.x, c.storedX) << c.what;
    EXPECT_EQ(dock.y, c.storedY) << c.what;
    EXPECT_EQ(w->width, 112) << c.what;  // moved only
  }
  // Any other corner: not placed.
  dock.corner = 4;
  dock.x = 12345;
  Palette_Place(&dock);
  EXPECT_EQ(dock.x, 12345);
}

// The reverse of placing: a moved frame picks the corner and the offsets. For the frame at 1200,
// 600 the right edge is 1312 and the bottom 805, so x is 1312 + 6 - 1440 = -122 and y is 805 + 6 -
// 878 = -67.
TEST_F(Palettes, ReanchoredToTheNearestCorner) {
  struct Case {
    const char* what;
    int left, top;  // the palette's frame after the user moved it (no title bar)
    std::uint8_t corner;
    int x, y;
  } const cases[] = {
      {"left and above", 100, 100, 0, 100, 100 - 16 - 22},
      {"right and above", 1200, 100, 1, 1312 + 6 - 1440, 100 - 16 - 22},
      {"left and below", 100, 600, 2, 100, 805 + 6 - 878},
      {"right and below", 1200, 600, 3, 1312 + 6 - 1440, 805 + 6 - 878},
  };
  for (const Case& c : cases) {
    Window_SetFrame(g_KeypadWindow, c.left, c.top, 112, 205);
    Palette_NoteMoved(&dock);
    EXPECT_EQ(dock.corner, c.corner) << c.what;
    EXPECT_EQ(dock.x, c.x) << c.what;
    EXPECT_EQ(dock.y, c.y) << c.what;
  }
}

TEST_F(Palettes, NoticesAfterAResizeAndDuringCreationAreSkipped) {
  dock.corner = 0;
  dock.x = 10;
  dock.y = 100;
  // A resize makes the next two move notices be skipped, so the dock keeps its corner and offsets
  // until a third one arrives.
  Palette_Resize(&dock, 170, 220);
  EXPECT_EQ(Window_Find(g_KeypadWindow)->width, 170);
  Window_SetFrame(g_KeypadWindow, 1200, 600, 170, 220);
  g_WindowsBeingCreated = true;
  Palette_NoteMoved(&dock);  // ignored without using a skip
  g_WindowsBeingCreated = false;
  Palette_NoteMoved(&dock);
  Palette_NoteMoved(&dock);
  EXPECT_EQ(dock.corner, 0);
  EXPECT_EQ(dock.x, 10);
  Palette_NoteMoved(&dock);
  // The third notice counts: the frame at 1200, 600 is nearest the bottom-right corner.
  EXPECT_EQ(dock.corner, 3);
}

TEST_F(Palettes, OpenByName) {
  dock.corner = 1;
  dock.x = -20;
  dock.y = 10;
  EXPECT_EQ(Palette_Open(&dock, u"VelKeypad", u"Keypad"), g_KeypadWindow);
  EXPECT_EQ(Window_Find(g_KeypadWindow)->title, u"Keypad");
  EXPECT_TRUE(Window_IsVisible(g_KeypadWindow));
  // Opening also places the palette: corner 1 with x = -20 gives the same 1302 as in the corner
  // table.
  EXPECT_EQ(Window_Find(g_KeypadWindow)->left, 1302);
  PaletteDock other;
  // An unknown name gives 0 and leaves the dock without a window.
  EXPECT_EQ(Palette_Open(&other, u"Elsewhere", u"x"), 0);
  EXPECT_EQ(other.window, 0);
}

}  // namespace
