// Parsing the kernel's CPU list and cpuinfo texts into the processor topology and clock
// speed, checking every number.
#include "platform/system/cpu_topology.h"

#include <sched.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <utility>

namespace melo {
namespace {

// Files of /sys and /proc are small; anything longer is not what we expect.
constexpr std::size_t kMaxTextBytes = 1 << 20;

// Reads in chunks instead of asking for the file size first, since files of /proc report a size of
// 0. The limit is tested after each chunk, so at most one chunk beyond it is held in memory. An
// empty file gives an empty string, which ParseDecimal and ParseCpuList then reject.
std::optional<std::string> ReadSmallText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  std::string text;
  char buffer[4096];
  // The last, short read sets the fail state but still delivers bytes, so gcount decides whether
  // the loop goes on. A text of 5000 bytes comes as 4096, then 904, then 0, which ends it.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxTextBytes) {
      return std::nullopt;
    }
  }
  return text;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && IsSpace(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

}  // namespace

std::optional<std::int64_t> ParseDecimal(std::string_view text) {
  text = Trim(text);
  // Eighteen digits are at most 999999999999999999, which fits in 64 bits, so the sum below cannot
  // overflow. Leading zeros count towards the limit.
  if (text.empty() || text.size() > 18) {
    return std::nullopt;
  }
  std::int64_t value = 0;
  for (const char c : text) {
    // A sign, a decimal point or a space between digits fails here, so "-1" gives nothing.
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    value = value * 10 + (c - '0');
  }
  return value;
}

std::optional<std::vector<int>> ParseCpuList(std::string_view text) {
  text = Trim(text);
  if (text.empty()) {
    return std::nullopt;
  }
  std::vector<int> cpus;
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    const std::size_t dash = item.find('-');
    const auto first = ParseDecimal(item.substr(0, dash));
    // A single number is a range of one: "8" gives 8 to 8, while "10-11" splits at the dash into
    // 10 and 11.
    const auto last = dash == std::string_view::npos ? first : ParseDecimal(item.substr(dash + 1));
    // The order matters: both values must exist before they are compared, and the range must be
    // ascending and bounded before its length is added up. The last test caps the total at 8192
    // entries, so a short text that repeats "0-8191" cannot grow the vector without limit.
    // Duplicates below that cap are kept.
    if (!first || !last || *first > *last || *last > kMaxCpuNumber ||
        cpus.size() + static_cast<std::size_t>(*last - *first + 1) > kMaxCpuNumber + 1u) {
      return std::nullopt;
    }
    for (std::int64_t cpu = *first; cpu <= *last; ++cpu) {
      cpus.push_back(static_cast<int>(cpu));
    }
  }
  return cpus;
}

std::optional<std::int32_t> ParseCpuInfoMHz(std::string_view text) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const std::size_t colon = line.find(':');
    // The key is trimmed because /proc/cpuinfo pads it with tabs before the colon.
    if (colon == std::string_view::npos || Trim(line.substr(0, colon)) != "cpu MHz") {
      continue;
    }
    std::string_view value = Trim(line.substr(colon + 1));
    // Cuts at the decimal point, so "2400.123" becomes "2400"; without a point the whole value
    // stays.
    value = value.substr(0, value.find('.'));
    const auto mhz = ParseDecimal(value);
    // The first "cpu MHz" line decides: a bad figure there ends the search instead of moving on to
    // the next processor.
    if (!mhz || *mhz <= 0 || *mhz > 1000000) {
      return std::nullopt;
    }
    return static_cast<std::int32_t>(*mhz);
  }
  return std::nullopt;
}

std::optional<std::int32_t> CountPhysicalCores(const std::filesystem::path& cpuRoot,
                                               const std::vector<int>* allowed) {
  const auto listText = ReadSmallText(cpuRoot / "online");
  if (!listText) {
    return std::nullopt;
  }
  const auto cpus = ParseCpuList(*listText);
  if (!cpus) {
    return std::nullopt;
  }
  // Hardware threads of one core share a pair and collapse into one entry. Core numbers may repeat
  // in another package, so the package is part of the key: (0,0), (0,1), (0,0), (1,0) count as 3
  // cores.
  std::set<std::pair<std::int64_t, std::int64_t>> cores;
  for (const int cpu : *cpus) {
    // The binary search needs `allowed` in increasing order, as AllowedCpus returns it. Skipping
    // comes before the topology files are read, so an excluded processor without them does no
    // harm.
    if (allowed != nullptr && !std::binary_search(allowed->begin(), allowed->end(), cpu)) {
      continue;
    }
    const auto topology = cpuRoot / ("cpu" + std::to_string(cpu)) / "topology";
    const auto package = ReadSmallText(topology / "physical_package_id");
    const auto core = ReadSmallText(topology / "core_id");
    // One unreadable processor voids the whole count, so that a number too low is never returned.
    if (!package || !core) {
      return std::nullopt;
    }
    const auto packageId = ParseDecimal(*package);
    const auto coreId = ParseDecimal(*core);
    if (!packageId || !coreId) {
      return std::nullopt;
    }
    cores.emplace(*packageId, *coreId);
  }
  if (cores.empty()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(cores.size());
}

std::optional<std::vector<int>> AllowedCpus() {
  // A set large enough for every processor number a list may name.
  constexpr std::size_t kCpus = kMaxCpuNumber + 1;
  // A plain cpu_set_t holds 1024 processors, and sched_getaffinity fails when the kernel's mask is
  // larger than the buffer, hence the allocated set.
  cpu_set_t* set = CPU_ALLOC(kCpus);
  if (set == nullptr) {
    return std::nullopt;
  }
  const std::size_t bytes = CPU_ALLOC_SIZE(kCpus);
  CPU_ZERO_S(bytes, set);
  std::optional<std::vector<int>> cpus;
  if (sched_getaffinity(0, bytes, set) == 0) {
    cpus.emplace();
    for (std::size_t cpu = 0; cpu < kCpus; ++cpu) {
      if (CPU_ISSET_S(cpu, bytes, set)) {
        cpus->push_back(static_cast<int>(cpu));
      }
    }
    if (cpus->empty()) {
      cpus.reset();
    }
  }
  CPU_FREE(set);
  return cpus;
}

std::optional<std::int32_t> ReadMaxClockMHz(const std::filesystem::path& cpuRoot) {
  const auto text = ReadSmallText(cpuRoot / "cpu0" / "cpufreq" / "cpuinfo_max_freq");
  if (!text) {
    return std::nullopt;
  }
  const auto kHz = ParseDecimal(*text);
  // The figure is in kHz; the clock query of the engine gives Hz, kept in whole MHz.
  if (!kHz || *kHz < 1000 || *kHz > 1000000000) {
    return std::nullopt;
  }
  // 3600000 kHz gives 3600 MHz and 2399999 gives 2399. With the upper bound above, the product is
  // at most 10^12 and the result at most 1000000, which fits in 32 bits.
  return static_cast<std::int32_t>(*kHz * 1000 / 1000000);
}

}  // namespace melo
