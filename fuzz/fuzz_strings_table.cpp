// Fuzz target: the reader of message tables (.strings).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/messages/messages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const StringsTable table =
      Msg_ParseStringsTable(std::string_view(reinterpret_cast<const char*>(data), size));
  // Touch everything read, so a bad length or pointer shows up under the sanitizers.
  volatile std::size_t units = 0;
  for (const auto& entry : table.entries) {
    for (const char c : entry.first) {
      units = units + static_cast<unsigned char>(c);
    }
    for (const char16_t unit : entry.second) {
      units = units + unit;
    }
  }
  for (const StringsTableIssue& issue : table.issues) {
    units = units + issue.line + issue.what.size();
  }
  return 0;
}
