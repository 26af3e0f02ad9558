// Reading the machine's processor topology and clock from the kernel's text files. The texts are
// outside input: every number is checked before use.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace melo {

// The most processors a list may name; larger numbers make the list invalid.
inline constexpr int kMaxCpuNumber = 8191;

// Parses a kernel processor list such as "0-3,8,10-11\n" into processor numbers in the order
// given. Empty, malformed, reversed or out-of-range lists give nothing.
std::optional<std::vector<int>> ParseCpuList(std::string_view text);

// Parses a non-negative decimal number with optional surrounding white space.
std::optional<std::int64_t> ParseDecimal(std::string_view text);

// The "cpu MHz" figure of a /proc/cpuinfo text, truncated to whole MHz (first processor).
std::optional<std::int32_t> ParseCpuInfoMHz(std::string_view text);

// Distinct (package, core) pairs of the online processors under `cpuRoot` (normally
// "/sys/devices/system/cpu"), only those in `allowed` when it is given: the physical core count,
// or nothing when it cannot be read or no processor counts.
std::optional<std::int32_t> CountPhysicalCores(const std::filesystem::path& cpuRoot,
                                               const std::vector<int>* allowed = nullptr);

// The processors the calling thread may run on (its CPU affinity, which a process inherits from
// `taskset`, a container's CPU set or its parent), in increasing order; nothing when the kernel
// does not say.
std::optional<std::vector<int>> AllowedCpus();

// The highest clock of processor 0 under `cpuRoot` in MHz (cpufreq's kHz figure), or nothing.
std::optional<std::int32_t> ReadMaxClockMHz(const std::filesystem::path& cpuRoot);

}  // namespace melo
