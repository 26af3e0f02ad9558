// Key translation, click routing, drags and the program's own event.
#include "platform/input/input_events.h"

#include <string>
#include <vector>

#include "platform/input/keys.h"
#include "platform/messages/message_box.h"
#include "platform/platform_globals.h"
#include "window_fixture.h"

namespace {

using Input = WindowLayer;

// Packs a key press as the translators take it: key code from bit 8 up, character in the low byte.
// Return is 36 * 256 + 13 = 9229. The cast matters where char is signed, since a negative
// character would otherwise set all the bits above it and destroy the key code.
int Word(int key, char character) { return (key << 8) | static_cast<unsigned char>(character); }

struct Modifiers {
  bool shift = false;
  bool command = false;
};

// Sets exactly the given modifiers. Releasing everything first drops a key left down by an earlier
// case, Option included, which this struct does not cover.
void Hold(Modifiers m) {
  Key_ReleaseAll();
  Key_SetState(kKeyShift, m.shift);
  Key_SetState(kKeyCommand, m.command);
}

constexpr Modifiers kPlain{false, false};
constexpr Modifiers kShift{true, false};
constexpr Modifiers kCommand{false, true};
constexpr Modifiers kBoth{true, true};

TEST_F(Input, WimpCodesWithEachModifier) {
  // Each row gives the code without modifiers, with Shift, with Command and with both. Function
  // keys, Tab and most cursor keys add 16 for Shift and 32 for Command: F1 goes 385, 401, 417,
  // 433. Return, Space and Forward Delete add them the other way round: 13, 45, 29, 61. Digits add
  // 132, 80 or 212 to their character. Letters become capitals, and Command takes off 64, so A is
  // 1.
  struct Case {
    const char* what;
    int key;
    char character;
    int plain, shift, command, both;
  } const cases[] = {
      {"letter a", 0, 'a', 65, 65, 1, 1},
      {"letter z", 6, 'z', 90, 90, 26, 26},
      // Main-row digits are taken by key code, whatever character the platform reports.
      {"main-row 1", 18, '!', 49, 181, 129, 261},
      {"main-row 0", 29, '0', 48, 180, 128, 260},
      {"keypad 5", 87, '5', 53, 185, 133, 265},
      {"F1", 122, 0, 385, 401, 417, 433},
      {"F12", 111, 0, 460, 476, 492, 508},
      {"Tab", 48, '\t', 394, 410, 426, 442},
      {"Left", 123, 0, 396, 412, 428, 444},
      {"Up", 126, 0, 399, 415, 431, 447},
      {"Page Down", 121, 0, 414, 430, 446, 462},
      {"Home", 115, 0, 30, 30, 62, 62},
      {"End", 119, 0, 395, 411, 427, 443},
      {"Help", 114, 0, 461, 477, 493, 509},
      {"Return", 36, '\r', 13, 45, 29, 61},
      {"keypad Enter", 76, 3, 13, 45, 29, 61},
      {"Space", 49, ' ', 32, 64, 48, 80},
      {"Forward Delete", 117, 0, 127, 159, 143, 175},
      {"=", 24, '=', 141, 144, 140, 143},
      {"Delete", 51, 0, 8, 8, 8, 8},
      {"Escape", 53, 27, 27, 27, 27, 27},
      {"unlisted key passes its character", 43, ',', ',', ',', ',', ','},
  };
  for (const Case& c : cases) {
    // The same word serves all four states, because the modifiers are read from the key state set
    // by Hold and are not part of the word.
    const int word = Word(c.key, c.character);
    Hold(kPlain);
    EXPECT_EQ(Key_ToWimpCode(word), c.plain) << c.what;
    Hold(kShift);
    EXPECT_EQ(Key_ToWimpCode(word), c.shift) << c.what << " with Shift";
    Hold(kCommand);
    EXPECT_EQ(Key_ToWimpCode(word), c.command) << c.what << " with Command";
    Hold(kBoth);
    EXPECT_EQ(Key_ToWimpCode(word), c.both) << c.what << " with both";
  }
}

TEST_F(Input, KeypadCodes) {
  // Some keys keep their own key code (Return 36, keypad 9 as 92) and others are mapped to a
  // different number. Main-row digits go by key, so key 29 gives '0' even when the character is
  // ')', and letters are raised to capitals.
  struct Case {
    int key;
    char character;
    int code;
  } const cases[] = {
      {18, '1', '1'}, {29, ')', '0'}, {24, '=', 69},    {69, '+', 69},  {36, '\r', 36}, {49, ' ', 32},
      {53, 27, 27},   {65, '.', 65},  {76, 3, 76},      {82, '0', 82},  {92, '9', 92},  {122, 0, 112},
      {97, 0, 117},   {98, 0, 98},    {111, 0, 111},    {116, 0, 116},  {121, 0, 121},  {117, 0, 5000},
      {51, 0, 5010},  {125, 0, 5013}, {115, 0, 5016},   {114, 0, 5017}, {119, 0, 5017}, {123, 0, 5018},
      {124, 0, 5026}, {126, 0, 5028}, {48, '\t', 5029}, {0, 'a', 'A'},  {11, 'b', 'B'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Key_ToKeypadCode(Word(c.key, c.character)), c.code) << c.key;
  }
}

// Records which window's handler took a click.
struct ClickLog {
  std::vector<std::string> calls;
  // Set by the hover hook and read back by the query hook. Clearing calls does not reset it, so
  // once set it stays for the life of the log.
  bool hovered = false;
};

// The log the installed hooks write (an entry is a plain function).
ClickLog* g_clickLog = nullptr;

void Record(const char* name) { g_clickLog->calls.emplace_back(name); }

// Points the hooks at the caller's log, which must outlive every click sent afterwards, as only
// its address is kept. The score, wave and pages handlers return true, and the dispatcher is
// expected to pass that on as its answer.
void InstallClickHooks(ClickLog* log) {
  g_clickLog = log;
  g_Hooks.scoreMouseDown = [](const WimpMouseClickBlock&) {
    Record("score");
    return true;
  };
  g_Hooks.waveviewMouseDown = [](const WimpMouseClickBlock& b) {
    // Tells the two kinds of drag from an ordinary click by the block's buttons, which is how the
    // drag tests see what a press turned into.
    Record(b.buttons == kClickAdjustDrag   ? "wave adjust drag"
           : b.buttons == kClickSelectDrag ? "wave drag"
                                           : "wave");
    return true;
  };
  g_Hooks.viewPagesMouseDown = [](const WimpMouseClickBlock&) {
    Record("pages");
    return true;
  };
  g_Hooks.scannedWindowClick = [](const WimpMouseClickBlock&) { Record("scanned"); };
  // Updating the hover is what makes scoreItemHovered answer true. A page-image click that asked
  // first and updated afterwards would find nothing hovered.
  g_Hooks.updateScoreHover = [] {
    Record("hover");
    g_clickLog->hovered = true;
  };
  g_Hooks.scoreItemHovered = [] { return g_clickLog->hovered; };
  g_Hooks.pageImageDoubleClick = [] { Record("page image double"); };
  g_Hooks.requestPreferencesDialog = [](int code) { Record(code == 10 ? "preferences 10" : "preferences"); };
  g_Hooks.meterClicksOpenPreferences = [] { return true; };
  g_Hooks.resizeMeterToStoredSize = [] { Record("meter resize"); };
}

TEST_F(Input, ClicksGoToTheWindowTheyHit) {
  ClickLog log;
  InstallClickHooks(&log);
  g_OutputWindow = MakeWindow(0, 0, 10, 30);
  g_WaveWindow = MakeWindow(0, 0, 10, 30);
  g_ViewPagesWindow = MakeWindow(0, 0, 10, 30);
  g_PageImageWindow = MakeWindow(0, 0, 10, 30);
  g_MeterWindow = MakeWindow(0, 0, 10, 30);
  // The answer and the calls are checked apart because they are independent: a meter click runs
  // its action and still answers false, while a drag on the meter or an unknown window runs
  // nothing and answers false too.
  struct Case {
    HWND window;
    int buttons;
    bool command;
    bool answer;
    std::vector<std::string> calls;
  } const cases[] = {
      {g_OutputWindow, kClickSelectSingle, false, true, {"score"}},
      {g_WaveWindow, kClickSelectSingle, false, true, {"wave"}},
      {g_ViewPagesWindow, kClickSelectSingle, false, true, {"pages"}},
      {g_PageImageWindow, kClickSelectSingle, false, true, {"hover"}},
      {g_PageImageWindow, kClickSelectDouble, false, true, {"page image double"}},
      {g_MeterWindow, kClickAdjustSingle, true, false, {"meter resize"}},
      {g_MeterWindow, kClickAdjustSingle, false, false, {"preferences 10"}},
      {g_MeterWindow, kClickSelectDrag, false, false, {}},
      // A pseudo-id in the block reaches nobody, even while the slot holds it.
      {kPseudoScannedWindow, kClickSelectSingle, false, false, {}},
      {HWND{99}, kClickSelectSingle, false, false, {}},
  };
  for (const Case& c : cases) {
    log.calls.clear();
    // Command decides what an adjust click on the meter does: with it the meter is resized,
    // without it the preferences open with code 10.
    Hold(c.command ? kCommand : kPlain);
    WimpMouseClickBlock block;
    block.window = c.window;
    block.buttons = c.buttons;
    EXPECT_EQ(Event_DispatchMouseClick(block), c.answer) << c.window << " " << c.buttons;
    EXPECT_EQ(log.calls, c.calls) << c.window << " " << c.buttons;
  }
  // The hovered page-image click redraws the page-image and score windows.
  host::MainLoop_PumpPending();
  EXPECT_EQ(host::ui::Headless_Invalidations().size(), 2u);
}

TEST_F(Input, DragThresholds) {
  ClickLog log;
  InstallClickHooks(&log);
  g_WaveWindow = MakeWindow(0, 0, 10, 30);
  // A drag starts once the pointer is 4 units away on either axis or 20 cs have passed since the
  // press. So 3 units at 19 cs is still a press, while no movement at all at 20 cs is a drag.
  struct Case {
    const char* what;
    int dx, dy;
    int afterCs;
    bool option;
    bool starts;
    const char* dispatched;
  } const cases[] = {
      {"2 units within 10 cs", 2, 2, 10, false, false, nullptr},
      {"3 units within 19 cs", 3, -3, 19, false, false, nullptr},
      {"4 units at once", 4, 0, 0, false, true, "wave drag"},
      {"4 units down", 0, -4, 0, false, true, "wave drag"},
      {"1 unit after 25 cs", 1, 0, 25, false, true, "wave drag"},
      {"still, after 20 cs", 0, 0, 20, false, true, "wave drag"},
      {"with Option: adjust drag", 5, 0, 0, true, true, "wave adjust drag"},
  };
  for (const Case& c : cases) {
    log.calls.clear();
    Key_ReleaseAll();
    Key_SetState(kKeyOption, c.option);
    // The press fixes both the start point and the start time, so it has to come before the clock
    // is moved on.
    Mouse_NoteButtonDown(g_WaveWindow, 100, 50, kPressKindView);
    // One centisecond is 10,000 microseconds, so 20 cs advances the clock by 200,000.
    host::Clock_Advance(c.afterCs * 10'000);
    EXPECT_EQ(Mouse_HandleDragged(g_WaveWindow, 100 + c.dx, 50 + c.dy, 0), c.starts) << c.what;
    EXPECT_EQ(Mouse_Dragging(), c.starts) << c.what;
    if (c.dispatched != nullptr) {
      EXPECT_EQ(log.calls, std::vector<std::string>{c.dispatched}) << c.what;
    } else {
      EXPECT_TRUE(log.calls.empty()) << c.what;
    }
    // Ends the drag this case may have started, so that the next press begins from nothing.
    Mouse_ResetDragState();
  }
}

// Counters at file level, so that the callbacks can reach them without capturing. They keep their
// values between tests and are set to 0 before use.
int g_updates = 0;
int g_ends = 0;

TEST_F(Input, DragCallbacksRunUntilRelease) {
  g_updates = g_ends = 0;
  ClickLog log;
  InstallClickHooks(&log);
  g_WaveWindow = MakeWindow(0, 0, 10, 30);
  const HWND other = MakeWindow(0, 0, 10, 30);
  Mouse_NoteButtonDown(g_WaveWindow, 0, 0, kPressKindView);
  // The callbacks are set after the press and before the first move, so they belong to the drag
  // that this press becomes.
  Drag_SetCallbacks([] { ++g_updates; }, [] { return ++g_ends; });
  // Only the move that starts the drag returns true. It does not run the update callback, so the
  // three moves here give two updates.
  EXPECT_TRUE(Mouse_HandleDragged(g_WaveWindow, 10, 10, 0));
  EXPECT_FALSE(Mouse_HandleDragged(g_WaveWindow, 20, 10, 0));
  EXPECT_FALSE(Mouse_HandleDragged(g_WaveWindow, 30, 10, 0));
  EXPECT_EQ(g_updates, 2);
  Mouse_HandleButtonUp(g_WaveWindow);
  EXPECT_EQ(g_ends, 1);
  EXPECT_FALSE(Mouse_Dragging());
  // The callbacks are forgotten: a later drag without new ones calls nothing.
  Mouse_NoteButtonDown(g_WaveWindow, 0, 0, kPressKindView);
  EXPECT_TRUE(Mouse_HandleDragged(g_WaveWindow, 10, 10, 0));
  Mouse_HandleDragged(g_WaveWindow, 20, 10, 0);
  // Still 2, although this second drag also had a move after its start.
  EXPECT_EQ(g_updates, 2);
  // A move in another window ends the pending press.
  Mouse_NoteButtonDown(g_WaveWindow, 0, 0, kPressKindView);
  // The distance is far beyond the threshold, so it is the other window alone that keeps a drag
  // from starting.
  EXPECT_FALSE(Mouse_HandleDragged(other, 50, 50, 0));
  EXPECT_FALSE(Mouse_DragPending());
}

TEST_F(Input, AnErrorBoxEndsADrag) {
  g_WaveWindow = MakeWindow(0, 0, 10, 30);
  Mouse_NoteButtonDown(g_WaveWindow, 0, 0, kPressKindView);
  EXPECT_TRUE(Mouse_HandleDragged(g_WaveWindow, 10, 10, 0));
  // The box ends the drag with no button-up call: both the running drag and the press behind it
  // are gone when ReportError returns.
  ReportError(0, u"TLAddTrack() - Too many tracks", 0);
  EXPECT_FALSE(Mouse_Dragging());
  EXPECT_FALSE(Mouse_DragPending());
}

TEST_F(Input, OwnEventKinds) {
  // Static so that the hook's lambda can count without capturing, and set to 0 separately because
  // a static is initialised only once.
  static int opened;
  opened = 0;
  g_Hooks.openPendingRip = [] { ++opened; };
  EXPECT_EQ(Event_HandleAppEvent(AppEvent{kAppEventClass, 101}), kNoErr);
  // A kind the program does not know is reported as not handled and leaves the count alone.
  EXPECT_EQ(Event_HandleAppEvent(AppEvent{kAppEventClass, 5}), kEventNotHandledErr);
  EXPECT_EQ(opened, 1);
  Event_PostAppEvent(101);
  // Posting only queues the event. Unlike the direct call above, the hook runs when the main loop
  // is pumped.
  EXPECT_EQ(opened, 1);
  host::MainLoop_PumpPending();
  EXPECT_EQ(opened, 2);
}

TEST_F(Input, DialogHandles) {
  EXPECT_FALSE(Dlg_IsDialogHandle(0));
  EXPECT_FALSE(Dlg_IsDialogHandle(5));
  EXPECT_FALSE(Dlg_IsDialogHandle(11));
  // A handle counts as a dialog's because a slot of g_EmulatedDialogs holds it: 40 is found by the
  // value stored, not by its slot number 3.
  g_EmulatedDialogs[3] = 40;
  EXPECT_TRUE(Dlg_IsDialogHandle(40));
}

}  // namespace
