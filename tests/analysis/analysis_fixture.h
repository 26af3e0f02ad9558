// Shared set-up of the analysis tests: a track of the given rate with the default hop and block
// length, the filter bank and frame-spectrum windows; a fixture that adds one analysis context;
// and signal makers.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "analysis/analysis_context.h"
#include "analysis/analysis_globals.h"
#include "analysis/analysis_setup.h"
#include "analysis/context_setup.h"
#include "analysis/frame/filter_bank.h"
#include "analysis/frame/spectra.h"
#include "song/unit_conversion.h"

namespace analysis_test {

inline void SetUpTrack(int32_t rate, uint16_t maxNotes = 12) {
  TLResetAnalysisGlobals();
  TLFreeFilterBank();
  const int32_t hop = TLDefaultHop(rate);
  const int32_t fpb = TLDefaultFramesPerBlock(static_cast<double>(hop) / rate);
  TLSetupAnalysis(rate, hop, fpb, 20.6f, 20000.0f, maxNotes);
  TLBuildFilterBank();
  TLComputeFrameSpectra(nullptr, 0, 0);
}

inline void TearDownTrack() {
  TLFreeFilterBank();
  TLFreeFrameSpectrumWindows();
  TLResetAnalysisGlobals();
}

// A test on a 44100 Hz track (as SetUpTrack) with one analysis context, `ctx_`.
class TrackContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpTrack(44100);
    ASSERT_TRUE(TLInitAnalysisContext(&ctx_));
  }
  void TearDown() override {
    TLFreeAnalysisContext(&ctx_);
    TearDownTrack();
  }
  // Loads `x` as the job's samples, from sample 0 and frame 0.
  void LoadSamples(const std::vector<float>& x) {
    TLLoadJob(&ctx_, x.data(), static_cast<int64_t>(x.size()), 0, 0, false);
  }
  TLAnalysisContext ctx_;
};

// A sinusoid component: amplitude (16-bit scale), frequency at sample 0 (Hz), glide (Hz per
// second), phase at sample 0 (radians); active in [startSample, endSample) (end -1 = all).
struct Partial {
  double amplitude = 10000.0;
  double freqHz = 440.0;
  double glideHzPerSecond = 0.0;
  double phase = 0.0;
  int64_t startSample = 0;
  int64_t endSample = -1;
};

inline std::vector<float> MakeSignal(int64_t count, double rate, const std::vector<Partial>& partials,
                                     double noiseAmplitude = 0.0, uint32_t seed = 1) {
  std::vector<float> x(static_cast<size_t>(count), 0.0f);
  for (const Partial& p : partials) {
    const int64_t end = p.endSample < 0 ? count : std::min(count, p.endSample);
    for (int64_t n = p.startSample; n < end; ++n) {
      const double t = n / rate;
      const double phase = p.phase + 2.0 * M_PI * (p.freqHz * t + 0.5 * p.glideHzPerSecond * t * t);
      x[n] += static_cast<float>(p.amplitude * std::sin(phase));
    }
  }
  if (noiseAmplitude > 0.0) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-noiseAmplitude, noiseAmplitude);
    for (float& v : x) v += static_cast<float>(u(rng));
  }
  return x;
}

// Appends a spectral peak at `freqHz` with the given amplitude (and the frequency as its
// measure) to a frame's peak list; null when the frame has no list.
inline TLSpectralPeak* PlantPeak(TLAnalysisContext* ctx, int32_t frame, float freqHz, double amplitude) {
  uint16_t* count = nullptr;
  TLSpectralPeak* list = TLPeakList(ctx, frame, &count);
  if (list == nullptr) {
    return nullptr;
  }
  TLSpectralPeak& p = list[(*count)++];
  p = TLSpectralPeak{};
  p.frequency = freqHz;
  p.pitch = FrequencyToPitch(freqHz, 440.0f);
  p.amplitude = amplitude;
  p.measure = freqHz;
  return &p;
}

// Phase difference wrapped into (-pi, pi].
inline double PhaseError(double a, double b) {
  double d = std::fmod(a - b, 2.0 * M_PI);
  if (d > M_PI) d -= 2.0 * M_PI;
  if (d <= -M_PI) d += 2.0 * M_PI;
  return d;
}

}  // namespace analysis_test
