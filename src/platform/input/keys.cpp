// The 128-bit key state map, the frontmost flag and the abort-chord test, kept in atomics so
// any thread can read them.
#include "platform/input/keys.h"

#include <array>
#include <atomic>

namespace {

// The 128-bit state map: byte code / 8, bit code mod 8.
std::array<std::atomic<std::uint8_t>, 16> g_keyMap{};
std::atomic<bool> g_frontmost{true};

bool IsKeyCode(int code) { return code >= 0 && code < 128; }

bool IsDown(int code) {
  return (g_keyMap[static_cast<std::size_t>(code / 8)].load(std::memory_order_relaxed) >> (code % 8)) & 1u;
}

}  // namespace

bool Key_IsPressed(int code, bool realKey) {
  if (!IsKeyCode(code)) {
    return false;
  }
  if (code == kKeyControl && !realKey) {
    code = kKeyCommand;
  }
  return IsDown(code);
}

bool Key_AbortRequested() {
  if (!g_frontmost.load(std::memory_order_relaxed)) {
    return false;
  }
  return IsDown(kKeyEscape) || (IsDown(kKeyCommand) && IsDown(kKeyPeriod));
}

void Key_SetState(int code, bool down) {
  if (!IsKeyCode(code)) {
    return;
  }
  const auto bit = static_cast<std::uint8_t>(1u << (code % 8));
  auto& byte = g_keyMap[static_cast<std::size_t>(code / 8)];
  if (down) {
    byte.fetch_or(bit, std::memory_order_relaxed);
  } else {
    byte.fetch_and(static_cast<std::uint8_t>(~bit), std::memory_order_relaxed);
  }
}

void Key_ReleaseAll() {
  for (auto& byte : g_keyMap) {
    byte.store(0, std::memory_order_relaxed);
  }
}

void Key_SetFrontmost(bool frontmost) { g_frontmost.store(frontmost, std::memory_order_relaxed); }

void Key_ResetForTests() {
  Key_ReleaseAll();
  Key_SetFrontmost(true);
}
