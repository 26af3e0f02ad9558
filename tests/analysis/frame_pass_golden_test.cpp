// The frame pass's peaks on a fixed set of signals (tone, chord, piano-like, noise, glide; two
// consecutive blocks of the piano-like signal, one block of the others; every fourth frame of the
// noise, whose frames hold some 190 peaks each), against the peaks recorded in
// fixtures/frame_pass_golden.txt: any change to the measurement that is more than a change of summation order
// shows here.
//
// Recording the fixture again (only when a change of results is intended):
//   MELO_WRITE_GOLDEN=tests/analysis/fixtures/frame_pass_golden.txt
//   test_analysis --gtest_filter='FramePassGolden*'   (with that variable set)
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/analysis_context.h"
#include "analysis/analysis_globals.h"
#include "analysis/context_setup.h"
#include "analysis/frame/frame_spectral_pass.h"
#include "analysis_fixture.h"

using analysis_test::MakeSignal;
using analysis_test::Partial;

namespace {

constexpr double kRate = 44100.0;

struct GoldenPeak {
  int32_t frame = 0;
  double frequency = 0.0;
  double amplitude = 0.0;
};

// Decaying notes with slightly stretched harmonics, struck one after another.
std::vector<float> PianoLike(int64_t count) {
  std::vector<float> x(static_cast<size_t>(count), 0.0f);
  struct Note {
    double f0;
    double onsetSeconds;
  };
  for (const Note& note : {Note{261.63, 0.0}, Note{329.63, 0.21}, Note{196.0, 0.47}, Note{523.25, 0.66}}) {
    const auto onset = static_cast<int64_t>(note.onsetSeconds * kRate);
    for (int h = 1; h <= 10; ++h) {
      const double f = h * note.f0 * std::sqrt(1.0 + 0.0004 * h * h);
      if (f > 15000.0) break;
      const double amplitude = 7000.0 / std::pow(h, 1.3);
      const double decay = 1.0 / (0.6 / h + 0.2);
      for (int64_t n = onset; n < count; ++n) {
        const double t = (n - onset) / kRate;
        x[static_cast<size_t>(n)] +=
            static_cast<float>(amplitude * std::exp(-decay * t) * std::sin(2.0 * M_PI * f * t + 0.3 * h));
      }
    }
  }
  return x;
}

std::vector<float> MakeGoldenSignal(const std::string& name, int64_t count) {
  if (name == "tone") return MakeSignal(count, kRate, {Partial{10000.0, 440.0, 0.0, 0.9}});
  if (name == "chord") {
    std::vector<Partial> partials;
    for (double f0 : {261.63, 329.63, 392.0}) {
      for (int h = 1; h <= 6; ++h) partials.push_back(Partial{4000.0 / h, f0 * h, 0.0, 0.1 * h});
    }
    return MakeSignal(count, kRate, partials);
  }
  if (name == "piano") return PianoLike(count);
  if (name == "noise") return MakeSignal(count, kRate, {}, 2000.0, 7);
  // glide: 300 Hz rising at 250 Hz per second, with a second harmonic.
  return MakeSignal(count, kRate, {Partial{8000.0, 300.0, 250.0, 0.2}, Partial{3000.0, 600.0, 500.0, 1.0}});
}

const char* const kSignals[] = {"tone", "chord", "piano", "noise", "glide"};

std::string FixturePath() {
  return std::string(MELO_SOURCE_DIR "/tests/analysis/fixtures/frame_pass_golden.txt");
}

// Runs the pass over the signal's blocks; the peaks of the recorded frames of each block.
std::vector<GoldenPeak> RunSignal(const std::string& name) {
  const int blocks = name == "piano" ? 2 : 1;
  const int32_t frameStep = name == "noise" ? 4 : 1;
  analysis_test::SetUpTrack(44100);
  TLAnalysisContext ctx;
  std::vector<GoldenPeak> peaks;
  if (!TLInitAnalysisContext(&ctx)) {
    ADD_FAILURE() << "no context";
    return peaks;
  }
  const int32_t fpb = g_TLAnalysis.framesPerBlock;
  const int64_t blockSamples = static_cast<int64_t>(fpb) * g_TLAnalysis.hop;
  const auto x = MakeGoldenSignal(name, (blocks - 1) * blockSamples + g_TLAnalysis.jobSampleCount);
  for (int block = 0; block < blocks; ++block) {
    TLLoadJob(&ctx, x.data() + block * blockSamples, g_TLAnalysis.jobSampleCount, block * fpb, block,
              block > 0);
    TLFramePass(&ctx);
    for (int32_t t = ctx.firstFrame; t < ctx.endFrame; t += frameStep) {
      int32_t count = 0;
      const TLSpectralPeak* list = TLPeakList(&ctx, t, &count);
      for (int32_t i = 0; i < count; ++i)
        peaks.push_back(GoldenPeak{t, list[i].frequency, list[i].amplitude});
    }
  }
  TLFreeAnalysisContext(&ctx);
  analysis_test::TearDownTrack();
  return peaks;
}

// Fixture lines: "signal <name> <count>", then one "<frame> <frequency> <amplitude>" per peak.
std::vector<std::pair<std::string, std::vector<GoldenPeak>>> ReadFixture(const std::string& path) {
  std::vector<std::pair<std::string, std::vector<GoldenPeak>>> result;
  std::ifstream in(path);
  std::string word;
  while (in >> word) {
    if (word != "signal") break;
    std::string name;
    size_t count = 0;
    in >> name >> count;
    std::vector<GoldenPeak> peaks(count);
    for (GoldenPeak& p : peaks) in >> p.frame >> p.frequency >> p.amplitude;
    if (!in) break;
    result.emplace_back(name, std::move(peaks));
  }
  return result;
}

TEST(FramePassGolden, PeaksMatchTheRecordedOnes) {
  if (const char* out = std::getenv("MELO_WRITE_GOLDEN")) {
    FILE* f = std::fopen(out, "w");
    ASSERT_NE(f, nullptr);
    for (const char* name : kSignals) {
      const auto peaks = RunSignal(name);
      std::fprintf(f, "signal %s %zu\n", name, peaks.size());
      for (const GoldenPeak& p : peaks) std::fprintf(f, "%d %.9g %.12g\n", p.frame, p.frequency, p.amplitude);
    }
    std::fclose(f);
    GTEST_SKIP() << "fixture written to " << out;
  }
  const auto golden = ReadFixture(FixturePath());
  ASSERT_EQ(golden.size(), std::size(kSignals)) << FixturePath();
  for (const auto& [name, expected] : golden) {
    SCOPED_TRACE(name);
    const auto peaks = RunSignal(name);
    ASSERT_EQ(peaks.size(), expected.size());
    int failures = 0;
    for (size_t i = 0; i < peaks.size() && failures < 10; ++i) {
      const GoldenPeak& p = peaks[i];
      const GoldenPeak& e = expected[i];
      const bool same = p.frame == e.frame && std::fabs(p.frequency - e.frequency) <= 1e-6 * e.frequency &&
                        std::fabs(p.amplitude - e.amplitude) <= 1e-9 * e.amplitude;
      if (!same) {
        ++failures;
        ADD_FAILURE() << "peak " << i << ": frame " << p.frame << " " << p.frequency << " Hz amplitude "
                      << p.amplitude << ", recorded frame " << e.frame << " " << e.frequency
                      << " Hz amplitude " << e.amplitude;
      }
    }
  }
}

}  // namespace
