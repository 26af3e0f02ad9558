// Monotonic clocks and the processor and memory figures.
#include <unistd.h>

#include <fstream>
#include <string>

#include "host/clock.h"
#include "platform/platform_globals.h"
#include "platform/system/cpu_topology.h"
#include "platform/tasks/tasks.h"

namespace {

// Supplies wrapping 31-bit time readings from the host clock and fills four process-wide figures:
// physical cores, logical cores, clock rate and memory. Each query sets its figures to fallback
// values, then overwrites those the system can answer, and returns one of them. The figures are
// plain globals written without a lock, so the queries must finish before other threads read them.
constexpr std::int32_t kDefaultProcessorMHz = 2500;
constexpr const char* kCpuRoot = "/sys/devices/system/cpu";

}  // namespace

std::int32_t g_SysPhysicalCores = 1;
std::int32_t g_SysLogicalCores = 1;
std::int32_t g_SysProcessorMHz = kDefaultProcessorMHz;
std::int32_t g_SysMemoryMB = 0;

std::int32_t Time_Centiseconds() {
  // The mask keeps the result from 0 to 2147483647, so the count starts again at 0 after about 248
  // days of clock time. Code that subtracts two readings must allow for that.
  return static_cast<std::int32_t>((host::Clock_NowMicros() / 10000) & 0x7FFFFFFF);
}

std::int32_t Time_Milliseconds() {
  // The same mask at a finer unit wraps ten times sooner, after about 24.8 days.
  return static_cast<std::int32_t>((host::Clock_NowMicros() / 1000) & 0x7FFFFFFF);
}

std::int32_t Sys_GetProcessorInfo() {
  g_SysPhysicalCores = 1;
  g_SysLogicalCores = 1;
  g_SysProcessorMHz = kDefaultProcessorMHz;

  // The processors this process may use, not the machine's: under `taskset` or a container's CPU
  // set, sections and workers sized by the machine would only wait for each other.
  const auto allowed = melo::AllowedCpus();
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  // The online count is only a fallback for when the allowed set cannot be had, and a count
  // outside the supported processor numbers leaves the default of 1.
  if (allowed) {
    g_SysLogicalCores = static_cast<std::int32_t>(allowed->size());
  } else if (online > 0 && online <= melo::kMaxCpuNumber + 1) {
    g_SysLogicalCores = static_cast<std::int32_t>(online);
  }
  if (const auto physical = melo::CountPhysicalCores(kCpuRoot, allowed ? &*allowed : nullptr)) {
    g_SysPhysicalCores = *physical;
  }
  if (const auto mhz = melo::ReadMaxClockMHz(kCpuRoot)) {
    g_SysProcessorMHz = *mhz;
  } else {
    std::ifstream in("/proc/cpuinfo", std::ios::binary);
    std::string text;
    text.resize(64 * 1024);
    // Files under /proc report no useful size, so up to 64 KiB is read and the buffer is then cut
    // to what arrived; a failed open leaves it empty.
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (const auto fromInfo = melo::ParseCpuInfoMHz(text)) {
      g_SysProcessorMHz = *fromInfo;
    }
  }
  return g_SysPhysicalCores;
}

std::int32_t Sys_GetMemoryMB() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageBytes = sysconf(_SC_PAGE_SIZE);
  g_SysMemoryMB = 0;
  if (pages > 0 && pageBytes > 0) {
    // The product is formed in 64 bits before the shift: 4194304 pages of 4096 bytes give 16384
    // MiB.
    const unsigned long long megabytes =
        static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(pageBytes) >> 20;
    g_SysMemoryMB = megabytes > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<std::int32_t>(megabytes);
  }
  return g_SysMemoryMB;
}

void Sys_ResetFiguresForTests() {
  g_SysPhysicalCores = 1;
  g_SysLogicalCores = 1;
  g_SysProcessorMHz = kDefaultProcessorMHz;
  g_SysMemoryMB = 0;
}
