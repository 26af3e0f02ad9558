// Fuzz target for the unscrambling of a working wave file's header: the input is the whole file as
// it lies at rest. Unscrambling must change the scrambled head only, by the key, and every byte
// past it not at all; a plain file must scramble and unscramble back to the same bytes; and the
// wave reader must take whatever comes out without harm.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/wave_format.h"
#include "common/run_folder.h"
#include "input_file.h"
#include "platform/text/text.h"

namespace {

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = (melo_test::RunFolder("melo-fuzz-working-wave") / "track.fw").string();
  if (!WriteFuzzInput(path, data, size)) return 0;
  const std::u16string wide = Str_Utf8ToUtf16(path);

  // A file that starts "RIFF" is plain already; any other has its first bytes (up to the key's
  // length) XORed with the key, and nothing past them changes.
  std::vector<uint8_t> expected(data, data + size);
  const bool plainBefore = size >= 4 && std::memcmp(data, "RIFF", 4) == 0;
  if (!plainBefore) {
    uint8_t key[kTLWaveScrambleBytes];
    TLGetWaveScrambleKey(key);
    for (size_t i = 0; i < size && i < static_cast<size_t>(kTLWaveScrambleBytes); ++i) expected[i] ^= key[i];
  }
  if (!TLSetWaveHeaderScramble(wide.c_str(), false) || ReadBytes(path) != expected) __builtin_trap();
  // A plain file scrambles and comes back byte for byte.
  if (size >= 4 && std::memcmp(expected.data(), "RIFF", 4) == 0) {
    if (!TLSetWaveHeaderScramble(wide.c_str(), true) || !TLIsWaveHeaderScrambled(wide.c_str()))
      __builtin_trap();
    if (!TLSetWaveHeaderScramble(wide.c_str(), false) || ReadBytes(path) != expected) __builtin_trap();
  }

  TLWaveReader reader{};
  if (TLOpenWaveReader(&reader, wide.c_str()) == kTLWaveOk) {
    if (TLWaveReadableFrames(&reader) > reader.dataSize) __builtin_trap();
    TLCloseWaveReader(&reader);
  }
  std::remove(path.c_str());
  return 0;
}
