// The kernel's processor texts: the online processor list and /proc/cpuinfo.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/system/cpu_topology.h"

// A parser may reject the input, but any CPU number or MHz value it returns must be in range.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // No zero byte ends the input, so parsers must stop at the view's length.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto cpus = melo::ParseCpuList(text)) {
    for (const int cpu : *cpus) {
      if (cpu < 0 || cpu > melo::kMaxCpuNumber) {
        __builtin_trap();
      }
    }
  }
  if (const auto mhz = melo::ParseCpuInfoMHz(text)) {
    if (*mhz <= 0) {
      __builtin_trap();
    }
  }
  // The result goes unchecked; only a crash or sanitizer report can fail here.
  melo::ParseDecimal(text);
  return 0;
}
