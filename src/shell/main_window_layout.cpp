// The main window's layout of its child windows and scrollers, and which scrollers are shown.
#include "shell/main_window_layout.h"

#include <algorithm>

// The layout function doesn't read this global. It works from the width in its input, so a caller
// has to copy the value there for it to take effect.
int32_t SidebarWidth = kSidebarStartWidth;

namespace {

struct ScrollerInfo {
  const char* outlet;
  const char* action;
  MainChildWindow owner;
};

// The entries must stay in the order of `MainScroller`, because the enum value is used directly as
// the index here and in the layout's array of rectangles. The two entries owned by `None` are
// never shown by `MainWindow_ShownScrollers`.
constexpr std::array<ScrollerInfo, kMainScrollerCount> kScrollers = {{
    {"outputVerticalScroller", "outputVScroll:", MainChildWindow::Score},
    {"outputHorizontalScroller", "outputHScroll:", MainChildWindow::Score},
    {"performanceScroller", "performanceScroll:", MainChildWindow::Waveview},
    {"scorePreviewScroller", "scorePreviewScroll:", MainChildWindow::Waveview},
    {"waveviewScroller", "waveviewScroll:", MainChildWindow::Waveview},
    {"scannedVerticalScroller", "scannedVScroll:", MainChildWindow::None},
    {"scannedHorizontalScroller", "scannedHScroll:", MainChildWindow::None},
}};

const ScrollerInfo& Info(MainScroller scroller) { return kScrollers[static_cast<std::size_t>(scroller)]; }

FrameRect& At(MainLayout& layout, MainScroller scroller) {
  return layout.scrollers[static_cast<std::size_t>(scroller)];
}

int32_t NotNegative(int32_t value) { return std::max<int32_t>(0, value); }

}  // namespace

const char* MainScroller_Outlet(MainScroller scroller) { return Info(scroller).outlet; }
const char* MainScroller_Action(MainScroller scroller) { return Info(scroller).action; }
MainChildWindow MainScroller_Owner(MainScroller scroller) { return Info(scroller).owner; }

// Height is handed out in order: toolbar, status bar, then the two panes. With the toolbar shown,
// 352 pixels give 34 + 18 and leave 300, split into 100 for the preview and 200 for the
// performance pane. At 40 pixels the toolbar keeps 34, the status bar gets 6 and both panes are 0.
WaveviewPanes WaveviewPanesFor(int32_t height, bool toolbarShown) {
  WaveviewPanes panes;
  height = NotNegative(height);
  panes.toolbar = toolbarShown ? std::min(height, kDocumentToolbarHeight) : 0;
  panes.statusBar = std::min(height - panes.toolbar, kWaveviewStatusBarHeight);
  const int32_t rest = height - panes.toolbar - panes.statusBar;
  panes.scorePreview = rest / 3;
  // Taking the remainder by subtraction gives the pixels lost in the division by 3 to this pane,
  // so the four parts always add up to the height.
  panes.performance = rest - panes.scorePreview;
  return panes;
}

// For a width of 960, a content height of 663 and a sidebar of 320, the right strip starts at x
// 945 and the bottom strip at y 648, and the document area is 625 by 648 at x 320.
MainLayout MainWindow_ComputeLayout(const MainLayoutInput& input) {
  MainLayout layout;
  const int32_t s = kScrollerWidth;
  const int32_t width = NotNegative(input.mainWidth);
  const int32_t height = NotNegative(input.contentHeight);
  // `std::clamp` needs its upper bound to be no less than its lower one, which holds because
  // `width` has already been raised to at least 0.
  const int32_t sidebar = std::clamp<int32_t>(input.sidebarWidth, 0, width);
  const int32_t right = NotNegative(width - s);    // left edge of the right strip
  const int32_t bottom = NotNegative(height - s);  // top edge of the bottom strip

  layout.sidebar = {0, 0, sidebar, height};
  layout.sidebarSplitView = {0, 0, NotNegative(sidebar - kSidebarResizeEdge), height};
  layout.document = {sidebar, 0, NotNegative(width - sidebar - s), bottom};
  layout.panes = WaveviewPanesFor(layout.document.height, input.waveviewToolbarShown);

  // Scrollers of different document windows share this rectangle, which works because only one
  // owner's scrollers are shown at a time. The strip is 15 high, or the whole content height when
  // that is smaller.
  const FrameRect bottomStrip = {sidebar, bottom, layout.document.width, height - bottom};
  At(layout, MainScroller::OutputHorizontal) = bottomStrip;
  At(layout, MainScroller::Waveview) = bottomStrip;
  At(layout, MainScroller::ScannedHorizontal) = bottomStrip;
  const FrameRect rightStrip = {right, 0, width - right, bottom};
  At(layout, MainScroller::OutputVertical) = rightStrip;
  At(layout, MainScroller::ScannedVertical) = rightStrip;
  // Level with the waveform window's panes, which start below its toolbar.
  const WaveviewPanes& p = layout.panes;
  At(layout, MainScroller::Performance) = {right, p.toolbar, width - right, p.performance};
  // Adding the status bar's height makes this scroller end level with the bottom of the document
  // area, so no gap is left above the bottom strip.
  At(layout, MainScroller::ScorePreview) = {right, p.toolbar + p.performance, width - right,
                                            p.scorePreview + p.statusBar};
  return layout;
}

std::array<bool, kMainScrollerCount> MainWindow_ShownScrollers(MainChildWindow shown) {
  std::array<bool, kMainScrollerCount> visible{};
  // Without this test, `None` would match the owner of the two scanned-page scrollers in the loop
  // below and show them.
  if (shown != MainChildWindow::Score && shown != MainChildWindow::Waveview) return visible;
  for (int i = 0; i < kMainScrollerCount; ++i) visible[i] = kScrollers[i].owner == shown;
  return visible;
}
