// Candidate search time per frame (mono, 44.1 kHz) for chords of 1, 3 and 6 notes of eight
// harmonics each. The frame pass runs once at set-up; each iteration searches one frame of the
// block (cycling through the block's frames, with the candidate history carried along) on a fresh
// copy of that frame's peaks.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "analysis/analysis_context.h"
#include "analysis/analysis_globals.h"
#include "analysis/candidates/candidate_search.h"
#include "analysis/context_setup.h"
#include "analysis/frame/frame_spectral_pass.h"
#include "analysis_bench_setup.h"

namespace {

constexpr int kRate = 44100;

std::vector<float> MakeChord(int notes, int64_t count) {
  static constexpr double kFundamentals[6] = {130.81, 164.81, 196.0, 261.63, 329.63, 392.0};
  static constexpr int kOrder[6] = {3, 4, 5, 0, 1, 2};  // C4 first, then E4, G4, the lower octave
  std::vector<float> x(static_cast<size_t>(count), 0.0f);
  for (int i = 0; i < notes; ++i) {
    const double f0 = kFundamentals[kOrder[i]];
    for (int h = 1; h <= 8; ++h) {
      const double amplitude = 3000.0 / std::pow(h, 1.5);
      for (int64_t n = 0; n < count; ++n) {
        x[static_cast<size_t>(n)] +=
            static_cast<float>(amplitude * std::sin(2.0 * M_PI * f0 * h * n / kRate + h));
      }
    }
  }
  return x;
}

void BM_CandidateSearchPerFrame(benchmark::State& state) {
  const int notes = static_cast<int>(state.range(0));
  TLAnalysisContext ctx;
  if (!SetUpAnalysisBench(kRate, &ctx)) {
    state.SkipWithError("no context");
    return;
  }
  const auto audio = MakeChord(notes, g_TLAnalysis.jobSampleCount);
  TLLoadJob(&ctx, audio.data(), g_TLAnalysis.jobSampleCount, 0, 0, false);
  TLFramePass(&ctx);
  const int32_t frames = ctx.endFrame - ctx.firstFrame;
  std::vector<std::vector<TLSpectralPeak>> original(static_cast<size_t>(frames));
  for (int32_t i = 0; i < frames; ++i) {
    int32_t count = 0;
    const TLSpectralPeak* peaks = TLPeakList(&ctx, ctx.firstFrame + i, &count);
    original[static_cast<size_t>(i)].assign(peaks, peaks + count);
  }
  std::vector<TLSpectralPeak> peaks(kTLMaxPeaksPerFrame);
  std::vector<TLFrameCandidate> accepted(kTLMaxFrameCandidates);
  std::vector<TLCandidateHistory> ring(static_cast<size_t>(TLCandidateHistoryFrames()));
  int32_t i = 0;
  int64_t found = 0;
  for (auto _ : state) {
    const auto& source = original[static_cast<size_t>(i)];
    std::copy(source.begin(), source.end(), peaks.begin());
    auto peakCount = static_cast<uint16_t>(source.size());
    uint16_t count = 0;
    TLSearchFrameCandidates(&ctx, peaks.data(), &peakCount, accepted.data(), &count, ctx.firstFrame + i,
                            ring.data(), static_cast<int32_t>(ring.size()));
    found += count;
    i = (i + 1) % frames;
  }
  state.counters["candidates_per_frame"] =
      benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
  TearDownAnalysisBench(&ctx);
}

BENCHMARK(BM_CandidateSearchPerFrame)
    ->ArgName("notes")
    ->Arg(1)
    ->Arg(3)
    ->Arg(6)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
