// The inner loop of the analysis: one time-domain sinusoid measurement, in its four forms
// (weighted or not, steady or gliding), reported per sample of the measured segment.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "analysis/analysis_context.h"
#include "analysis/analysis_globals.h"
#include "analysis/analysis_setup.h"
#include "analysis/context_setup.h"
#include "analysis/frame/filter_bank.h"
#include "analysis/frame/sinusoid_measure.h"

namespace {

constexpr int kRate = 44100;
constexpr int kSegment = 4096;

// The analysis set up at kRate and a context whose job holds signal(t) (t in seconds) at every
// sample; false (the benchmark skipped) when the context cannot be made.
template <class Signal>
bool SetUpContext(benchmark::State& state, TLAnalysisContext& ctx, Signal signal) {
  TLResetAnalysisGlobals();
  const int32_t hop = TLDefaultHop(kRate);
  TLSetupAnalysis(kRate, hop, TLDefaultFramesPerBlock(static_cast<double>(hop) / kRate), 20.6f, 20000.0f, 12);
  TLBuildFilterBank();
  if (!TLInitAnalysisContext(&ctx)) {
    state.SkipWithError("no context");
    return false;
  }
  std::vector<float> x(static_cast<size_t>(g_TLAnalysis.jobSampleCount));
  for (size_t n = 0; n < x.size(); ++n) x[n] = static_cast<float>(signal(static_cast<double>(n) / kRate));
  TLLoadJob(&ctx, x.data(), static_cast<int64_t>(x.size()), 0, 0, false);
  return true;
}

void BM_MeasureSinusoid(benchmark::State& state) {
  const bool weighted = state.range(0) != 0;
  const bool gliding = state.range(1) != 0;
  TLAnalysisContext ctx;
  if (!SetUpContext(state, ctx, [](double t) { return 9000.0 * std::sin(2.0 * M_PI * 1234.5 * t); })) return;
  const int32_t hop = g_TLAnalysis.hop;
  const int32_t frame = 70;
  double sink = 0.0;
  for (auto _ : state) {
    TLSinusoidProbe probe;
    probe.frequency = 1234.5f;
    probe.segmentStart = frame * hop;
    probe.segmentEnd = probe.segmentStart + kSegment;
    probe.band = -1;
    if (gliding) {
      for (double& c : probe.chirp) c = 1e-9;
    }
    TLMeasureSinusoid(ctx.bank, frame, probe, weighted, false, false);
    sink += probe.amplitude;
  }
  benchmark::DoNotOptimize(sink);
  state.SetItemsProcessed(state.iterations() * kSegment);
  TLFreeAnalysisContext(&ctx);
  TLFreeFilterBank();
}

BENCHMARK(BM_MeasureSinusoid)->ArgNames({"weighted", "gliding"})->ArgsProduct({{0, 1}, {0, 1}});

// The frequency refinement of a peak's sinusoid over a frame's measuring segment, as the frame pass
// runs it: a gliding track of a few frames, a 14 Hz search at a peak's resolution, reported per
// refinement.
void BM_RefineFrequency(benchmark::State& state) {
  TLAnalysisContext ctx;
  const bool made = SetUpContext(state, ctx, [](double t) {
    return 9000.0 * std::sin(2.0 * M_PI * (440.0 + 3.0 * t) * t) + 3000.0 * std::sin(2.0 * M_PI * 1320.5 * t);
  });
  if (!made) return;
  const int32_t frame = 70;
  const TLSegment segment = TLWindowSegment(frame, false, 440.0f);
  const TLFrameRange frames = TLSamplesToFrames(segment.start, segment.end);
  double sink = 0.0;
  for (auto _ : state) {
    TLSinusoidProbe probe;
    probe.band = TLChooseDecimationBand(true, 440.0f);
    probe.segmentStart = segment.start;
    probe.segmentEnd = segment.end;
    for (int32_t f = frames.first; f < frames.end && f - frames.first < kTLChirpFrames; ++f) {
      probe.chirp[f - frames.first] = 440.0 + 0.2 * (f - frame);
    }
    TLRefineFrequency(ctx.bank, frame, probe, 3, 433.0f, 447.0f, 433.0f / 17732.766f, 0.0);
    sink += probe.amplitude;
  }
  benchmark::DoNotOptimize(sink);
  state.SetItemsProcessed(state.iterations());
  TLFreeAnalysisContext(&ctx);
  TLFreeFilterBank();
}

BENCHMARK(BM_RefineFrequency);

}  // namespace
