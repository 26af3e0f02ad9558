// The host layer's process-wide records, declared together (each defined in the file named in its
// section, its type in that file's header).
#pragma once

namespace host {

struct PlatformCalls;  // platform_calls.h

// ---- The platform's functions (platform_calls.cpp)
// The table of the platform's functions that the host calls: empty until the platform's static
// initialisation fills it (platform/host_calls.cpp).
extern PlatformCalls g_PlatformCalls;

}  // namespace host
