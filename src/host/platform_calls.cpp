// The host's table of the platform's functions (platform_calls.h): empty until the platform
// registers its functions while the program starts.
#include "host/platform_calls.h"

#include "host/host_globals.h"

namespace host {

constinit PlatformCalls g_PlatformCalls{};

void RegisterPlatformCalls(const PlatformCalls& calls) { g_PlatformCalls = calls; }

}  // namespace host
