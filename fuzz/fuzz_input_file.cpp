// Reads arbitrary bytes as the sound file that the file input device plays as a microphone, for
// each delivered form (16-bit and 8-bit, mono and stereo), and checks that a read either fails or
// gives whole frames of that form.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "common/run_folder.h"
#include "host/audio_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string input = (melo_test::RunFolder("melo-fuzz-input-file") / "input.wav").string();
  {
    std::ofstream out(input, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const std::optional<uint32_t> rate = host::audio::InputFile_Rate(input);
  if (!rate) return 0;
  for (const int bits : {16, 8}) {
    for (const int channels : {1, 2}) {
      const host::audio::InputFormat format{*rate, channels, bits};
      std::vector<uint8_t> frames;
      // At most a second of frames: a long file is refused, not read.
      if (host::audio::InputFile_Load(input, format, *rate, &frames) &&
          frames.size() % static_cast<size_t>(channels * bits / 8) != 0)
        __builtin_trap();
    }
  }
  return 0;
}
