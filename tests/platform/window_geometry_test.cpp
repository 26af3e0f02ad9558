// Window handles, rectangles, positions, hiding, twins and activation.
#include <thread>
#include <utility>
#include <vector>

#include "host/host_globals.h"
#include "host/platform_calls.h"
#include "host/recording_draw.h"
#include "platform/messages/message_box.h"
#include "platform/platform_globals.h"
#include "window_fixture.h"

namespace {

using Geometry = WindowLayer;

// Calls on handles without a real window must be harmless, because the document window globals
// hold pseudo-ids until their windows exist.
TEST_F(Geometry, HandlesStartAtElevenAndPseudoIdsAreNoOps) {
  const HWND first = MakeWindow(0, 0, 100, 100);
  EXPECT_EQ(first, 11);
  EXPECT_EQ(MakeWindow(0, 0, 100, 100), 12);
  // Every call on a pseudo-id or 0 leaves its output untouched and posts nothing.
  Rect untouched{7, 7, 7, 7};
  // The 9 is neither a named pseudo-id nor a real handle, as those start at 11, and it must be
  // ignored in the same way.
  for (HWND pseudo : {kPseudoOutputWindow, kPseudoWaveWindow, HWND{9}}) {
    GetWindowRect(pseudo, &untouched, 0);
    GetWindowContentRect(pseudo, &untouched, 0);
    EXPECT_FALSE(Window_IsVisible(pseudo));
    Window_Invalidate(pseudo);
    Window_SetPosition(pseudo, 0, 1, 1, 1, 1, 0);
  }
  // The rectangle was filled with 7s, so a write by either rectangle call would show here.
  EXPECT_EQ(untouched.top, 7);
  EXPECT_EQ(untouched.right, 7);
  // The pump returns 0 when nothing was queued, which shows that the invalidations were dropped at
  // the call and not later.
  EXPECT_EQ(host::MainLoop_PumpPending(), 0);
  EXPECT_TRUE(host::ui::Headless_Invalidations().empty());
}

TEST_F(Geometry, WindowAndContentRectangles) {
  // Frame at (100, 200), 800 by 620, content 600 high: the top is the content's top.
  const HWND window = MakeWindow(100, 200, 800, 620, 20);
  Rect r{};
  // The title bar is left out: the top is 200 + 20 = 220, the bottom 220 + 600 = 820 and the right
  // edge 100 + 800 = 900.
  GetWindowRect(window, &r, 0);
  EXPECT_EQ(r.top, 220);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.bottom, 820);
  EXPECT_EQ(r.right, 900);
  // The content rectangle is relative to the content's own corner, so the frame's position does
  // not appear in it.
  GetWindowContentRect(window, &r, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.bottom, 600);
  EXPECT_EQ(r.right, 800);
  IntRect wide{};
  Window_GetContentRect(window, &wide);
  EXPECT_EQ(wide.bottom, 600);

  // Window 0: the visible area of the main screen, also with a pseudo-id as the for-window.
  for (HWND forWindow : {HWND{0}, kPseudoScannedWindow}) {
    GetWindowRect(0, &r, forWindow);
    EXPECT_EQ(r.top, 22);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.bottom, 878);
    EXPECT_EQ(r.right, 1440);
  }
  // Without a screen, zeros.
  ScreenInfo none;
  none.present = false;
  Window_SetScreen(none);
  // The rectangle still holds 878 and 1440 from the loop above, so the zeros must be written by
  // this call.
  GetWindowRect(0, &r, 0);
  EXPECT_EQ(r.bottom, 0);
  EXPECT_EQ(r.right, 0);
}

TEST_F(Geometry, RealWindowWithRealForWindowIsAnAssertion) {
  const HWND a = MakeWindow(0, 0, 10, 30);
  const HWND b = MakeWindow(0, 0, 10, 30);
  Rect r{1, 1, 1, 1};
  // Two real windows contradict each other: the call records an assertion, returns normally and
  // leaves the rectangle at its 1s.
  GetWindowRect(a, &r, b);
  EXPECT_EQ(r.top, 1);
  EXPECT_EQ(Window_AssertionCount(), 1);
  EXPECT_EQ(Window_LastAssertion(),
            "void GetWindowRect(HWND, Rect *, HWND): At most one of hwnd & forWindow should be non-NULL");
}

// In these rows a set bit of the flags switches one part off: 1 keeps the position, 2 the size, 4
// the order, 8 the key window. So 11 = 8 + 2 + 1 leaves just the order, which the kind then
// chooses, and 6 = 4 + 2 still brings the window to the front because it becomes key.
TEST_F(Geometry, SetPositionFlags) {
  struct Case {
    const char* what;
    int kind, flags;
    int left, top, width, height;  // expected frame
    bool front, key;
  } const cases[] = {
      {"0: everything", 1, 0, 10, 50, 300, 200, true, true},
      {"12: move and size", 0, 12, 10, 50, 300, 200, false, false},
      {"14: move only", 3, 14, 10, 50, 500, 400, false, false},
      // The frame's bottom edge (100 + 400) stays where it is.
      {"13: size only", 0, 13, 40, 300, 300, 200, false, false},
      {"6: move and make key", 0, 6, 10, 50, 500, 400, true, true},
      {"11, kind 1: bring in front only", 1, 11, 40, 100, 500, 400, true, false},
      {"11, kind 5: send behind only", 5, 11, 40, 100, 500, 400, false, false},
  };
  for (const Case& c : cases) {
    Platform_ResetGlobals();
    const HWND other = MakeWindow(0, 0, 50, 50);
    const HWND window = MakeWindow(40, 100, 500, 400);
    // The window starts at the back and without key status, so a true in the last two columns can
    // come only from the call under test.
    Window_OrderToBack(window);
    Window_MakeKey(other);
    Window_SetPosition(window, c.kind, 10, 50, 300, 200, c.flags);
    const EngineWindow* w = Window_Find(window);
    EXPECT_EQ(w->left, c.left) << c.what;
    // For size only, the bottom edge at 500 and the new height of 200 give the expected top of
    // 300.
    EXPECT_EQ(w->top, c.top) << c.what;
    EXPECT_EQ(w->width, c.width) << c.what;
    EXPECT_EQ(w->height, c.height) << c.what;
    EXPECT_EQ(Window_OrderIndex(window) == 0, c.front) << c.what;
    EXPECT_EQ(Window_KeyWindow() == window, c.key) << c.what;
  }
  // Kind 5 with flags 11 sends the window behind all others.
  Platform_ResetGlobals();
  const HWND a = MakeWindow(0, 0, 50, 50);
  const HWND b = MakeWindow(0, 0, 50, 50);
  // The window has to be in front first: in the table it starts at the back, where sending it
  // behind changes nothing visible.
  Window_OrderToFront(a);
  Window_SetPosition(a, 5, 0, 0, 0, 0, 11);
  EXPECT_EQ(Window_OrderIndex(a), 1);
  EXPECT_EQ(Window_OrderIndex(b), 0);
}

TEST_F(Geometry, InvalidateIsPostedAndReachesTheController) {
  int marked = 0;
  WindowSpec spec;
  // A window with this hook gets its redraw request through it; one without lands in the headless
  // log, which is why the log below has a single entry.
  spec.controller.setViewNeedsDisplay = [&marked] { ++marked; };
  const HWND withController = Window_Create(spec);
  const HWND plain = Window_Create(WindowSpec{});
  Window_Invalidate(withController);
  Window_Invalidate(plain);
  EXPECT_EQ(marked, 0);  // nothing before the main queue runs
  host::MainLoop_PumpPending();
  EXPECT_EQ(marked, 1);
  const auto log = host::ui::Headless_Invalidations();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].window, plain);
  EXPECT_TRUE(log[0].area.whole);
  // A window closed before its request runs is not touched.
  Window_Invalidate(plain);
  Window_Close(plain);
  host::MainLoop_PumpPending();
  // The log is not emptied in between, so the one entry is still that of the earlier request.
  EXPECT_EQ(host::ui::Headless_Invalidations().size(), 1u);
}

// The output and wave windows are twins: showing one hides the other. Closing the wave window runs
// its windowWillClose hook, which activates the output window; that shows it, makes it key, calls
// its windowDidBecomeKey and installs its menu, 5 in place of 7.
TEST_F(Geometry, TwinsExcludeEachOtherAndClosingActivatesTheOther) {
  g_OutputWindow = MakeWindow(0, 0, 400, 300);
  WindowSpec waveSpec;
  int waveMenu = 0;
  waveSpec.controller.mainMenu = 7;
  g_WaveWindow = Window_Create(waveSpec);
  int outputBecameKey = 0;
  Window_Find(g_OutputWindow)->controller.windowDidBecomeKey = [&outputBecameKey] { ++outputBecameKey; };
  Window_Find(g_OutputWindow)->controller.mainMenu = 5;
  Window_Find(g_WaveWindow)->controller.windowWillClose = [&waveMenu] {
    // This must come before the global goes back to its pseudo-id, since the call needs the real
    // handle of the closing window.
    Window_ActivateNext(g_WaveWindow);
    g_WaveWindow = kPseudoWaveWindow;
    // Marks that the hook ran; despite its name the variable holds no menu.
    waveMenu = 1;
  };

  Window_BringToFront(g_WaveWindow);
  EXPECT_FALSE(Window_IsVisible(g_OutputWindow));
  EXPECT_TRUE(Window_IsVisible(g_WaveWindow));
  EXPECT_EQ(Window_InstalledMenu(), 7);
  // The marker is back at 0 once the twin has been hidden.
  EXPECT_EQ(g_WindowBeingHidden, 0);

  Window_CloseOrHide(g_WaveWindow);
  EXPECT_EQ(waveMenu, 1);
  EXPECT_EQ(g_WaveWindow, kPseudoWaveWindow);
  EXPECT_TRUE(Window_IsVisible(g_OutputWindow));
  EXPECT_EQ(Window_KeyWindow(), g_OutputWindow);
  // Exactly one notice: the hook was attached after the output window was first shown, and
  // activation must not report twice.
  EXPECT_EQ(outputBecameKey, 1);
  EXPECT_EQ(Window_InstalledMenu(), 5);

  // A window that is not a document window is hidden, not closed.
  const HWND tool = MakeWindow(0, 0, 10, 30);
  Window_CloseOrHide(tool);
  EXPECT_NE(Window_Find(tool), nullptr);
  EXPECT_FALSE(Window_IsVisible(tool));
}

TEST_F(Geometry, HideFromAnotherThreadIsPosted) {
  const HWND window = MakeWindow(0, 0, 10, 30);
  // The join ensures that the request has been made before the check, so a window still visible
  // means the hiding waits for the main queue.
  std::thread([window] { Window_Hide(window); }).join();
  EXPECT_TRUE(Window_IsVisible(window));
  host::MainLoop_PumpPending();
  EXPECT_FALSE(Window_IsVisible(window));
  // Titles change only on the main task.
  std::thread([window] { Window_SetTitle(window, u"elsewhere"); }).join();
  EXPECT_TRUE(Window_Find(window)->title.empty());
  Window_SetTitle(window, u"Score");
  EXPECT_EQ(Window_Find(window)->title, u"Score");
}

TEST_F(Geometry, TheWindowTableIsBounded) {
  // The fixture starts without windows, so exactly this many fit.
  for (int i = 0; i < kMaxEngineWindows; ++i) ASSERT_NE(Window_Create(WindowSpec{}), 0);
  // A full table gives handle 0 and one alert, so callers must check for 0.
  EXPECT_EQ(Window_Create(WindowSpec{}), 0);
  const auto alerts = host::ui::Headless_Alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].alert.message, u"Window_Create() - Too many windows");
  // A closed window frees its place; handles are never reused.
  Window_Close(kFirstRealWindow);
  // The loop handed out kFirstRealWindow up to kFirstRealWindow + kMaxEngineWindows - 1. The
  // refused creation used up no number, so the next handle follows directly, although the freed
  // place belonged to the first.
  EXPECT_EQ(Window_Create(WindowSpec{}), kFirstRealWindow + kMaxEngineWindows);
}

// A window's drawing context is the one of the pass drawing it, and only while that pass runs.
TEST_F(Geometry, AWindowsDrawingContextIsThatOfItsDrawingPass) {
  std::vector<std::pair<HWND, host::draw::Context*>> seen;  // (window asked, answer) in the pass
  WindowSpec spec;
  // Captured by reference because this window is created after the callback; its handle is read
  // only when a pass runs.
  HWND other = 0;
  spec.draw = [&seen, &other](int, int) {
    // Asks, in this order, for the wave window, an ordinary window, the keypad, no window, a
    // pseudo-id and an unknown handle. The checks below rely on these positions.
    for (const HWND window : {g_WaveWindow, other, g_KeypadWindow, HWND{0}, kPseudoOutputWindow, HWND{999}}) {
      seen.emplace_back(window, GetWindowCGContext(window));
    }
  };
  g_WaveWindow = Window_Create(spec);
  other = Window_Create(WindowSpec{});
  g_KeypadWindow = Window_Create(spec);
  host::draw::RecordingContext pass;

  // The draw callback runs inside this call, so the six answers are there when it returns.
  ASSERT_TRUE(host::g_PlatformCalls.drawWindow(g_WaveWindow, &pass, 100, 80));
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_EQ(seen[0].second, &pass);
  // While the wave window is drawn, the other five get no context, even those that exist.
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i].second, nullptr) << seen[i].first;
  EXPECT_EQ(GetWindowCGContext(g_WaveWindow), nullptr) << "the pass has ended";

  // The keypad palette's window gives none, even in its own pass.
  seen.clear();
  ASSERT_TRUE(host::g_PlatformCalls.drawWindow(g_KeypadWindow, &pass, 100, 80));
  // Index 2 is the keypad's own entry in the list of windows asked.
  EXPECT_EQ(seen[2].second, nullptr);
}

TEST_F(Geometry, IconNumbersAreZero) {
  // The number is not kept: after setting 42 the getter still answers 0.
  Icon_SetNumber(11, 2, 42);
  EXPECT_EQ(Icon_GetNumber(11, 2), 0);
}

}  // namespace
