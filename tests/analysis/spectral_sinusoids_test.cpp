// Sinusoids from spectral peaks: the strongest-first creation with its level floor, the edge
// rejection of the refinement, tracking through a missing frame, and the re-measurement.
#include "analysis/frame/spectral_sinusoids.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/analysis_context.h"
#include "analysis/analysis_globals.h"
#include "analysis_fixture.h"
#include "song/unit_conversion.h"

using analysis_test::MakeSignal;
using analysis_test::Partial;

namespace {

class SpectralSinusoidsTest : public analysis_test::TrackContextTest {
 protected:
  void Load(const std::vector<Partial>& partials) {
    const auto x = MakeSignal(g_TLAnalysis.jobSampleCount, 44100.0, partials, 0.0, 5);
    LoadSamples(x);
  }
  // Plants a bin peak of the given amplitude (as a level) at its own bin.
  TLBinPeak& PlantBin(int32_t frame, float freqHz, double amplitude) {
    TLBinPeak* row = TLBinPeakRow(&ctx_, frame);
    TLBinPeak& b = row[TLFrequencyToBin(freqHz)];
    b.frequency = freqHz;
    b.level = static_cast<float>(amplitude * 2.0 * g_TLAnalysis.spectrumSize * 0.7071067812);
    return b;
  }
  void OrderBins(std::initializer_list<float> freqs) {
    int i = 0;
    for (float f : freqs) ctx_.binOrder[i++] = TLFrequencyToBin(f);
    for (; i < g_TLAnalysis.binsUsed; ++i) ctx_.binOrder[i] = TLFrequencyToBin(5000.0f);
  }
  TLSpectralPeak& PlantPeak(int32_t frame, float freqHz, double amplitude) {
    return *analysis_test::PlantPeak(&ctx_, frame, freqHz, amplitude);
  }
};

TEST_F(SpectralSinusoidsTest, MeasuresTheStrongestBinPeak) {
  Load({Partial{10000.0, 440.0}});
  const int32_t t = ctx_.firstFrame + 20;
  PlantBin(t, 441.0f, 9000.0);
  PlantBin(t, 1000.0f, 10.0);
  OrderBins({441.0f, 1000.0f});
  int32_t position = -1;
  TLSinusoidProbe out;
  ASSERT_TRUE(TLNextPeakSinusoid(&ctx_, t, out, position));
  EXPECT_EQ(position, 0);
  EXPECT_NEAR(out.frequency, 440.0f, 0.1f);
  EXPECT_NEAR(out.amplitude, 10000.0, 100.0);
  EXPECT_EQ(out.explainedEnergy, 441.0);  // the bin peak's frequency
  EXPECT_EQ(out.pan, 0);
  EXPECT_EQ(TLBinPeakRow(&ctx_, t)[TLFrequencyToBin(441.0f)].level, 0.0f);  // consumed
}

TEST_F(SpectralSinusoidsTest, LevelBelowOneStepEndsTheFrame) {
  Load({});
  const int32_t t = ctx_.firstFrame + 20;
  const TLBinPeak& weak = PlantBin(t, 440.0f, 0.99);
  PlantBin(t, 880.0f, 0.5);
  OrderBins({440.0f, 880.0f});
  int32_t position = -1;
  TLSinusoidProbe out;
  EXPECT_FALSE(TLNextPeakSinusoid(&ctx_, t, out, position));
  EXPECT_GT(weak.level, 0.0f);  // not consumed
}

// Below 75 Hz the search does not extend its interval, so a tone outside +-7 Hz of the bin peak
// leaves the optimum at the edge.
TEST_F(SpectralSinusoidsTest, OptimumAtTheIntervalEdgeGivesNoSinusoidButConsumesThePeak) {
  Load({Partial{10000.0, 72.0}});
  const int32_t t = ctx_.firstFrame + 20;
  const TLBinPeak& peak = PlantBin(t, 60.0f, 9000.0);
  OrderBins({60.0f});
  int32_t position = -1;
  TLSinusoidProbe out;
  ASSERT_TRUE(TLNextPeakSinusoid(&ctx_, t, out, position));
  EXPECT_EQ(out.frequency, 0.0f);
  EXPECT_EQ(out.amplitude, 0.0);
  EXPECT_EQ(peak.level, 0.0f);
}

// The track follows bin peaks through one missing frame (interpolated) but not through two: the
// refined probe's per-frame glide exists exactly where the track has neighbouring values.
TEST_F(SpectralSinusoidsTest, TrackingBridgesOneMissingFrameOnly) {
  Load({Partial{10000.0, 440.0}});
  struct Case {
    const char* name;
    std::vector<int> frames;  // offsets from t with a bin peak
    int lastTracked;          // last offset with a track value
  };
  const Case cases[] = {{"one missing", {0, 1, 3}, 3}, {"two missing", {0, 1, 4}, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Load({Partial{10000.0, 440.0}});
    const int32_t t = ctx_.firstFrame + 20;
    for (int offset : c.frames) PlantBin(t + offset, 440.0f + offset, 9000.0);
    OrderBins({440.0f});
    const TLSegmentFrames seg = TLMeasureSegmentFrames(&ctx_, t, 0, false, 440.0f - 21.0f);
    int32_t position = -1;
    TLSinusoidProbe out;
    ASSERT_TRUE(TLNextPeakSinusoid(&ctx_, t, out, position));
    ASSERT_GT(out.amplitude, 0.0);
    for (int offset = 0; offset < 5; ++offset) {
      const double glide = out.chirp[t + offset - seg.frames.first];
      if (offset < c.lastTracked) {
        EXPECT_NE(glide, 0.0) << offset;
      } else {
        EXPECT_EQ(glide, 0.0) << offset;
      }
    }
  }
}

TEST_F(SpectralSinusoidsTest, SteadyTrackIsNeverRemeasured) {
  Load({Partial{10000.0, 440.0}});
  const int32_t t = ctx_.firstFrame + 20;
  PlantPeak(t - 1, 440.0f, 5000.0);
  TLSpectralPeak& p = PlantPeak(t, 440.0f, 5000.0);
  PlantPeak(t + 1, 440.0f, 5000.0);
  p.flags = 1;
  EXPECT_FALSE(TLRemeasurePeak(&ctx_, t, p));
  EXPECT_EQ(p.flags, 0);
  EXPECT_EQ(p.amplitude, 5000.0);
}

TEST_F(SpectralSinusoidsTest, GlidingTrackIsRemeasured) {
  const int32_t t = ctx_.firstFrame + 20;
  const double hopSeconds = g_TLAnalysis.framePeriod;
  // 60 Hz/s: the tone passes 440 Hz at the start of frame t.
  Load({Partial{10000.0, 440.0 - 60.0 * t * hopSeconds, 60.0}});
  for (int d = -3; d <= 3; ++d) PlantPeak(t + d, static_cast<float>(440.0 + 60.0 * d * hopSeconds), 5000.0);
  uint16_t* count = nullptr;
  TLSpectralPeak& p = TLPeakList(&ctx_, t, &count)[0];
  ASSERT_TRUE(TLRemeasurePeak(&ctx_, t, p));
  EXPECT_EQ(p.flags & 1, 1);
  EXPECT_NEAR(p.amplitude, 10000.0, 150.0);
  EXPECT_NEAR(p.frequency, 440.0 + 60.0 * hopSeconds / 2.0, 0.2);
  EXPECT_GT(p.measure, 1e6f);  // the explained energy
  EXPECT_EQ(p.summaries[0].amplitude, static_cast<float>(p.amplitude));
  EXPECT_EQ(p.pan, 0);
}

}  // namespace
