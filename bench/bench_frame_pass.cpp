// The frame spectral pass per second of audio (mono, 44.1 kHz): a single tone, a chord and noise.
// Each iteration analyses as many consecutive blocks as one second of audio takes; the reported
// time is therefore the cost of one second of audio.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "analysis/analysis_context.h"
#include "analysis/analysis_globals.h"
#include "analysis/frame_spectral_pass.h"
#include "analysis_bench_setup.h"

namespace {

constexpr int kRate = 44100;

enum class Material { kTone, kChord, kNoise };

std::vector<float> MakeAudio(Material material, int64_t count) {
  std::vector<float> x(static_cast<size_t>(count), 0.0f);
  auto addSine = [&](double amplitude, double freqHz) {
    for (int64_t n = 0; n < count; ++n) {
      x[static_cast<size_t>(n)] += static_cast<float>(amplitude * std::sin(2.0 * M_PI * freqHz * n / kRate));
    }
  };
  switch (material) {
    case Material::kTone:
      addSine(10000.0, 440.0);
      break;
    case Material::kChord:
      // C major triad with six harmonics each, falling 6 dB per harmonic.
      for (double f0 : {261.63, 329.63, 392.0}) {
        for (int h = 1; h <= 6; ++h) addSine(4000.0 / h, f0 * h);
      }
      break;
    case Material::kNoise: {
      std::mt19937 rng(5);
      std::normal_distribution<double> g(0.0, 3000.0);
      for (float& v : x) v = static_cast<float>(g(rng));
      break;
    }
  }
  return x;
}

void BM_FramePassPerSecond(benchmark::State& state) {
  const auto material = static_cast<Material>(state.range(0));
  TLAnalysisContext ctx;
  if (!SetUpAnalysisBench(kRate, &ctx)) {
    state.SkipWithError("no context");
    return;
  }
  const int32_t hop = g_TLAnalysis.hop;
  const int32_t fpb = g_TLAnalysis.framesPerBlock;
  const int64_t blockSamples = static_cast<int64_t>(fpb) * hop;
  const int blocks = static_cast<int>((kRate + blockSamples - 1) / blockSamples);
  const int64_t extra = static_cast<int64_t>(g_TLAnalysis.extraFrames) * hop;
  const auto audio = MakeAudio(material, extra + blocks * blockSamples + g_TLAnalysis.jobSampleCount);
  int64_t peaks = 0;
  for (auto _ : state) {
    for (int b = 0; b < blocks; ++b) {
      TLLoadJobSamples(&ctx, audio.data() + b * blockSamples, g_TLAnalysis.jobSampleCount, b * fpb, b, b > 0);
      TLFramePass(&ctx);
      for (uint16_t c : ctx.peakCounts) peaks += c;
    }
  }
  // Seconds of audio analysed per second of run time (above 1: faster than real time).
  state.counters["realtime_factor"] = benchmark::Counter(static_cast<double>(blocks * blockSamples) / kRate,
                                                         benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peaks_per_block"] =
      benchmark::Counter(static_cast<double>(peaks) / blocks, benchmark::Counter::kAvgIterations);
  TearDownAnalysisBench(&ctx);
}

BENCHMARK(BM_FramePassPerSecond)
    ->ArgName("material")
    ->Arg(static_cast<int>(Material::kTone))
    ->Arg(static_cast<int>(Material::kChord))
    ->Arg(static_cast<int>(Material::kNoise))
    ->Unit(benchmark::kMillisecond);

}  // namespace
