// Idle-sleep holds through logind's inhibitor lock, or recorded no-ops.
#include "host/power.h"

#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>

namespace host {

namespace {

// How long a call to logind may take before the hold falls back to a no-op.
constexpr int kLogindTimeoutMs = 2000;

// Guards the record, the holds and the next id; the logind switch is atomic and is read without
// it.
std::mutex g_powerMutex;
PowerRecord g_record;
std::map<std::uint32_t, int> g_holds;  // id -> inhibitor fd, -1 for a no-op hold
std::uint32_t g_nextId = 1;
std::atomic<bool> g_useLogind{true};

// The inhibitor's file descriptor, or -1 when logind does not answer.
int AskLogind(const std::string& who, const std::string& why) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
  if (bus == nullptr) {
    g_clear_error(&error);
    return -1;
  }
  GUnixFDList* fds = nullptr;
  GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync(
      bus, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "Inhibit",
      g_variant_new("(ssss)", "idle", who.c_str(), why.c_str(), "block"), G_VARIANT_TYPE("(h)"),
      G_DBUS_CALL_FLAGS_NONE, kLogindTimeoutMs, nullptr, &fds, nullptr, &error);
  int fd = -1;
  if (reply != nullptr) {
    gint32 index = -1;
    g_variant_get(reply, "(h)", &index);
    // The reply carries an index into the descriptor list, not a descriptor, so it is checked
    // against the list's length.
    if (fds != nullptr && index >= 0 && index < g_unix_fd_list_get_length(fds)) {
      // This returns a duplicate, which stays open after the list is released below; the caller
      // must close it.
      fd = g_unix_fd_list_get(fds, index, nullptr);
    }
    g_variant_unref(reply);
  }
  g_clear_error(&error);
  if (fds != nullptr) g_object_unref(fds);
  g_object_unref(bus);
  return fd;
}

}  // namespace

bool Power_HoldIdleSleep(const std::string& who, const std::string& why, std::uint32_t* holdId) {
  // Asked before the mutex is taken, so a slow logind does not block other callers for the length
  // of the timeout.
  const int fd = g_useLogind.load() ? AskLogind(who, why) : -1;
  std::lock_guard<std::mutex> hold(g_powerMutex);
  const std::uint32_t id = g_nextId++;
  // After id 4294967295 the counter wraps to 0 and is moved on to 1, so 0 is not handed out as an
  // id.
  if (g_nextId == 0) g_nextId = 1;
  // A failed request is stored as -1 and still counts as a hold, with its own id to release.
  g_holds[id] = fd;
  ++g_record.held;
  ++g_record.taken;
  g_record.lastViaLogind = fd >= 0;
  g_record.lastReason = why;
  if (holdId != nullptr) *holdId = id;
  return true;
}

bool Power_ReleaseIdleSleep(std::uint32_t holdId) {
  std::lock_guard<std::mutex> hold(g_powerMutex);
  const auto found = g_holds.find(holdId);
  if (found == g_holds.end()) return false;
  // Closing the descriptor is what ends logind's inhibitor; a no-op hold has nothing to close.
  if (found->second >= 0) close(found->second);
  g_holds.erase(found);
  --g_record.held;
  ++g_record.released;
  return true;
}

PowerRecord Power_Record() {
  std::lock_guard<std::mutex> hold(g_powerMutex);
  return g_record;
}

void Power_SetUseLogind(bool use) { g_useLogind.store(use); }

// Closes the real inhibitors before forgetting them, since the map holds their only descriptors.
// The id counter runs on, so an id from before the reset does not match the next new hold.
void Power_ResetForTests() {
  std::lock_guard<std::mutex> hold(g_powerMutex);
  for (const auto& [id, fd] : g_holds) {
    if (fd >= 0) close(fd);
  }
  g_holds.clear();
  g_record = PowerRecord{};
  g_useLogind.store(true);
}

}  // namespace host
