// The handler table is a fixed array: registration and dispatch allocate nothing, and removal
// shifts the later entries in place, keeping their order.
#include "platform/tasks/null_events.h"

#include <array>
#include <cstring>

#include "host/main_loop.h"
#include "platform/messages/messages.h"
#include "platform/platform_globals.h"

std::intptr_t g_NullEventWildcardWindow = kNullEventWildcardWindow;
std::int32_t g_NullEventWildcardIcon = kNullEventWildcardIcon;

namespace {

struct HandlerEntry {
  std::uint8_t kind;
  std::intptr_t window;
  std::int32_t icon;
  NullEventHandler handler;
  std::int64_t sequence;
};

constexpr std::int64_t kLastSequence = 65536;

std::array<HandlerEntry, kMaxNullEventHandlers> g_handlers{};
std::int32_t g_handlerCount = 0;
std::int64_t g_nextSequence = 1;
std::intptr_t g_pointerWindow = 0;
host::LoopTimer* g_dispatchTimer = nullptr;

std::int64_t TakeSequence() {
  const std::int64_t taken = g_nextSequence;
  g_nextSequence = taken >= kLastSequence ? 1 : taken + 1;
  return taken;
}

}  // namespace

void Event_InitHandlers() {
  g_handlerCount = 0;
  g_NullEventWildcardWindow = kNullEventWildcardWindow;
  g_NullEventWildcardIcon = kNullEventWildcardIcon;
}

bool Event_RegisterHandler(std::uint8_t kind, std::intptr_t window, std::int32_t icon,
                           NullEventHandler handler) {
  if (g_handlerCount >= kMaxNullEventHandlers) {
    Msg_Report(0, "ER_maxevents", static_cast<int>(icon), reinterpret_cast<void*>(handler));
    return false;
  }
  Event_DeregisterHandler(kind, window, icon, handler);
  g_handlers[static_cast<std::size_t>(g_handlerCount)] =
      HandlerEntry{kind, g_NullEventWildcardWindow, icon, handler, TakeSequence()};
  ++g_handlerCount;
  return true;
}

bool Event_DeregisterHandler(std::uint8_t kind, std::intptr_t, std::int32_t icon, NullEventHandler handler) {
  for (std::int32_t i = 0; i < g_handlerCount; ++i) {
    const HandlerEntry& entry = g_handlers[static_cast<std::size_t>(i)];
    if (entry.kind == kind && entry.window == g_NullEventWildcardWindow && entry.icon == icon &&
        entry.handler == handler) {
      for (std::int32_t j = i + 1; j < g_handlerCount; ++j) {
        g_handlers[static_cast<std::size_t>(j - 1)] = g_handlers[static_cast<std::size_t>(j)];
      }
      --g_handlerCount;
      return true;
    }
  }
  return false;
}

bool Event_DispatchNull(std::intptr_t window, std::int32_t icon) {
  bool called = false;
  // The count is read on every pass: a handler may register or remove handlers.
  for (std::int32_t i = 0; i < g_handlerCount; ++i) {
    const HandlerEntry entry = g_handlers[static_cast<std::size_t>(i)];
    if (entry.kind != kNullEventKind) {
      continue;
    }
    if (entry.window != window && entry.window != g_NullEventWildcardWindow) {
      continue;
    }
    if (entry.icon != icon && entry.icon != g_NullEventWildcardIcon) {
      continue;
    }
    NullEventBlock block;
    std::memset(&block, 0, sizeof block);
    block.reason = 0;
    block.window = g_pointerWindow;
    entry.handler(&block, entry.sequence);
    called = true;
  }
  return called;
}

void Event_SetPointerWindow(std::intptr_t window) { g_pointerWindow = window; }

int Event_HandlerCount() { return g_handlerCount; }

void NullEvents_StartTimer() {
  if (g_dispatchTimer != nullptr) {
    return;
  }
  g_dispatchTimer = host::MainLoop_AddTimer(kNullEventTimerMs, [](host::LoopTimer*) {
    Event_DispatchNull(g_NullEventWildcardWindow, g_NullEventWildcardIcon);
  });
}

void NullEvents_StopTimer() {
  host::MainLoop_RemoveTimer(g_dispatchTimer);
  g_dispatchTimer = nullptr;
}

void NullEvents_ResetForTests() {
  NullEvents_StopTimer();
  Event_InitHandlers();
  g_nextSequence = 1;
  g_pointerWindow = 0;
}
