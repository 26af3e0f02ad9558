// Reads arbitrary bytes as a preference file (good lines of a damaged file included), then checks
// that what was read is written and read back unchanged, with nothing left out.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "host/preference_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(data != nullptr ? reinterpret_cast<const char*>(data) : "", size);
  host::PreferenceEntries entries;
  if (!host::ParsePreferenceText(text, entries)) {
    return 0;
  }
  for (const auto& [key, value] : entries) {
    if (!host::IsPreferenceKey(key)) {
      __builtin_trap();
    }
  }
  const std::string written = host::FormatPreferenceText(entries);
  host::PreferenceEntries again;
  std::size_t leftOut = 0;
  if (!host::ParsePreferenceText(written, again, &leftOut) || leftOut != 0) {
    __builtin_trap();
  }
  // Values holding a NUL are not written; everything else must come back as it was read.
  for (auto it = entries.begin(); it != entries.end();) {
    it = it->second.find('\0') != std::string::npos ? entries.erase(it) : std::next(it);
  }
  if (again != entries) {
    __builtin_trap();
  }
  return 0;
}
