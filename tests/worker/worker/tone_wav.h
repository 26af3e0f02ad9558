// Tone WAV files for the worker's tests and benchmark.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "audio/wave_header.h"

namespace worker_test {

// A 16-bit mono PCM file at 44,100 Hz: notes of `frequencies` one after another, each
// `noteSeconds` long, with harmonics so that the analysis finds each as one note.
inline void WriteToneWav(const std::filesystem::path& path, const std::vector<double>& frequencies,
                         double noteSeconds) {
  constexpr uint32_t kRate = 44100;
  const auto perNote = static_cast<uint32_t>(noteSeconds * kRate);
  std::vector<int16_t> samples;
  samples.reserve(static_cast<size_t>(perNote) * frequencies.size());
  for (double frequency : frequencies) {
    for (uint32_t i = 0; i < perNote; ++i) {
      const double t = static_cast<double>(i) / kRate;
      const double envelope = std::min(1.0, std::min(i, perNote - i) / 441.0);
      double value = 0.0;
      for (int h = 1; h <= 4; ++h) value += std::sin(2.0 * M_PI * frequency * h * t) / (h * h);
      samples.push_back(static_cast<int16_t>(9000.0 * envelope * value));
    }
  }
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  uint8_t format[sizeof(TLWaveFormat)];
  TLPackWaveFormat(TLPcm16WaveFormat(1, kRate), format);
  const std::vector<uint8_t> header = TLWaveHeaderBytes(format, 16, nullptr, dataBytes);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
  out.write(reinterpret_cast<const char*>(samples.data()), dataBytes);
}

}  // namespace worker_test
