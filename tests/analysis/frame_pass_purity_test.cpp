// The frame spectral pass on steady pure tones: one strong peak per frame and nothing else above
// a few per cent of it (a re-measurement that slid onto the flank of the tone once reported a
// third of its amplitude a few hertz off), and two real tones close together both kept.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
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

class FramePassPurityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    analysis_test::SetUpTrack(44100);
    ASSERT_TRUE(TLInitAnalysisContext(&ctx_));
  }
  void TearDown() override {
    TLFreeAnalysisContext(&ctx_);
    analysis_test::TearDownTrack();
  }

  // Runs the first `blocks` blocks of a section over `partials` (starting at the section's first
  // sample) and calls check(frame, peaks) for every block frame from frame `skip` of the first
  // block on. The section's first frames compare with an empty previous frame, which reads as an
  // onset: it clears the first two frames and shortens the measurement segments of the next few.
  template <typename Check>
  void RunBlocks(const std::vector<Partial>& partials, int blocks, int32_t skip, const Check& check) {
    const int32_t fpb = g_TLAnalysis.framesPerBlock;
    const int64_t blockSamples = static_cast<int64_t>(fpb) * g_TLAnalysis.hop;
    const auto x = MakeSignal(blocks * blockSamples + g_TLAnalysis.jobSampleCount, 44100.0, partials);
    for (int block = 0; block < blocks; ++block) {
      TLLoadJob(&ctx_, x.data() + block * blockSamples, g_TLAnalysis.jobSampleCount, block * fpb, block,
                block > 0);
      TLFramePass(&ctx_);
      for (int32_t t = ctx_.firstFrame + (block == 0 ? skip : 0); t < ctx_.endFrame; ++t) {
        int32_t count = 0;
        const TLSpectralPeak* list = TLPeakList(&ctx_, t, &count);
        check(t, std::vector<TLSpectralPeak>(list, list + count));
      }
    }
  }

  static std::string Describe(const std::vector<TLSpectralPeak>& peaks) {
    std::string text;
    char item[48];
    for (const TLSpectralPeak& p : peaks) {
      std::snprintf(item, sizeof(item), " %.2f:%.1f", p.frequency, p.amplitude);
      text += item;
    }
    return text;
  }

  TLAnalysisContext ctx_;
};

// Every frame holds the tone within 1 % and nothing else above 5 % of it. The section's first
// frames read as an onset, which shortens the measurement segments of the frames just after it;
// their wider response lets a side-lobe peak reach 5.5 % of the tone, so the first five frames of
// the section are allowed 6 %.
TEST_F(FramePassPurityTest, PureToneGivesOneStrongPeakPerFrame) {
  const double frequencies[] = {261.63, 440.0, 1000.0};
  const double amplitudes[] = {10000.0, 16422.0};
  for (const double f : frequencies) {
    for (const double a : amplitudes) {
      SCOPED_TRACE(testing::Message() << f << " Hz, amplitude " << a);
      int badFrames = 0;
      int32_t sectionFrame = 2;  // the first frame checked
      RunBlocks({Partial{a, f, 0.0, 0.7}}, 2, 2, [&](int32_t t, const std::vector<TLSpectralPeak>& peaks) {
        const double bound = (sectionFrame++ < 5 ? 0.06 : 0.05) * a;
        int strong = 0;
        bool toneFound = false;
        for (const TLSpectralPeak& p : peaks) {
          if (p.amplitude <= bound) continue;
          ++strong;
          toneFound =
              toneFound || (std::fabs(p.frequency - f) < 0.5 && std::fabs(p.amplitude - a) <= 0.01 * a);
        }
        if ((strong != 1 || !toneFound) && ++badFrames <= 3) {
          ADD_FAILURE() << "frame " << t << ":" << Describe(peaks);
        }
      });
      EXPECT_EQ(badFrames, 0);
    }
  }
}

// Two steady tones 25 Hz apart (40 Hz at 440 Hz), of equal and of unequal strength, are both found
// in every frame after the section's onset, each near its frequency and amplitude. Tones 10 Hz
// apart lie within one main lobe of the frame spectra and near the duplicate distance; the pass
// reports them as one peak, so they are not a case here.
TEST_F(FramePassPurityTest, CloseTonesAreBothKept) {
  const struct {
    double f1, a1, f2, a2;
  } cases[] = {
      {100.0, 8000.0, 125.0, 8000.0},    {150.0, 10000.0, 175.0, 5000.0}, {200.0, 5000.0, 225.0, 10000.0},
      {261.63, 16422.0, 286.63, 8000.0}, {300.0, 10000.0, 325.0, 6000.0}, {440.0, 8000.0, 480.0, 8000.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.f1 << " Hz and " << c.f2 << " Hz");
    int badFrames = 0;
    RunBlocks({Partial{c.a1, c.f1, 0.0, 0.3}, Partial{c.a2, c.f2, 0.0, 1.9}}, 2, 5,
              [&](int32_t t, const std::vector<TLSpectralPeak>& peaks) {
                auto found = [&](double f, double a) {
                  for (const TLSpectralPeak& p : peaks) {
                    if (std::fabs(p.frequency - f) < 2.0 && std::fabs(p.amplitude - a) <= 0.1 * a)
                      return true;
                  }
                  return false;
                };
                if (!(found(c.f1, c.a1) && found(c.f2, c.a2)) && ++badFrames <= 3) {
                  ADD_FAILURE() << "frame " << t << ":" << Describe(peaks);
                }
              });
    EXPECT_EQ(badFrames, 0);
  }
}

}  // namespace
