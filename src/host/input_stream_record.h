// The record of an input stream (audio_input.h), shared by the stream code and the ALSA device.
// Private to the host layer.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "host/audio_input.h"

namespace host::audio {

struct InputStream {
  InputBackend backend = InputBackend::kNull;
  InputFormat format;
  std::uint32_t minFrames = 64;
  std::uint32_t maxFrames = 8192;
  std::uint32_t bufferFrames = 512;
  // The file back end: the whole file as delivered frames, its pacing and its failure point.
  std::vector<std::uint8_t> fileFrames;
  InputPacing pacing = InputPacing::kClock;
  std::int64_t failAfterFrames = -1;
  std::int64_t delivered = 0;    // frames handed to the callback since the stream opened
  std::int64_t startMicros = 0;  // host clock at the last start: the first frame's time
  // ALSA: the PCM (snd_pcm_t*) and its name.
  void* pcm = nullptr;
  std::string pcmName;
  std::thread thread;
  std::atomic<bool> stop{false};
  bool running = false;
  InputDataCallback data = nullptr;
  InputLostCallback lost = nullptr;
  void* user = nullptr;
};

// The ALSA device (input_alsa.cpp): opens the PCM for the stream's format and reads the period
// range (a status); configures the period and runs the capture loop on the calling thread until
// `stop` or the device is gone (true: gone); closes the PCM.
int AlsaInput_Open(InputStream* s, const std::string& name);
bool AlsaInput_Run(InputStream* s);
void AlsaInput_Close(InputStream* s);

}  // namespace host::audio
