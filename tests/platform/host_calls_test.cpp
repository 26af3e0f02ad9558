// The platform's table of calls for the host layer: every entry filled, windows seen as their
// records, drawing with the given context current, and clicks reaching the window as its click
// block.
#include <string>
#include <vector>

#include "host/host_globals.h"
#include "host/platform_calls.h"
#include "host/recording_draw.h"
#include "platform/drawing/drawing.h"
#include "platform/input/input_events.h"
#include "platform/platform_globals.h"
#include "window_fixture.h"

namespace {

using HostCalls = WindowLayer;

TEST_F(HostCalls, EveryEntryIsFilled) {
  const host::PlatformCalls& calls = host::g_PlatformCalls;
  const struct {
    const char* name;
    bool filled;
  } entries[] = {
      {"utf16ToUtf8", calls.utf16ToUtf8 != nullptr},
      {"utf8ToUtf16", calls.utf8ToUtf16 != nullptr},
      {"isMainTask", calls.isMainTask != nullptr},
      {"findWindow", calls.findWindow != nullptr},
      {"drawWindow", calls.drawWindow != nullptr},
      {"noteWindowFrame", calls.noteWindowFrame != nullptr},
      {"closeWindow", calls.closeWindow != nullptr},
      {"scrollToFraction", calls.scrollToFraction != nullptr},
      {"keyWindow", calls.keyWindow != nullptr},
      {"windowOrderIndex", calls.windowOrderIndex != nullptr},
      {"setKeyState", calls.setKeyState != nullptr},
      {"releaseAllKeys", calls.releaseAllKeys != nullptr},
      {"storePointerPosition", calls.storePointerPosition != nullptr},
      {"setPointerWindow", calls.setPointerWindow != nullptr},
      {"viewButtonDown", calls.viewButtonDown != nullptr},
      {"dispatchClick", calls.dispatchClick != nullptr},
      {"pointerDragged", calls.pointerDragged != nullptr},
      {"buttonUp", calls.buttonUp != nullptr},
      {"pointerMoved", calls.pointerMoved != nullptr},
      {"frameScrollerAction", calls.frameScrollerAction != nullptr},
      {"scrollWheel", calls.scrollWheel != nullptr},
      {"keyDown", calls.keyDown != nullptr},
      {"resourcesFolder", calls.resourcesFolder != nullptr},
      {"pointerImage", calls.pointerImage != nullptr},
      {"openDroppedFiles", calls.openDroppedFiles != nullptr},
      {"windowDeminiaturized", calls.windowDeminiaturized != nullptr},
      {"applicationActiveChanged", calls.applicationActiveChanged != nullptr},
      {"toolTipAt", calls.toolTipAt != nullptr},
  };
  // The table holds nothing but pointers, so its size gives their number: 28 rows times 8 bytes is
  // 224 on a 64-bit build. A pointer added to the table without a row makes the sizes differ and
  // stops the build.
  static_assert(sizeof(entries) / sizeof(entries[0]) * sizeof(void*) == sizeof(host::PlatformCalls),
                "a new entry of the table needs its row here");
  for (const auto& entry : entries) EXPECT_TRUE(entry.filled) << entry.name;
}

TEST_F(HostCalls, WindowsAreSeenAsTheirRecords) {
  const HWND window = MakeWindow(30, 40, 300, 200, 22);
  Window_SetTitle(window, u"Score");
  // Scrollers that differ in every figure, so that no figure can stand in for another.
  Window_Find(window)->horizontal = Scroller{0.25, 0.5};
  Window_Find(window)->vertical = Scroller{0.75, 0.125};
  host::WindowView view;
  ASSERT_TRUE(host::g_PlatformCalls.findWindow(window, &view));
  // The expected figures are read from the window's own record, so the test holds whatever
  // MakeWindow does with the frame it is given. Only the handle and title are compared with values
  // known here.
  const EngineWindow& record = *Window_Find(window);
  EXPECT_EQ(view.handle, window);
  EXPECT_EQ(view.title, u"Score");
  EXPECT_EQ(view.nib, record.nib);
  EXPECT_EQ((std::vector<int>{view.left, view.top, view.width, view.height, view.titleBar}),
            (std::vector<int>{record.left, record.top, record.width, record.height, record.titleBar}));
  EXPECT_TRUE(view.visible);
  EXPECT_EQ(
      (std::vector<double>{view.horizontalValue, view.horizontalKnob, view.verticalValue, view.verticalKnob}),
      (std::vector<double>{record.horizontal.value, record.horizontal.knob, record.vertical.value,
                           record.vertical.knob}));
  // A handle that no window has is answered with false, so a caller must test the result before it
  // reads the view.
  EXPECT_FALSE(host::g_PlatformCalls.findWindow(window + 1000, &view));
}

TEST_F(HostCalls, AChildWindowsViewTakesThePointerWheelAndKeysOverItsFrame) {
  const HWND parent = MakeWindow(100, 50, 800, 600, 22);
  std::vector<std::string> seen;
  WindowSpec spec;
  spec.parent = parent;
  // The child's frame is in the same coordinates as the parent's. The parent's content starts at
  // (100, 72), below its title bar of 22, so a child at (300, 112) covers x 200 to 499 and y 40 to
  // 239 of that content.
  spec.left = 100 + 200;  // at (200, 40) of the parent's content
  spec.top = 50 + 22 + 40;
  spec.width = 300;
  spec.height = 200;
  spec.titleBar = 0;
  // The four digits after the position are the flags right, twice, option and control, in that
  // order.
  spec.controller.viewMouseDown = [&](int x, int y, bool right, bool twice, bool option, bool control) {
    seen.push_back("down " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(right) +
                   std::to_string(twice) + std::to_string(option) + std::to_string(control));
  };
  spec.controller.viewMouseUp = [&](bool option) { seen.push_back("up " + std::to_string(option)); };
  spec.controller.viewMouseMoved = [&](int x, int y) {
    seen.push_back("moved " + std::to_string(x) + "," + std::to_string(y));
  };
  spec.controller.viewScrollWheel = [&](double, double dy, bool) {
    seen.push_back("wheel " + std::to_string(dy));
  };
  spec.controller.viewKeyDown = [&](int code, char16_t) { seen.push_back("key " + std::to_string(code)); };
  const HWND child = Window_Create(spec);
  const host::PlatformCalls& calls = host::g_PlatformCalls;
  // The point is inside the child's frame, so only its being hidden keeps the click from it.
  calls.dispatchClick(parent, 250, 90, host::ViewClick::AdjustSingle);  // hidden: the parent's own
  EXPECT_TRUE(seen.empty());
  Window_SetVisible(child, true);
  // The child gets the point relative to its own corner: 250 - 200 and 90 - 40 give 50,50. A
  // double select sets only the second flag, hence 0100.
  calls.dispatchClick(parent, 250, 90, host::ViewClick::SelectDouble);
  // The release carries no position and names the parent, yet the child that took the press must
  // hear of it.
  calls.buttonUp(parent);
  // The last point inside the frame: 499 - 200 = 299 and 239 - 40 = 199. The right edge itself,
  // 500, is already outside, and the answer tells the caller whether a child took the move.
  EXPECT_TRUE(calls.pointerMoved(parent, 499, 239));
  EXPECT_FALSE(calls.pointerMoved(parent, 500, 100));  // right of its frame
  calls.scrollWheel(parent, 210, 50, 0, -2);
  calls.scrollWheel(parent, 10, 10, 0, -2);  // beside it
  // A key has no position either. It is sent to the parent and still arrives at the child, even
  // though the wheel call just before it was beside the frame.
  calls.keyDown(parent, 36, u'\r');
  // The whole log is compared in order, so the hidden click, the move at 500 and the wheel at (10,
  // 10) are also shown to have added nothing. The wheel's six decimals come from std::to_string on
  // a double.
  EXPECT_EQ(seen, (std::vector<std::string>{"down 50,50 0100", "up 0", "moved 299,199", "wheel -2.000000",
                                            "key 36"}));
}

TEST_F(HostCalls, DrawingMakesTheContextCurrentForTheCall) {
  host::draw::RecordingContext previous;
  host::draw::RecordingContext given;
  // A context is already current before the call, so the test can tell putting it back from merely
  // clearing it.
  Gdi_SetCurrentContext(&previous);
  WindowSpec spec;
  std::vector<std::string> seen;
  // The check runs inside the draw function, because the given context is current only while the
  // window draws.
  spec.draw = [&seen, &given](int width, int height) {
    seen.push_back(std::to_string(width) + "x" + std::to_string(height) +
                   (Gdi_GetCurrentContext() == &given ? " given" : " other"));
  };
  const HWND drawn = Window_Create(spec);
  const HWND blank = MakeWindow(0, 0, 10, 10);

  EXPECT_TRUE(host::g_PlatformCalls.drawWindow(drawn, &given, 120, 80));
  // A window of the fixture and an unknown handle both answer false, which tells the caller that
  // nothing was drawn.
  EXPECT_FALSE(host::g_PlatformCalls.drawWindow(blank, &given, 10, 10));
  EXPECT_FALSE(host::g_PlatformCalls.drawWindow(blank + 1000, &given, 10, 10));
  EXPECT_EQ(seen, std::vector<std::string>{"120x80 given"});
  EXPECT_EQ(Gdi_GetCurrentContext(), &previous);
  // The current context is a pointer to a local of this test, so it is cleared before that local
  // goes away. Left set, it would dangle into the next test.
  Gdi_SetCurrentContext(nullptr);
}

TEST_F(HostCalls, ClicksReachTheWindowAsItsClickBlock) {
  // The hook is a plain function pointer, so its lambda cannot capture. A static is reachable
  // without capture, but it outlives the test and must be emptied at the start.
  static std::vector<WimpMouseClickBlock> blocks;
  blocks.clear();
  g_Hooks.waveviewMouseDown = [](const WimpMouseClickBlock& block) {
    blocks.push_back(block);
    return true;
  };
  g_WaveWindow = MakeWindow(0, 0, 200, 100);
  const struct {
    host::ViewClick click;
    int buttons;
  } cases[] = {
      {host::ViewClick::SelectSingle, kClickSelectSingle},
      {host::ViewClick::AdjustSingle, kClickAdjustSingle},
      {host::ViewClick::SelectDouble, kClickSelectDouble},
  };
  for (const auto& c : cases) {
    // Emptied for each case, so the size of 1 below proves that one click calls the hook exactly
    // once.
    blocks.clear();
    host::g_PlatformCalls.dispatchClick(g_WaveWindow, 12, 34, c.click);
    ASSERT_EQ(blocks.size(), 1u) << c.buttons;
    EXPECT_EQ(blocks[0].window, g_WaveWindow);
    EXPECT_EQ(blocks[0].buttons, c.buttons);
    // View coordinates are y downwards; the click block's are the engine's, y upwards.
    EXPECT_EQ(blocks[0].x, 12);
    // The window's corner is at 0,0, so only the sign changes: 34 down in the view becomes -34.
    EXPECT_EQ(blocks[0].y, -34);
  }
}

}  // namespace
