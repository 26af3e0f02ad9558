// Fuzz target for the open queue's sniffing of a queued file's type from its first bytes: the
// input is the whole file. The answer must be one of the known extensions or empty, ended within
// the five units the caller gives, and the one the file's first bytes call for.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/run_folder.h"
#include "platform/text/text.h"
#include "song/open_queue_record.h"

namespace {

// The type the first bytes show, by the formats' magic numbers.
std::u16string ExpectedExtension(const uint8_t* data, size_t size) {
  if (size >= 4 && ((std::memcmp(data, "II\x2a\x00", 4) == 0) || std::memcmp(data, "MM\x00\x2a", 4) == 0))
    return u".tif";
  if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return u".jpg";
  if (size >= 4 && std::memcmp(data, "%PDF", 4) == 0) return u".pdf";
  return u"";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = (melo_test::RunFolder("melo-fuzz-sniff") / "queued").string();
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return 0;
  const bool written = size == 0 || std::fwrite(data, 1, size, out) == size;
  if (std::fclose(out) != 0 || !written) return 0;
  const std::u16string wide = Str_Utf8ToUtf16(path);
  // Guard units past the five the caller promises: they must stay untouched.
  TCHAR extension[8];
  for (TCHAR& unit : extension) unit = u'#';
  SniffFileExtension(wide.c_str(), extension);
  if (extension[5] != u'#' || extension[6] != u'#' || extension[7] != u'#') __builtin_trap();
  size_t units = 0;
  while (units < 5 && extension[units] != 0) ++units;
  if (units == 5) __builtin_trap();
  if (std::u16string(extension, units) != ExpectedExtension(data, size)) __builtin_trap();
  std::remove(path.c_str());
  return 0;
}
