// Fuzz target for the page data file reader. Whatever it accepts is written again and must read
// back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "score/pages/score_pages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto* layout = new PageLayout();
  int32_t check = 0;
  if (!ParsePageData(data, size, *layout, &check)) return 0;
  const std::vector<uint8_t> written = EncodePageData(*layout, check, true);
  static auto* again = new PageLayout();
  int32_t checkAgain = 0;
  if (!ParsePageData(written.data(), written.size(), *again, &checkAgain) || checkAgain != check ||
      again->itemCount != layout->itemCount || again->staffEntryCount != layout->staffEntryCount) {
    std::abort();
  }
  return 0;
}
