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

void BM_MeasureSinusoid(benchmark::State& state) {
  const bool weighted = state.range(0) != 0;
  const bool gliding = state.range(1) != 0;
  TLResetAnalysisGlobals();
  const int32_t hop = TLDefaultHop(kRate);
  TLSetupAnalysis(kRate, hop, TLDefaultFramesPerBlock(static_cast<double>(hop) / kRate), 20.6f, 20000.0f, 12);
  TLBuildFilterBank();
  TLAnalysisContext ctx;
  if (!TLInitAnalysisContext(&ctx)) {
    state.SkipWithError("no context");
    return;
  }
  std::vector<float> x(static_cast<size_t>(g_TLAnalysis.jobSampleCount));
  for (size_t n = 0; n < x.size(); ++n)
    x[n] = static_cast<float>(9000.0 * std::sin(2.0 * M_PI * 1234.5 * n / kRate));
  TLLoadJobSamples(&ctx, x.data(), static_cast<int64_t>(x.size()), 0, 0, false);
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

}  // namespace
