// TEMPORARY stand-ins for the parts of the platform layer that are not built yet: the window
// layer's redraw requests, the view-pages window's slot and the message hints, declared in their headers
// (windows.h, messages.h). The real code deletes this file; a name defined both here and there is a link
// error. Nothing is shown; the last redraw requests are kept so that tests can check what a view
// asked to redraw.
#include "platform/platform_stand_ins.h"

#include <cstddef>
#include <mutex>

#include "platform/messages.h"
#include "platform/windows.h"

namespace {
// The log keeps this many requests, the oldest going first, so that a program running with the
// stand-in does not grow it without end.
constexpr std::size_t kRedrawLogLimit = 1024;

std::mutex g_redrawMutex;
std::vector<TLWindowRedrawRequest> g_redrawLog;

void LogRedraw(const TLWindowRedrawRequest& request) {
  std::lock_guard<std::mutex> hold(g_redrawMutex);
  if (g_redrawLog.size() >= kRedrawLogLimit) g_redrawLog.erase(g_redrawLog.begin());
  g_redrawLog.push_back(request);
}
}  // namespace

int32_t g_ViewPagesWindow = 0;

void Window_Invalidate(int32_t window) { LogRedraw(TLWindowRedrawRequest{window, true, 0, 0, 0, 0}); }

void Wimp_ForceRedraw(int32_t window, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  LogRedraw(TLWindowRedrawRequest{window, false, x0, y0, x1, y1});
}

void Msg_ShowHint(const char*) {}

std::vector<TLWindowRedrawRequest> TLWindowRedrawLogCopy() {
  std::lock_guard<std::mutex> hold(g_redrawMutex);
  return g_redrawLog;
}

void TLResetPlatformStandInsForTests() {
  std::lock_guard<std::mutex> hold(g_redrawMutex);
  g_redrawLog.clear();
}
