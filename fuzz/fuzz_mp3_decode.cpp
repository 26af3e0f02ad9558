// Decodes arbitrary bytes as an MP3 through libmpg123 (when it is installed), with and without a
// rip range, and checks that a decoding either fails or leaves a WAV of the 46-byte form whose
// data size matches the file.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/mp3_decode.h"
#include "common/run_folder.h"
#include "host/ui.h"
#include "platform/tasks/tasks.h"
#include "platform/text/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string base = (melo_test::RunFolder("melo-fuzz-mp3") / "input").string();
  static const bool started = [] {
    Task_RecordMainTask();  // reports go to the headless UI at once
    return true;
  }();
  static_cast<void>(started);
  const std::string input = base + ".mp3";
  const std::string output = base + ".wav";
  {
    std::ofstream out(input, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const std::u16string wideInput = Str_Utf8ToUtf16(input);
  const std::u16string wideOutput = Str_Utf8ToUtf16(output);
  const float start = size > 0 ? static_cast<float>(data[0] % 4) : -1.0f;
  for (const float rangeStart : {-1.0f, start}) {
    std::remove(output.c_str());
    const int status = TLDecodeMp3ToWav(wideInput.c_str(), wideOutput.c_str(), true, rangeStart, -1.0f);
    std::error_code error;
    const bool exists = std::filesystem::exists(output, error);
    if (status != 0 && exists) __builtin_trap();
    if (status == 0) {
      std::ifstream in(output, std::ios::binary);
      std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (bytes.size() < 46) __builtin_trap();
      const uint32_t dataSize =
          bytes[42] | bytes[43] << 8 | bytes[44] << 16 | static_cast<uint32_t>(bytes[45]) << 24;
      if (dataSize != bytes.size() - 46) __builtin_trap();
    }
    host::ui::UI_ResetForTests();
  }
  std::remove(output.c_str());
  std::remove(input.c_str());
  return 0;
}
