// Time of one harmonic amplitude sharing with limits and a reference, as the resolution of shared
// peaks calls it for every harmonic of a candidate, on a set of decaying series of varied length.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "analysis/analysis_globals.h"
#include "analysis/candidates/amplitude_sharing.h"
#include "analysis/candidates/candidate_types.h"

namespace {

constexpr int kN = kTLSeriesHarmonics;

struct Input {
  double measured[kN];
  double reference[kN];
  int count;
};

std::vector<Input> MakeInputs() {
  std::vector<Input> inputs;
  for (int count = 8; count <= kN; count += 4) {
    for (int variant = 0; variant < 4; ++variant) {
      Input in{};
      in.count = count;
      for (int h = 1; h <= count; ++h) {
        const bool missing = (h * 7 + variant) % 9 == 0;
        in.measured[h - 1] = missing ? 0.0 : 1000.0 / std::pow(h, 1.0 + 0.25 * variant);
        in.reference[h - 1] = h % 3 == variant % 3 ? 0.5 * in.measured[h - 1] : in.measured[h - 1];
      }
      inputs.push_back(in);
    }
  }
  return inputs;
}

void BM_ShareWithLimits(benchmark::State& state) {
  g_TLMaxNotes = 12;
  const TLAnalysisSettings settings = TLReadAnalysisSettings();
  const std::vector<Input> inputs = MakeInputs();
  TLHarmonicCandidate candidate{};
  double shared[kN];
  double limits[kN];
  size_t i = 0;
  for (auto _ : state) {
    const Input& in = inputs[i];
    TLShareHarmonicAmplitudes(settings, in.measured, shared, nullptr, in.count, &candidate, 220.0f,
                              in.reference, limits, 2, 48);
    benchmark::DoNotOptimize(shared);
    benchmark::DoNotOptimize(limits);
    i = i + 1 == inputs.size() ? 0 : i + 1;
  }
}
BENCHMARK(BM_ShareWithLimits);

}  // namespace
