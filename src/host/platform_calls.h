// What the host layer needs of the platform layer above it, as one table of functions that the
// platform fills (platform/host_calls.cpp): text conversion, the main task's identity, the window
// layer's records and notices, drawing a window's content, keys, pointer and clicks, the
// resources folder, pointer images and dropped files. The host includes no platform header: the
// UI backends and the main loop call through this table, in the host's own terms (the records
// below).
//
// Global record: `g_PlatformCalls` (platform_calls.cpp, empty; declared in host_globals.h),
// filled by the platform's static initialisation (host_calls.cpp: before main, in every program
// and test linking the platform; no static initialiser of the host calls through it). Read from
// the main task; the text entries and `isMainTask` from any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace host {

namespace draw {
class Context;
}

// A window of the window layer as the UI backends show it. Coordinates as the window layer keeps
// them: the frame's top-left corner on the screen, y downwards; the content is the frame less
// the title bar. A scroller's value and knob run from 0 to 1.
struct WindowView {
  std::intptr_t handle = 0;
  std::string nib;  // the interface file it was made from; may be empty
  std::u16string title;
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  int titleBar = 0;
  bool visible = false;
  // The window whose content shows this one (0: a window of its own); the backend makes no
  // widgets for it and redraws the parent when it changes.
  std::intptr_t parent = 0;
  // A floating tool panel: a utility window that takes no focus, without zoom and minimise.
  bool toolPanel = false;
  double horizontalValue = 0;
  double horizontalKnob = 1;
  double verticalValue = 0;
  double verticalKnob = 1;
};

// The part of a scroller a person worked: a page step above or below the knob, the knob dragged, a
// click in the slot that moved the knob there, an arrow's line step.
enum class ScrollerPart { None, DecrementPage, IncrementPage, Knob, KnobSlot, DecrementLine, IncrementLine };

// A click on a window's content, as the window layer dispatches it.
enum class ViewClick { SelectSingle, AdjustSingle, SelectDouble };

// A pointer shape's image: a named system cursor, or a PNG file with its hot spot.
struct PointerImage {
  std::string systemName;  // empty: use the image
  std::string pngPath;
  int hotX = 0;
  int hotY = 0;
};

struct PlatformCalls {
  // ---- Text (any thread) ----
  std::string (*utf16ToUtf8)(std::u16string_view text);
  std::u16string (*utf8ToUtf16)(std::string_view text);

  // ---- Tasks (any thread) ----
  // Whether the caller is the main task.
  bool (*isMainTask)();

  // ---- The window layer ----
  // The window's record; false when there is no such window.
  bool (*findWindow)(std::intptr_t handle, WindowView* view);
  // Draws the window's content (content size, pixels) into `context`, made the drawing layer's
  // current context for the call; false when the window does not exist or draws nothing.
  bool (*drawWindow)(std::intptr_t handle, draw::Context* context, int width, int height);
  // The frame the window manager gave the window (screen, y downwards).
  void (*noteWindowFrame)(std::intptr_t handle, int left, int top, int width, int height);
  // The user asked to close the window.
  void (*closeWindow)(std::intptr_t handle);
  // The user moved a scroll bar to `fraction` (0..1) of its range.
  void (*scrollToFraction)(std::intptr_t handle, bool vertical, double fraction);
  // The key window (0: none) and a window's place in the window order (0: in front).
  std::intptr_t (*keyWindow)();
  int (*windowOrderIndex)(std::intptr_t handle);

  // ---- Keys, pointer and clicks (content coordinates, y downwards) ----
  void (*setKeyState)(int keyCode, bool down);
  void (*releaseAllKeys)();
  void (*storePointerPosition)(std::int16_t y, std::int16_t x);
  void (*setPointerWindow)(std::intptr_t handle);
  void (*viewButtonDown)(std::intptr_t handle, std::int32_t x, std::int32_t y);
  void (*dispatchClick)(std::intptr_t handle, std::int32_t x, std::int32_t y, ViewClick click);
  void (*pointerDragged)(std::intptr_t handle, std::int32_t x, std::int32_t y);
  void (*buttonUp)(std::intptr_t handle);
  // The pointer moved to (x, y) of the window's content: true when a child window's view took it
  // (the window's own handling is then skipped).
  bool (*pointerMoved)(std::intptr_t handle, std::int32_t x, std::int32_t y);
  // A scroller that a framed window lays out among its areas (`ui::FrameArea`, named after its
  // outlet) was worked: the part, and for the knob and the slot the value it went to (0..1). The
  // backend leaves the scroller as it was; the window's owner tells it where it shows
  // (`Backend::FrameScrollerChanged`).
  void (*frameScrollerAction)(std::intptr_t handle, const std::string& scroller, ScrollerPart part,
                              double value);
  // The wheel turned over (x, y) by (dx, dy) (positive dy: towards the top of the content).
  void (*scrollWheel)(std::intptr_t handle, std::int32_t x, std::int32_t y, double dx, double dy);
  // A key went down in the window (not a menu's key equivalent): its engine key code and its
  // character without modifiers (0 for none).
  void (*keyDown)(std::intptr_t handle, int keyCode, char16_t character);

  // ---- Resources and pointer shapes ----
  std::filesystem::path (*resourcesFolder)();
  // The image of a pointer shape of the platform's cursor table; false when it has none.
  bool (*pointerImage)(int cursor, PointerImage* image);

  // ---- Dropped files ----
  // Files dropped on a window (UTF-8 paths), `hasAddresses` when the drop also held other
  // addresses. True when the drop was taken.
  bool (*openDroppedFiles)(const std::vector<std::string>& paths, bool hasAddresses);
  // ---- Activation ----
  // The window came back from the Dock (was de-iconified).
  void (*windowDeminiaturized)(std::intptr_t handle);
  // This program became the one in front of the desktop (`active`), or another one did.
  void (*applicationActiveChanged)(bool active);
  // ---- Tooltips ----
  // The tooltip of the window's view at (x, y) of its content (y downwards), in UTF-8; empty for
  // none.
  std::string (*toolTipAt)(std::intptr_t handle, std::int32_t x, std::int32_t y);
};

// Fills the host's table with the platform's functions (once, while the program starts).
void RegisterPlatformCalls(const PlatformCalls& calls);

}  // namespace host
