// Opens arbitrary bytes with the wave reader and, when it accepts them, runs every user of the
// reader's fields on them: the 16-bit copy, the block reading of the open task (mean of the
// channels and the single channels), the open task's file mode over a track set up from the
// file's rate, and the rewrite of an extensible conversion file.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "audio/audio_globals.h"
#include "audio/audio_reset.h"
#include "audio/convert_audio.h"
#include "audio/input_session.h"
#include "audio/open_wave_file.h"
#include "audio/wave_format.h"
#include "common/run_folder.h"
#include "input_file.h"
#include "platform/text/text.h"
#include "platform/text/wide_format.h"
#include "song/song_globals.h"
#include "song/time_base.h"
#include "song/track_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string base = (melo_test::RunFolder("melo-fuzz-wave") / "input").string();
  const std::string input = base + ".wav";
  if (!WriteFuzzInput(input, data, size)) return 0;
  const std::u16string wideInput = Str_Utf8ToUtf16(input);
  const std::u16string wideCopy = Str_Utf8ToUtf16(base + ".16.wav");

  TLWaveReader reader{};
  if (TLOpenWaveReader(&reader, wideInput.c_str()) == kTLWaveOk) {
    const uint32_t frames = TLWaveReadableFrames(&reader);
    if (frames > reader.dataSize) __builtin_trap();
    TLEffectiveWaveTag(&reader);
    TLWriteWave16(&reader, wideCopy.c_str());
    // A block of at most 4096 frames at the reader's position, for each analysis channel.
    std::vector<int16_t> block(4096);
    for (int32_t channel = 0; channel < 3; ++channel) {
      Mmio_Seek(reader.file, reader.dataOffset, kMmioSeekSet);
      const uint32_t bytes = reader.format->bitsPerSample == 8 ? 4096u : 8192u;
      TLReadWaveBlockSamples(&reader, block.data(), bytes, channel);
    }
    const TLWaveFormat format = *reader.format;
    TLCloseWaveReader(&reader);
    // The file mode, for the formats the opening lets through to it.
    const bool readable = (format.bitsPerSample == 8 || format.bitsPerSample == 16) && format.channels >= 1 &&
                          format.channels <= kTLMaxFileChannels && format.sampleRate <= kTLMaxSampleRate;
    if (readable) {
      if (g_TLTrackCount == 0) TLAddTrack(0, 1, 1, 1, 1, 0, -1);
      g_TLCurrentTrack = 0;
      g_TLTracks[0].frameCount = 0;
      g_TLTracks[0].waveFormat.sampleRate = format.sampleRate;
      TLInitTrackAnalysis(0);
      Str_Printf(TLAnalysisWavePath, kTLWavePathUnits, u"%s", wideInput.c_str());
      g_TLStopRequest = 0;
      TLOpenFullWaveFileInConcurrentSections();
      TLResetRecordingFlagsForTests();
    }
  }
  TLRewriteExtensibleWav(wideInput.c_str(), wideCopy.c_str());
  std::remove((base + ".16.wav").c_str());
  std::remove(input.c_str());
  return 0;
}
