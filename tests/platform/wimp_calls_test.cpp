// Extents, scroll offsets and scrollers, window state blocks, forced redraws and the pointer.
#include <thread>

#include "platform/platform_globals.h"
#include "window_fixture.h"

namespace {

using Wimp = WindowLayer;

TEST_F(Wimp, SetScrollClampsAndSetsTheScrollers) {
  struct Case {
    const char* what;
    int extentHeight;
    int scrollY;
    int maxY, clampedY;
    double value, knob;
  } const cases[] = {
      // Content 600 high leaves 585 beside the horizontal scroller.
      {"taller than the view", 1000, 500, 415, 415, 1.0, 585.0 / 1000},
      {"scrolled within", 1000, 83, 415, 83, 0.2, 585.0 / 1000},
      // The scroller's value is left as it was when nothing can scroll.
      {"no taller than the view", 500, 40, 0, 0, 0.5, 1.0},
      {"a negative offset stays", 1000, -30, 415, -30, -30.0 / 415, 585.0 / 1000},
  };
  for (const Case& c : cases) {
    Platform_ResetGlobals();
    const HWND window = MakeOutputWindow(800, 600);
    Window_Find(window)->vertical.value = 0.5;
    Wimp_SetExtent(window, 0, -c.extentHeight, 800, 0);
    g_OutputScroll.scrollY = c.scrollY;
    host::MainLoop_PumpPending();
    EXPECT_EQ(g_OutputScroll.maxScrollY, c.maxY) << c.what;
    EXPECT_EQ(g_OutputScroll.scrollY, c.clampedY) << c.what;
    EXPECT_DOUBLE_EQ(Window_Find(window)->vertical.value, c.value) << c.what;
    EXPECT_DOUBLE_EQ(Window_Find(window)->vertical.knob, c.knob) << c.what;
  }
}

TEST_F(Wimp, OutputViewMinimumSizeFollowsTheExtentAndTopOffset) {
  g_Hooks.scoreViewTopOffset = [] { return 30; };
  const HWND window = MakeOutputWindow(500, 400);
  Wimp_SetExtent(window, 0, -1000, 2000, 0);
  host::MainLoop_PumpPending();
  const EngineWindow* w = Window_Find(window);
  EXPECT_EQ(w->documentMinHeight, 1031);
  EXPECT_EQ(w->documentMinWidth, 2000);
  EXPECT_EQ(w->documentHeight, 1031);
  EXPECT_EQ(g_OutputScroll.maxScrollX, 2000 - 485);
  EXPECT_DOUBLE_EQ(w->horizontal.knob, 485.0 / 2000);

  // A scroll view over another kind of view is a programming error.
  Platform_ResetGlobals();
  WindowSpec spec;
  spec.hasScrollView = true;
  g_ScannedWindow = Window_Create(spec);
  Wimp_SetScroll(g_ScannedWindow);
  EXPECT_EQ(Window_LastAssertion(), "void Wimp_SetScroll(window_handle): Wrong type");
}

TEST_F(Wimp, ExtentOfAPseudoIdIsKeptUntilTheWindowExists) {
  Wimp_SetExtent(kPseudoOutputWindow, 0, -1000, 800, 0);
  EXPECT_EQ(g_OutputExtent.bottom, 1000);
  EXPECT_EQ(g_OutputExtent.right, 800);
  host::MainLoop_PumpPending();  // the posted scroll does nothing yet
  const HWND window = MakeOutputWindow(800, 600);
  Wimp_SetScroll(window);
  EXPECT_EQ(g_OutputScroll.maxScrollY, 415);
}

TEST_F(Wimp, TheWaveExtentIsSixtyFourBits) {
  g_WaveWindow = MakeWindow(0, 0, 1015, 300);
  const std::int64_t width = 5'000'000'000;  // wider than 32 bits of pixels
  Wimp_SetExtent(g_WaveWindow, 0, 0, width, 0);
  g_WaveScrollX = 4.5e9f;
  host::MainLoop_PumpPending();
  EXPECT_EQ(g_WaveExtent.x1, width);
  EXPECT_FLOAT_EQ(g_WaveScrollX, 4.5e9f);
  EXPECT_EQ(g_WaveScrollMaxX, INT32_MAX);
  g_WaveScrollX = 6e9f;
  Wimp_SetScroll(g_WaveWindow);
  EXPECT_FLOAT_EQ(g_WaveScrollX, static_cast<float>(width - 1000));
  // The information block reads the extent's low 32 bits.
  WindowInfoBlock info;
  Window_GetInfo(g_WaveWindow, &info);
  EXPECT_EQ(info.extentX1, static_cast<std::int32_t>(width & 0xFFFFFFFF));
}

TEST_F(Wimp, ReadWindowState) {
  // Output window: frame 800 wide, content 600 high; x0 and x1 move by 1.
  const HWND window = MakeOutputWindow(800, 600);
  g_OutputScroll.scrollX = 12;
  g_OutputScroll.scrollY = 34;
  WindowStateBlock block;
  Wimp_ReadWindowState(window, &block);
  EXPECT_EQ(block.x0, 1);
  EXPECT_EQ(block.y0, -600);
  EXPECT_EQ(block.x1, 801);
  EXPECT_EQ(block.y1, 0);
  EXPECT_EQ(block.scrollX, 12);
  EXPECT_EQ(block.scrollY, -34);
  EXPECT_EQ(block.flags & kWindowOpenFlag, kWindowOpenFlag);
  // Other windows: no offsets, no shift; hidden ones without the open flag.
  const HWND other = MakeWindow(0, 0, 300, 220, 20);
  Window_SetVisible(other, false);
  Wimp_ReadWindowState(other, &block);
  EXPECT_EQ(block.x0, 0);
  EXPECT_EQ(block.x1, 300);
  EXPECT_EQ(block.y0, -200);
  EXPECT_EQ(block.scrollY, 0);
  EXPECT_EQ(block.flags & kWindowOpenFlag, 0u);
  // A pseudo-id clears the open flag and writes nothing else.
  block.flags = 0xFFFFFFFF;
  block.x1 = 99;
  Wimp_ReadWindowState(kPseudoWaveWindow, &block);
  EXPECT_EQ(block.flags, 0xFFFFFFFF & ~kWindowOpenFlag);
  EXPECT_EQ(block.x1, 99);
  // The redraw loop gives one rectangle.
  std::uint8_t more = 9;
  block.window = window;
  Wimp_RedrawWindow(&block, &more);
  EXPECT_EQ(more, 1);
  Wimp_GetRectangle(&block, &more);
  EXPECT_EQ(more, 0);
}

TEST_F(Wimp, ForceRedraw) {
  std::vector<ViewRect> rects;
  const HWND window = MakeOutputWindow(800, 600);
  Window_Find(window)->controller.setViewNeedsDisplayInRect = [&rects](const ViewRect& r) {
    rects.push_back(r);
  };
  Wimp_ForceRedraw(window, 10, -300, 110, -100);
  std::thread([window] { Wimp_ForceRedraw(window, 0, 0, 5, 5); }).join();  // dropped
  host::MainLoop_PumpPending();
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0].x, 10);
  EXPECT_EQ(rects[0].y, 100);
  EXPECT_EQ(rects[0].width, 100);
  EXPECT_EQ(rects[0].height, 200);
  // The wave window is redrawn whole; hidden windows not at all.
  g_WaveWindow = MakeWindow(0, 0, 100, 100);
  Wimp_ForceRedraw(g_WaveWindow, 0, -10, 10, 0);
  Window_SetVisible(window, false);
  Wimp_ForceRedraw(window, 10, -300, 110, -100);
  host::MainLoop_PumpPending();
  EXPECT_EQ(rects.size(), 1u);
  const auto log = host::ui::Headless_Invalidations();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].window, g_WaveWindow);
  EXPECT_TRUE(log[0].area.whole);
}

TEST_F(Wimp, PointerAndCaret) {
  Mouse_StorePosition(40, 30);
  Mouse_SetPointerWindow(11);
  PointerBlock pointer;
  Wimp_ReadPointer(&pointer);
  EXPECT_EQ(pointer.x, 30);
  EXPECT_EQ(pointer.y, -40);
  EXPECT_EQ(pointer.window, 11);
  CaretBlock caret;
  caret.x = 5;
  Wimp_GetCaretPosition(&caret);
  EXPECT_EQ(caret.window, 0);
  EXPECT_EQ(caret.icon, -1);
  EXPECT_EQ(caret.x, 0);
}

}  // namespace
