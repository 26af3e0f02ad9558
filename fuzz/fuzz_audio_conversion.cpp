// Fuzz target for the conversion of other audio files (AIFF, FLAC, Ogg, WAV of any width, ...) to
// the 16-bit stereo 44100 Hz WAV the analysis reads: the input is the whole source file. A
// conversion that succeeds must leave a target that the wave reader opens in exactly that form;
// one that fails must leave no target and no intermediate file behind.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "audio/convert_audio.h"
#include "audio/wave_format.h"
#include "common/run_folder.h"
#include "input_file.h"
#include "platform/text/text.h"

// libvorbis (1.3.7) loses the stream headers it has parsed when the open of a chained Ogg file
// fails further on (_bisect_forward_serialno returns without freeing them): a leak of the library,
// read through libsndfile, that no caller can free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbis.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path folder = melo_test::RunFolder("melo-fuzz-conversion") / "files";
  std::filesystem::create_directories(folder);
  const std::string source = (folder / "source.aiff").string();
  const std::string target = (folder / "target.wav").string();
  if (!WriteFuzzInput(source, data, size)) return 0;
  const std::u16string wideSource = Str_Utf8ToUtf16(source);
  const std::u16string wideTarget = Str_Utf8ToUtf16(target);

  const int status = ConvertAudioFileToWav(wideSource.c_str(), wideTarget.c_str());
  if (status == kTLConvertOk) {
    TLWaveReader reader{};
    if (TLOpenWaveReader(&reader, wideTarget.c_str()) != kTLWaveOk) __builtin_trap();
    const TLWaveFormat format = *reader.format;
    TLCloseWaveReader(&reader);
    if (format.bitsPerSample != 16 || format.channels != kTLConvertChannels ||
        format.sampleRate != static_cast<uint32_t>(kTLConvertRate))
      __builtin_trap();
  } else if (std::filesystem::exists(target)) {
    __builtin_trap();
  }
  std::filesystem::remove(source);
  std::filesystem::remove(target);
  // Only the source and the target were ever meant to be here.
  if (!std::filesystem::is_empty(folder)) __builtin_trap();
  return 0;
}
