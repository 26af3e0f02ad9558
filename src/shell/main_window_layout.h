// The main window's frame: where its child windows (the view-pages sidebar, the score window and
// the waveform window) and its seven scrollers sit in its content area, and which of them are
// shown. The layout is a pure function of the main window's size, the sidebar's width and the
// waveform window's panes, so it is cheap enough to run on every toolbar validation.
//
// Coordinates: the main window's content view (below its toolbar), origin at its top-left
// corner, y downwards, pixels. The scrollers sit in a strip `kScrollerWidth` wide along the
// right edge and one as high along the bottom edge.
//
// Global record (main_window_layout.cpp): `SidebarWidth`. Main task only.
#pragma once

#include <array>
#include <cstdint>

#include "shell/shell_globals.h"

inline constexpr int32_t kSidebarStartWidth = 320;
inline constexpr int32_t kSidebarCollapsedWidth = 4;
inline constexpr int32_t kSidebarOpenedWidth = 260;
// The part of the sidebar right of its split view that is its resize edge.
inline constexpr int32_t kSidebarResizeEdge = 3;
// The width of a scroller (always visible, regular size), whole pixels.
inline constexpr int32_t kScrollerWidth = 15;
// The smallest main window (frame), pixels.
inline constexpr int32_t kMainWindowMinWidth = 960;
inline constexpr int32_t kMainWindowMinHeight = 685;

// A rectangle of the content view, y downwards.
struct FrameRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const FrameRect&) const = default;
  // Whether (px, py) lies in it (its right and bottom edges outside).
  bool Contains(int32_t px, int32_t py) const {
    return px >= x && px < x + width && py >= y && py < y + height;
  }
};

// The main window's child windows.
enum class MainChildWindow { None, Sidebar, Score, Waveview };

// The seven scrollers of the main window, in the order of their outlets.
enum class MainScroller {
  OutputVertical,
  OutputHorizontal,
  Performance,
  ScorePreview,
  Waveview,
  ScannedVertical,
  ScannedHorizontal,
};
inline constexpr int kMainScrollerCount = 7;
// The scroller's outlet name ("outputVerticalScroller") and its action ("outputVScroll:").
const char* MainScroller_Outlet(MainScroller scroller);
const char* MainScroller_Action(MainScroller scroller);
// The document window a scroller serves (`None` for the scanned-page window's two).
MainChildWindow MainScroller_Owner(MainScroller scroller);

// The heights of the waveform window's parts, top to bottom (pixels): its toolbar (0 when
// hidden), the performance pane, the score-preview pane and the status bar.
struct WaveviewPanes {
  int32_t toolbar = 0;
  int32_t performance = 0;
  int32_t scorePreview = 0;
  int32_t statusBar = 0;
};
// The panes of a waveform window of `height` pixels: the toolbar when shown, a status bar of
// `kWaveviewStatusBarHeight`, the score preview a third of what is left, the performance pane
// the rest (never negative).
WaveviewPanes WaveviewPanesFor(int32_t height, bool toolbarShown);
inline constexpr int32_t kDocumentToolbarHeight = 34;
inline constexpr int32_t kWaveviewStatusBarHeight = 18;

// What the layout reads: the main window's frame width, its content height, the sidebar's
// width and whether the waveform window shows its toolbar.
struct MainLayoutInput {
  int32_t mainWidth = 0;
  int32_t contentHeight = 0;
  int32_t sidebarWidth = kSidebarStartWidth;
  bool waveviewToolbarShown = true;
};

// Where everything goes.
struct MainLayout {
  FrameRect sidebar;
  FrameRect sidebarSplitView;
  FrameRect document;  // the score window and the waveform window both get it
  WaveviewPanes panes;
  std::array<FrameRect, kMainScrollerCount> scrollers;
};

// The layout (what `adjustChildrenToFit` sets): the sidebar fills the content height at the
// left; the document area takes the rest less the scroller strips; the horizontal scrollers span
// the document area's width in the bottom strip; the performance scroller stays level with the
// performance pane, the score-preview scroller with the score-preview pane and the status bar;
// the score's (and the scanned page's) vertical scroller fills the right strip above the bottom
// strip. Sizes never go below 0.
MainLayout MainWindow_ComputeLayout(const MainLayoutInput& input);

// Which scrollers are shown for the document window `shown`: the score window's two, the
// waveform window's three, or none (`showScrollbarsForWindowController:`).
std::array<bool, kMainScrollerCount> MainWindow_ShownScrollers(MainChildWindow shown);
