// `MacTimer` keeps its timers in an ordered map from id to main-loop timer. Only the main task
// touches the map.
#include "platform/tasks/timers.h"

#include <map>
#include <vector>

#include "host/main_loop.h"
#include "platform/messages/message_box.h"

namespace {

std::map<std::uint32_t, host::LoopTimer*> g_timers;
// Timers whose id was set again while they ran: still running, no longer reachable by id.
std::vector<host::LoopTimer*> g_replacedTimers;
std::intptr_t g_timerWindow = 0;

}  // namespace

std::uint32_t MacTimer::SetTimer(std::intptr_t window, std::uint32_t id, std::uint32_t intervalMs,
                                 MacTimerCallback callback) {
  if (id == 0) {
    ReportError(0, u"MacTimer::SetTimer -- Calling SetTimer with null ID is not supported", 0);
    return 0;
  }
  if (window != 0 && window != g_timerWindow) {
    ReportError(0, u"MacTimer::SetTimer -- Window parameter not supported", 0);
    return 0;
  }
  // An id that already has a timer only loses its map entry: the earlier timer keeps running.
  host::LoopTimer*& entry = g_timers[id];
  if (entry != nullptr) {
    g_replacedTimers.push_back(entry);
  }
  entry =
      host::MainLoop_AddTimer(intervalMs, [callback](host::LoopTimer* timer) { callback(timer, nullptr); });
  return id;
}

int MacTimer::KillTimer(std::intptr_t, std::uint32_t id) {
  const auto found = g_timers.find(id);
  if (found == g_timers.end()) {
    return 0;
  }
  host::LoopTimer* timer = found->second;
  g_timers.erase(found);
  host::MainLoop_RemoveTimer(timer);
  return 1;
}

void MacTimer::SetTimerWindow(std::intptr_t window) { g_timerWindow = window; }

void MacTimer::ResetForTests() {
  for (const auto& [id, timer] : g_timers) {
    host::MainLoop_RemoveTimer(timer);
  }
  g_timers.clear();
  for (host::LoopTimer* timer : g_replacedTimers) {
    host::MainLoop_RemoveTimer(timer);
  }
  g_replacedTimers.clear();
  g_timerWindow = 0;
}
