// Signal-processing primitives and frame spectra: transforms against a direct DFT, windows, phase
// wrap, stretched harmonics, the note table, layouts and the frame spectrum's peak map.
#include "analysis/frame/spectra.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "analysis/analysis_context.h"
#include "analysis/analysis_globals.h"
#include "analysis/frame/sinusoid_measure.h"
#include "analysis_fixture.h"

namespace {

std::vector<std::complex<double>> DirectDft(const std::vector<double>& x) {
  const size_t n = x.size();
  std::vector<std::complex<double>> out(n);
  for (size_t k = 0; k < n; ++k) {
    std::complex<double> sum = 0.0;
    for (size_t i = 0; i < n; ++i) sum += x[i] * std::polar(1.0, -2.0 * M_PI * double(k * i % n) / n);
    out[k] = sum;
  }
  return out;
}

TEST(Transforms, ForwardAndInverseAgreeWithADirectDft) {
  std::mt19937 rng(42);
  std::uniform_real_distribution<double> u(-1000.0, 1000.0);
  TLFftWork work;
  for (int length : {8, 64, 512, 1024}) {
    SCOPED_TRACE(length);
    std::vector<double> x(static_cast<size_t>(length));
    for (double& v : x) v = u(rng);
    const auto reference = DirectDft(x);
    double scale = 0.0;
    for (const auto& c : reference) scale = std::max(scale, std::abs(c));
    for (TLFftWork* w : {&work, static_cast<TLFftWork*>(nullptr)}) {
      std::vector<TLComplex> out(static_cast<size_t>(length));
      TLRealFft(out.data(), x.data(), length, w);
      for (int k = 0; k < length; ++k) {
        ASSERT_NEAR(out[k].re, reference[k].real(), 1e-5 * scale) << "bin " << k;
        ASSERT_NEAR(out[k].im, reference[k].imag(), 1e-5 * scale) << "bin " << k;
      }
      std::vector<double> back(static_cast<size_t>(length));
      TLRealInverseFft(back.data(), out.data(), length, w);
      for (int i = 0; i < length; ++i) ASSERT_NEAR(back[i], x[i], 1e-3) << "sample " << i;
    }
  }
}

TEST(Windows, HannEndsAtZeroAndPeaksAtOne) {
  for (int n : {2, 9, 10, 257}) {
    std::vector<double> w(static_cast<size_t>(n));
    TLHannWindow(w.data(), n);
    EXPECT_EQ(w.front(), 0.0);
    EXPECT_EQ(w.back(), 0.0);
    if (n % 2 == 1) {
      EXPECT_EQ(w[n / 2], 1.0);
    }
    for (int i = 0; i < n; ++i) EXPECT_NEAR(w[i], w[n - 1 - i], 1e-12);
  }
  std::vector<double> w(5);
  TLHannWindow(w.data(), 5);
  EXPECT_NEAR(w[1], 0.5, 1e-12);
}

TEST(Primitives, WrapPhaseAndStretchedHarmonics) {
  EXPECT_NEAR(WrapPhase(-0.1), 2.0 * M_PI - 0.1, 1e-12);
  EXPECT_EQ(WrapPhase(2.0 * M_PI), 0.0);
  EXPECT_EQ(WrapPhase(4.0 * M_PI - 1e-9), 6.283185207179586);
  EXPECT_NEAR(WrapPhase(7.0), 7.0 - 2.0 * M_PI, 1e-12);
  EXPECT_NEAR(WrapPhase(-13.0), -13.0 + 6.0 * M_PI, 1e-12);
  EXPECT_NEAR(HarmonicPartialFrequency(1, 3, 0.001, 100.0), 302.4, 1e-9);
  EXPECT_EQ(HarmonicPartialFrequency(1, 3, 0.0, 100.0), 300.0);
  EXPECT_EQ(HarmonicPartialFrequency(5, 3, 0.001, 100.0), 100.0);
  EXPECT_EQ(HarmonicPartialFrequency(2, 3, 0.001, 100.0), 0.0);
  EXPECT_EQ(TLHarmonicTrimFactor(), 1.0);
  TLComplex p = TLComplexMultiply({1.0, 2.0}, {3.0, -1.0});
  EXPECT_EQ(p.re, 5.0);
  EXPECT_EQ(p.im, 5.0);
  TLComplex v[1] = {{0.0, -2.0}};
  TLToMagnitudePhase(v, 1);
  EXPECT_EQ(v[0].re, 2.0);
  EXPECT_NEAR(v[0].im, -M_PI / 2, 1e-12);
}

TEST(Primitives, NoteTableAndSpacing) {
  const float* table = TLNoteFrequencyTable();
  EXPECT_FLOAT_EQ(table[69], 440.0f);
  EXPECT_FLOAT_EQ(table[9], 13.75f);
  // The spacing above note n is table[n] x (2^(1/12) - 1).
  EXPECT_FLOAT_EQ(TLNoteFrequencyAtSpacing(26.16f, 1.0f), table[69]);
  EXPECT_EQ(TLNoteFrequencyAtSpacing(1e6f, 1.0f), 40000.0f);
  const TLMeterWindow m = TLMeterWindowTime(1.0f / 64.0f);
  // 1/64 s: b = 344, L = 256, spacing 43 Hz first falls under a note at or below 82.5 Hz after
  // halving to 10.77 Hz (note 44, 174.6 Hz, is too high; 2.69 Hz sits at note 22).
  EXPECT_GE(m.factor, 1);
  EXPECT_NEAR(m.seconds, 256.0 * m.factor / 22050.0, 1e-12);
  EXPECT_LE(TLNoteFrequencyAtSpacing(static_cast<float>(11025.0 / 256 / m.factor), 1.0f), 82.5f);
}

TEST(Layouts, FollowTheSpectrumSizeAt44100) {
  analysis_test::SetUpTrack(44100);
  EXPECT_EQ(g_TLAnalysis.hop, 512);
  EXPECT_EQ(g_TLAnalysis.spectrumSize, 2048);
  EXPECT_NEAR(g_TLAnalysis.binWidth, 10.7666, 1e-3);
  const struct { int type, window, transform; } rows[] = {{0, 1024, 2048}, {1, 2048, 4096}, {2, 4096, 8192}};
  for (const auto& row : rows) {
    const TLSpectralLayout l = TLGetSpectralLayout(row.type);
    EXPECT_EQ(l.windowLength, row.window);
    EXPECT_EQ(l.transformLength, row.transform);
    EXPECT_EQ(l.stepSamples, 512);
    EXPECT_NEAR(l.binWidth, 44100.0 / row.transform, 1e-9);
  }
  EXPECT_EQ(g_TLAnalysis.spectralStepFrames, 1);
  // Window length: 30 periods, between 0.025 s and 0.15 s.
  EXPECT_EQ(TLAnalysisWindowLength(false, 0.0f), 0);
  EXPECT_EQ(TLAnalysisWindowLength(false, 440.0f), static_cast<int>(30.0 * 44100 / 440 + 0.5001));
  EXPECT_EQ(TLAnalysisWindowLength(false, 30.0f), static_cast<int>(0.15 * 44100 + 0.5001));
  EXPECT_EQ(TLAnalysisWindowLength(false, 5000.0f), static_cast<int>(0.025 * 44100 + 0.5001));
  EXPECT_EQ(TLAnalysisWindowLength(true, 30.0f), static_cast<int>(0.035 * 44100 + 0.5001));
  EXPECT_EQ(TLGetSpectrumSize(48000), 2048);
  EXPECT_EQ(TLGetSpectrumSize(96000), 4096);
  analysis_test::TearDownTrack();
}

// Extreme inputs take the nearest bound instead of overflowing the conversion to samples: a
// frequency so low that its 30 periods do not fit in an int gets the longest window, and a huge
// meter window time gets the longest meter window (32768 samples at 22050 Hz, no halving).
TEST(Layouts, ExtremeInputsTakeTheBounds) {
  analysis_test::SetUpTrack(44100);
  const int longest = static_cast<int>(0.15 * 44100 + 0.5001);
  const int floorLength = static_cast<int>(0.025 * 44100 + 0.5001);
  const struct {
    float freqHz;
    int expected;
  } windows[] = {{1e-6f, longest}, {1e-30f, longest}, {-440.0f, floorLength}};
  for (const auto& w : windows) {
    EXPECT_EQ(TLAnalysisWindowLength(false, w.freqHz), w.expected) << w.freqHz;
  }
  for (float seconds : {1e6f, 1e9f, 1e30f}) {
    const TLMeterWindow m = TLMeterWindowTime(seconds);
    EXPECT_EQ(m.factor, 1) << seconds;
    EXPECT_DOUBLE_EQ(m.seconds, 32768.0 / 22050.0) << seconds;
  }
  analysis_test::TearDownTrack();
}

class FrameSpectraTest : public analysis_test::TrackContextTest {};

// A sine gives one bin peak at its frequency (the strongest of the peaks folded onto its entry)
// with a level near amplitude x N / 2, and the resolution-1 bin level around it.
TEST_F(FrameSpectraTest, SineGivesOnePeakAtItsFrequency) {
  const auto x =
      analysis_test::MakeSignal(g_TLAnalysis.jobSampleCount, 44100.0, {{10000.0, 1000.0}, {3000.0, 150.0}});
  LoadSamples(x);
  const int32_t frame = ctx_.firstFrame + 3;
  TLComputeFrameSpectra(&ctx_, 0, static_cast<int64_t>(frame) * g_TLAnalysis.hop);
  const TLBinPeak* row = TLBinPeakRow(&ctx_, frame);
  ASSERT_NE(row, nullptr);
  // Window side lobes also pass the peak threshold; the two tones stand far above them.
  const double threshold = g_TLAnalysis.spectrumSize * 2.0 * 0.7071067812 * 8.0;
  float strongest = 0.0f;
  for (int i = 0; i < g_TLAnalysis.spectrumSize; ++i) strongest = std::max(strongest, row[i].level);
  int strong = 0;
  for (int i = 0; i < g_TLAnalysis.spectrumSize; ++i) {
    if (row[i].level <= 0.0f) continue;
    EXPECT_GE(row[i].level, threshold * 0.999);
    EXPECT_EQ(row[i].pan, 0);
    if (row[i].level < 0.1f * strongest) continue;
    ++strong;
    const bool high = std::fabs(row[i].frequency - 1000.0f) < 3.0f;
    const bool low = std::fabs(row[i].frequency - 150.0f) < 3.0f;
    EXPECT_TRUE(high || low) << row[i].frequency;
    if (high) {
      EXPECT_EQ(i, TLFrequencyToBin(row[i].frequency));
    }
  }
  EXPECT_EQ(strong, 2);
  const TLSpectrumBin* bins = TLSpectrumRow(&ctx_, 1, frame);
  const int k = TLFrequencyToBin(1000.0f);
  EXPECT_NEAR(bins[k].level, 10000.0 * g_TLAnalysis.spectrumSize / 2.0, 0.15 * 10000.0 * 1024.0);
  // Cached: a second call gives the same values without a change.
  const float level = bins[k].level;
  TLComputeFrameSpectra(&ctx_, 0, static_cast<int64_t>(frame) * g_TLAnalysis.hop);
  EXPECT_EQ(TLSpectrumRow(&ctx_, 1, frame)[k].level, level);
}

TEST_F(FrameSpectraTest, FramesBeforeTheBufferSeeZeros) {
  const auto x = analysis_test::MakeSignal(g_TLAnalysis.jobSampleCount, 44100.0, {{10000.0, 1000.0}});
  LoadSamples(x);
  // Frame 0's windows start before sample 0: the missing part is zero, so the level is lower than
  // in a frame fully inside the buffer.
  ctx_.rowFirstFrame = 0;
  TLComputeFrameSpectra(&ctx_, 0, 0);
  TLComputeFrameSpectra(&ctx_, 0, 20 * g_TLAnalysis.hop);
  const int k = TLFrequencyToBin(1000.0f);
  const float edge = TLSpectrumRow(&ctx_, 2, 0)[2 * k + 1].level;
  const float inside = TLSpectrumRow(&ctx_, 2, 20)[2 * k + 1].level;
  EXPECT_GT(inside, 0.0f);
  EXPECT_LT(edge, 0.8f * inside);
}

}  // namespace
