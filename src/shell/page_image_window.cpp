// The page-image window's view: painting the pane and handing clicks to the engine.
#include "shell/page_image_window.h"

#include "platform/hooks.h"
#include "platform/input/input_events.h"
#include "platform/platform_globals.h"
#include "platform/windows/windows.h"
#include "render/page_image_pane.h"

void OutputImageView_Draw(int width, int height) {
  // The clip rectangle comes from the view's bounds, not from the area asked for.
  const int clip[4] = {0, 0, height, width};
  PaintPageImagePane(0, 0, 0, clip);
}

int32_t PageImageClickButtons(bool doubleClick, bool option) {
  if (doubleClick) return option ? 1 : kClickSelectDouble;
  return option ? kClickAdjustSingle : kClickSelectSingle;
}

void OutputImageView_MouseDown(int x, int y, bool doubleClick, bool option) {
  WimpMouseClickBlock block;
  block.x = static_cast<int16_t>(x);
  block.y = static_cast<int16_t>(-y);
  block.buttons = PageImageClickButtons(doubleClick, option);
  block.window = g_PageImageWindow;
  block.icon = 0;
  Event_DispatchMouseClick(block);
}

void OutputImageView_MouseMoved(int x, int y) {
  Mouse_StorePosition(static_cast<int16_t>(y), static_cast<int16_t>(x));
  Mouse_SetPointerWindow(g_PageImageWindow);
}

void OutputImageView_MouseUp() { Mouse_HandleButtonUp(g_PageImageWindow); }
