// The engine's idle-sleep holds, forwarded to the host's power holds.
#include "platform/tasks/idle_sleep.h"

#include "host/power.h"

bool Sys_HoldIdleSleep(const std::string& who, const std::string& why, std::uint32_t* holdId) {
  return host::Power_HoldIdleSleep(who, why, holdId);
}

bool Sys_ReleaseIdleSleep(std::uint32_t holdId) { return host::Power_ReleaseIdleSleep(holdId); }
