// Time-domain sinusoid measurement: amplitude, phase and energy of steady and gliding sines on the
// full-rate samples and on a decimated band; the frequency refinement; synthesis; small operations.
#include "analysis/frame/sinusoid_measure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

#include "analysis/analysis_context.h"
#include "analysis/analysis_globals.h"
#include "analysis/frame/filter_bank.h"
#include "analysis/frame/sinusoid_correlation.h"
#include "analysis_fixture.h"

using analysis_test::MakeSignal;
using analysis_test::Partial;
using analysis_test::PhaseError;

namespace {

// Every test here works on the fixture's track context: Load fills its samples with known
// partials, a probe names the segment and band to measure, and the results are compared with what
// the partials' own formulas give.
class SinusoidMeasureTest : public analysis_test::TrackContextTest {
 protected:
  void Load(const std::vector<Partial>& partials, double noise = 0.0) {
    const auto x = MakeSignal(g_TLAnalysis.jobSampleCount, 44100.0, partials, noise, 7);
    LoadSamples(x);
  }
};

// One tone to measure. The value -2 in band is a marker of this test only: it is replaced by the
// result of TLChooseDecimationBand before the probe is used, while -1 is passed on as it stands.
struct MeasureCase {
  const char* name;
  double freqHz;
  double glideHzPerSecond;
  int32_t band;  // -1 full rate; -2: chosen decimated band
  bool weighted;
};

TEST_F(SinusoidMeasureTest, MeasuresAmplitudePhaseAndEnergy) {
  const MeasureCase cases[] = {
      {"steady full rate", 440.0, 0.0, -1, false},     {"steady full rate weighted", 440.0, 0.0, -1, true},
      {"steady decimated band", 440.0, 0.0, -2, true}, {"steady high band", 7000.0, 0.0, -2, true},
      {"gliding full rate", 440.0, 60.0, -1, true},    {"gliding decimated band", 440.0, 60.0, -2, true},
      {"gliding low", 110.0, -20.0, -2, false},
  };
  const double rate = 44100.0;
  const int32_t hop = g_TLAnalysis.hop;
  for (const MeasureCase& c : cases) {
    SCOPED_TRACE(c.name);
    const double phase0 = 1.3;
    Load({Partial{10000.0, c.freqHz, c.glideHzPerSecond, phase0}});
    const int32_t frame = 70;
    const int64_t start = static_cast<int64_t>(frame) * hop;
    const double t0 = start / rate;
    TLSinusoidProbe probe;
    // A probe states the frequency at the start of its target frame, not at time 0. With a hop of
    // 512, frame 70 starts at 35840 / 44100 = 0.813 s, so the 440 Hz tone gliding at 60 Hz per
    // second has reached about 488.8 Hz there.
    probe.frequency = static_cast<float>(c.freqHz + c.glideHzPerSecond * t0);
    probe.segmentStart = static_cast<int32_t>(start);
    probe.segmentEnd = static_cast<int32_t>(start + 4096);
    probe.band = c.band == -2 ? TLChooseDecimationBand(true, static_cast<float>(c.freqHz)) : c.band;
    // The phase step per sample is 2 pi f / rate, and f itself moves by glide / rate each sample,
    // so the step changes by 2 pi glide / rate^2 radians per sample. For 60 Hz per second that is
    // about 1.94e-7. TLRefineFrequency is given the same array holding each frame's frequency in
    // Hz instead.
    const double chirp = 2.0 * M_PI * c.glideHzPerSecond / (rate * rate);
    for (double& v : probe.chirp) v = chirp;
    const TLMeasureResult r = TLMeasureSinusoid(ctx_.bank, frame, probe, c.weighted, false, false);
    EXPECT_TRUE(r.measured);
    // The segment begins exactly at the start of the target frame, so the phase needs no carrying
    // forward.
    EXPECT_EQ(r.framesCarried, 0);
    EXPECT_NEAR(probe.amplitude, 10000.0, 100.0);
    // The phase is the integral of the frequency from time 0, hence the factor 0.5 on the glide
    // term. Leaving that term out would be wrong by many turns for the gliding tones.
    const double truePhase = phase0 + 2.0 * M_PI * (c.freqHz * t0 + 0.5 * c.glideHzPerSecond * t0 * t0);
    EXPECT_NEAR(PhaseError(probe.phase, truePhase), 0.0, 0.01);
    EXPECT_GT(probe.explainedEnergy, 0.0);
  }
}

TEST_F(SinusoidMeasureTest, ExplainedEnergyMatchesSignalEnergyForACleanSine) {
  Load({Partial{10000.0, 440.0, 0.0, 0.4}});
  TLSinusoidProbe probe;
  probe.frequency = 440.0f;
  probe.segmentStart = 70 * g_TLAnalysis.hop;
  probe.segmentEnd = probe.segmentStart + 4096;
  probe.band = -1;
  // Measured unweighted and at full rate, so that the explained energy can be set against a plain
  // sum of squares over the same samples.
  TLMeasureSinusoid(ctx_.bank, 70, probe, false, false, false);
  double e0 = 0.0;
  for (int32_t n = probe.segmentStart; n < probe.segmentEnd; ++n)
    e0 += double(ctx_.samples[n]) * ctx_.samples[n];
  EXPECT_NEAR(probe.explainedEnergy / e0, 1.0, 1e-3);
}

TEST_F(SinusoidMeasureTest, CarriesPhaseToTheTargetFrame) {
  Load({Partial{8000.0, 523.25, 0.0, 2.0}});
  const int32_t hop = g_TLAnalysis.hop;
  TLSinusoidProbe probe;
  probe.frequency = 523.25f;
  // The segment starts 100 samples into frame 66 while the target is frame 69, hence three frames
  // carried. From the segment start (33892) to the target (35328) the tone runs 1436 samples, or
  // 17.04 turns. A phase left at the segment start would be off by about 0.24 rad, far outside the
  // tolerance of 0.01.
  probe.segmentStart = 66 * hop + 100;
  probe.segmentEnd = probe.segmentStart + 3000;
  probe.band = -1;
  const TLMeasureResult r = TLMeasureSinusoid(ctx_.bank, 69, probe, true, false, false);
  EXPECT_EQ(r.framesCarried, 3);
  const double t = 69.0 * hop / 44100.0;
  EXPECT_NEAR(PhaseError(probe.phase, 2.0 + 2.0 * M_PI * 523.25 * t), 0.0, 0.01);
}

TEST_F(SinusoidMeasureTest, EmptySegmentMeasuresNothing) {
  Load({Partial{}});
  TLSinusoidProbe probe;
  probe.frequency = 440.0f;
  probe.segmentStart = probe.segmentEnd = 5000;
  // The reference range is emptied along with the segment, so the probe names no samples at all.
  // The result must then say so through measured, with the amplitude at exactly 0 and no positive
  // energy.
  probe.referenceStart = probe.referenceEnd = 0;
  probe.band = -1;
  const TLMeasureResult r = TLMeasureSinusoid(ctx_.bank, 10, probe, true, false, false);
  EXPECT_FALSE(r.measured);
  EXPECT_EQ(probe.amplitude, 0.0);
  EXPECT_LE(probe.explainedEnergy, 0.0);
}

// The worker's measurement scratch (weights, prepared ranges, sine pairs) only saves work: each
// measurement and refinement gives exactly what it gives with scratch of its own, whatever the
// scratch held from the measurements before it, in either order.
TEST_F(SinusoidMeasureTest, ResultsDoNotDependOnTheScratch) {
  Load({Partial{9000.0, 440.0, 30.0, 0.7}, Partial{4000.0, 1250.0, 0.0, 2.1}});
  struct Step {
    float freqHz;
    int32_t frame;
    int32_t leadSamples;  // segment start before the frame's start
    int32_t band;         // -2: chosen decimated band
    bool weighted;
    bool refine;
  };
  // Neighbouring steps share some of their inputs and differ in others, so that leftovers in the
  // scratch could be mistaken for a match. The first two differ only in refine, the last two only
  // in weighted, and others change the frame, the band or the segment start.
  const Step steps[] = {
      {440.0f, 70, 1500, -1, true, false},  {440.0f, 70, 1500, -1, true, true},
      {1250.0f, 70, 900, -2, true, false},  {1250.0f, 71, 2100, -2, false, true},
      {440.0f, 72, 1500, -2, true, false},  {445.0f, 72, 700, -1, true, true},
      {1250.0f, 70, 1500, -1, true, false}, {440.0f, 70, 1100, -1, true, false},
      {440.0f, 70, 1100, -1, false, false},
  };
  auto run = [&](const TLSignalBank& bank, const Step& s) {
    TLSinusoidProbe probe;
    probe.frequency = s.freqHz;
    probe.segmentStart = s.frame * g_TLAnalysis.hop - s.leadSamples;
    probe.segmentEnd = probe.segmentStart + 4096;
    probe.band = s.band == -2 ? TLChooseDecimationBand(true, s.freqHz) : s.band;
    // A refinement searches 20 Hz to either side of the step's frequency at a resolution of 0.5
    // Hz. It takes no weighting argument, so a step's weighted flag counts only for plain
    // measurements.
    if (s.refine) {
      TLRefineFrequency(bank, s.frame, probe, 1, s.freqHz - 20.0f, s.freqHz + 20.0f, 0.5f, 0.0);
    } else {
      TLMeasureSinusoid(bank, s.frame, probe, s.weighted, false, false);
    }
    return probe;
  };
  // Without shared scratch in the context's bank, both runs below would work the same way and the
  // comparison would prove nothing.
  ASSERT_NE(ctx_.bank.scratch, nullptr);
  TLSignalBank own = ctx_.bank;
  own.scratch = nullptr;
  const size_t count = std::size(steps);
  for (size_t pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < count; ++i) {
      // The second pass walks the steps backwards, so each step also meets the scratch as left by
      // the step that follows it in the table.
      const Step& step = steps[pass == 0 ? i : count - 1 - i];
      SCOPED_TRACE(testing::Message()
                   << "pass " << pass << ", step at " << step.freqHz << " Hz, frame " << step.frame);
      const TLSinusoidProbe shared = run(ctx_.bank, step);
      const TLSinusoidProbe alone = run(own, step);
      // Rules out a match in which both runs measured nothing. The comparisons that follow are
      // exact on purpose: reused scratch may not change even the last bit.
      EXPECT_GT(shared.amplitude, 0.0);
      EXPECT_EQ(shared.frequency, alone.frequency);
      EXPECT_EQ(shared.phase, alone.phase);
      EXPECT_EQ(shared.amplitude, alone.amplitude);
      EXPECT_EQ(shared.explainedEnergy, alone.explainedEnergy);
    }
  }
}

// The refinement finds the frequency to within its resolution and reports where the optimum lay;
// with extension steps, a first pass that finds the energy growing toward one end moves the whole
// interval that way (the trials beyond the interval take the place of the inner ones).
TEST_F(SinusoidMeasureTest, RefineFrequencyFindsTheToneAndReportsEdges) {
  struct Case {
    const char* name;
    double trueHz;
    double glide;
    double trackHz;  // the track's value at the target frame (bin-peak tracking is this close)
    float low;
    float high;
    int extensionSteps;
    int expected;
  };
  // The search range is 433 to 447 Hz throughout. With one extension step a tone at 470 or 410 Hz
  // is reported as lying beyond the upper (1) or lower (-1) end; with three, tones at 452.6 and
  // 424.1 Hz outside the range are still found and give 0.
  const Case cases[] = {
      {"inside", 443.3, 0.0, 440.0, 433.0f, 447.0f, 1, 0},
      {"inside gliding", 443.3, 30.0, 443.0, 433.0f, 447.0f, 1, 0},
      {"inside gliding down", 443.3, -50.0, 443.6, 433.0f, 447.0f, 1, 0},
      {"above the range", 470.0, 0.0, 440.0, 433.0f, 447.0f, 1, 1},
      {"below the range", 410.0, 0.0, 440.0, 433.0f, 447.0f, 1, -1},
      {"above, reached by extension", 452.6, 20.0, 452.0, 433.0f, 447.0f, 3, 0},
      {"below, reached by extension", 424.1, 0.0, 425.0, 433.0f, 447.0f, 3, 0},
  };
  const int32_t hop = g_TLAnalysis.hop;
  const int32_t frame = 80;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The tone passes trueHz at the start of the target frame.
    const double targetSeconds = static_cast<double>(frame) * hop / 44100.0;
    // The partial's frequency is given at time 0, so the glide up to the target frame is taken off
    // first. Frame 80 starts at 0.929 s: for 443.3 Hz at 30 Hz per second the tone starts at about
    // 415.4 Hz.
    Load({Partial{10000.0, c.trueHz - c.glide * targetSeconds, c.glide, 0.3}});
    const TLSegmentFrames seg = TLMeasureSegmentFrames(nullptr, frame, 0, false, 430.0f);
    TLSinusoidProbe probe;
    probe.band = TLChooseDecimationBand(true, 440.0f);
    probe.segmentStart = seg.segment.start;
    probe.segmentEnd = seg.segment.end;
    // Entries are indexed from the first frame of the segment, not from the start of the track,
    // and the end frame is exclusive.
    for (int32_t f = seg.frames.first; f < seg.frames.end; ++f) {
      // The track: the tone's frequency at each frame's start, as tracking would give it.
      probe.chirp[f - seg.frames.first] = c.trackHz + c.glide * (f - frame) * hop / 44100.0;
    }
    // This comes to about 0.047 Hz, which makes the frequency tolerance below about 0.095 Hz.
    const float resolution = 2.0f * 419.0f / 17732.766f;
    const int result =
        TLRefineFrequency(ctx_.bank, frame, probe, c.extensionSteps, c.low, c.high, resolution, 0.0);
    EXPECT_EQ(result, c.expected);
    // Frequency, amplitude and phase are compared with the tone only where the optimum lay inside
    // the range.
    if (c.expected == 0) {
      // Each trial is blended into the track with a weight near 1 over the whole segment, so the
      // search settles on the frequency at the centre of the target frame, where the
      // measurement window peaks.
      const double centreHz = c.trueHz + c.glide * (hop / 2) / 44100.0;
      // The tolerance tells the centre of the frame from its start: half a hop of glide is 0.17 Hz
      // at 30 Hz per second and 0.12 Hz at 20, both more than 0.095 Hz.
      EXPECT_NEAR(probe.frequency, centreHz, 2.0 * resolution);
      EXPECT_NEAR(probe.amplitude, 10000.0, 100.0);
      // The phase is the tone's at the start of the target frame, not at the measured start
      // (frames earlier).
      const double startHz = c.trueHz - c.glide * targetSeconds;
      const double truePhase =
          0.3 + 2.0 * M_PI * (startHz * targetSeconds + 0.5 * c.glide * targetSeconds * targetSeconds);
      EXPECT_NEAR(PhaseError(probe.phase, truePhase), 0.0, 0.05);
    }
  }
}

// Every sample's sine and cosine, however the vector code reads them, are the table entries that
// a sample-by-sample oscillator reads: correlated against an impulse, the sums are exactly them.
TEST(SinusoidCorrelation, EverySampleReadsTheOscillatorsTableEntries) {
  analysis_test::SetUpTrack(44100);
  const uint64_t deltas[] = {0x0123456789abcdefULL, 0x3fffffffffffffffULL, 0xf00dfeedULL,
                             0x9e3779b97f4a7c15ULL};
  const uint64_t chirps[] = {0, 0x00000badc0ffee00ULL, 0xfffffff123456789ULL};
  // An odd count leaves samples over after the last full vector, so the tail is checked as well.
  const int64_t count = 37;
  TLSineCosineTable pairs;
  for (const uint64_t delta0 : deltas) {
    for (const uint64_t chirp : chirps) {
      uint64_t phase = 0x5555aaaa5555aaaaULL ^ delta0;
      uint64_t delta = delta0;
      for (int64_t k = 0; k < count; ++k) {
        std::vector<float> x(static_cast<size_t>(count), 0.0f);
        x[static_cast<size_t>(k)] = 1.0f;
        // Each impulse position starts again from the same oscillator state, in copies, because
        // the correlation call moves the phase and step it is given.
        uint64_t p = 0x5555aaaa5555aaaaULL ^ delta0;
        uint64_t d = delta0;
        TLCorrelationSums sums;
        TLCorrelatePlain(x.data(), count, p, d, chirp, pairs, sums);
        // A full turn is 2^64, so the unsigned phase wraps by itself and its top 15 bits are the
        // table index.
        const uint64_t index = phase >> 49;
        EXPECT_EQ(sums.xs, g_TLSineTable[index]) << k;
        EXPECT_EQ(sums.xc, g_TLSineTable[(index + kTLSineTableSize / 4) % kTLSineTableSize]) << k;
        // The phase moves by the current step before the step grows by the chirp. After three
        // samples it has advanced by 3 delta0 + 3 chirp; swapping the two lines would give 3
        // delta0 + 6 chirp.
        phase += delta;
        delta += chirp;
      }
    }
  }
  analysis_test::TearDownTrack();
}

// The whole range at once gives exactly the sums of its runs measured one by one.
TEST(SinusoidCorrelation, FramesEqualTheirRunsOneByOne) {
  analysis_test::SetUpTrack(44100);
  const int64_t length = 700;
  std::vector<float> x(static_cast<size_t>(length));
  std::vector<double> w(static_cast<size_t>(length));
  for (int64_t n = 0; n < length; ++n) {
    x[static_cast<size_t>(n)] = static_cast<float>(3000.0 * std::sin(0.37 * n) + 17.0 * (n % 11));
    w[static_cast<size_t>(n)] = 0.5 - 0.5 * std::cos(2.0 * M_PI * n / length);
  }
  const int64_t chirp[6] = {0, 0x000001234567890aLL, -0x0000012345678900LL, 77, 0, 0x0000000fffffffffLL};
  TLSineCosineTable pairs;
  for (const bool gliding : {false, true}) {
    for (const int64_t start : {int64_t{0}, int64_t{5}, int64_t{64}, int64_t{131}}) {
      // The end moves with the start (700, 698, 668 and 635), so ranges begin and end both on and
      // off frame boundaries.
      const int64_t end = length - start / 2;
      const int64_t frameLength = 64;
      std::vector<double> wx(static_cast<size_t>(end - start));
      // The weighted samples are stored from index 0 for the range's first sample, while x and w
      // keep their absolute positions. That is why the loop below reads wx at n - start but w at
      // n.
      TLWeightSamples(x.data() + start, w.data() + start, end - start, wx.data());
      TLCorrelationSums whole;
      TLCorrelateWeightedFrames(wx.data(), w.data() + start, start, end, frameLength, chirp, 6,
                                0x1234567812345678ULL, gliding, pairs, whole);
      TLCorrelationSums plainWhole;
      TLCorrelatePlainFrames(x.data(), start, end, frameLength, chirp, 6, 0x1234567812345678ULL, gliding,
                             pairs, plainWhole);
      TLCorrelationSums runs;
      TLCorrelationSums plainRuns;
      uint64_t phase = 0;
      uint64_t delta = 0x1234567812345678ULL;
      uint64_t plainPhase = 0;
      uint64_t plainDelta = delta;
      int frame = 0;
      for (int64_t n = start; n < end;) {
        // A gliding run stops at the next multiple of 64, as the chirp may change there: from 5
        // the first run ends at 64, from 131 at 192. Without glide the whole range is one run.
        const int64_t runEnd = gliding ? std::min(end, (n | (frameLength - 1)) + 1) : end;
        // The chirps are counted from the frame holding the start, and frames past the sixth have
        // none.
        const uint64_t c = gliding && frame < 6 ? static_cast<uint64_t>(chirp[frame]) : 0;
        // Phase, step and sums all carry over from run to run, which is what makes the runs
        // comparable with the whole. The plain correlation keeps its own phase and step so that
        // neither call disturbs the other.
        TLCorrelateWeighted(wx.data() + (n - start), w.data() + n, runEnd - n, phase, delta, c, pairs, runs);
        TLCorrelatePlain(x.data() + n, runEnd - n, plainPhase, plainDelta, c, pairs, plainRuns);
        n = runEnd;
        if (n % frameLength == 0) ++frame;
      }
      EXPECT_EQ(whole.xs, runs.xs);
      EXPECT_EQ(whole.xc, runs.xc);
      EXPECT_EQ(whole.ss, runs.ss);
      EXPECT_EQ(whole.sc, runs.sc);
      EXPECT_EQ(whole.cc, runs.cc);
      EXPECT_EQ(plainWhole.xx, plainRuns.xx);
      EXPECT_EQ(plainWhole.xs, plainRuns.xs);
      EXPECT_EQ(plainWhole.xc, plainRuns.xc);
      EXPECT_EQ(plainWhole.ss, plainRuns.ss);
      EXPECT_EQ(plainWhole.sc, plainRuns.sc);
      EXPECT_EQ(plainWhole.cc, plainRuns.cc);
    }
  }
  analysis_test::TearDownTrack();
}

TEST_F(SinusoidMeasureTest, ChooseDecimationBandPicksTheMostDecimatedBandHoldingTheFrequency) {
  ASSERT_EQ(g_TLDecimationBands.size(), 4u);
  EXPECT_EQ(TLChooseDecimationBand(false, 440.0f), 4);
  for (int b = 1; b < 4; ++b) {
    // A band counts as holding a frequency only up to 40 Hz below its effective high edge. A
    // frequency 1 Hz inside that limit of band b must get b or a lower index, and the chosen band
    // must pass the same limit.
    const float edge = g_TLDecimationBands[b].effectiveHighEdge - 40.0f;
    const int chosen = TLChooseDecimationBand(true, edge - 1.0f);
    EXPECT_LE(chosen, b);
    EXPECT_GT(g_TLDecimationBands[chosen].effectiveHighEdge - 40.0f, edge - 1.0f);
  }
  EXPECT_EQ(TLChooseDecimationBand(true, 20000.0f), 0);
  // Cutting the global table to one band leaves index 0 as the only choice. This comes last
  // because the checks above read all four entries.
  g_TLDecimationBands.resize(1);
  EXPECT_EQ(TLChooseDecimationBand(true, 100.0f), 0);
}

// Frames written one after another add up to a steady sine; subtraction removes it again.
TEST_F(SinusoidMeasureTest, ConsecutiveFramesAddUpAndSubtractionCancels) {
  const int32_t hop = g_TLAnalysis.hop;
  const int64_t length = 40 * hop;
  std::vector<float> buffer(static_cast<size_t>(length), 0.0f);
  const double f = 700.0;
  for (int32_t frame = 0; frame < 40; ++frame) {
    const double startPhase = WrapPhase(0.5 + 2.0 * M_PI * f * frame * hop / 44100.0);
    TLAddSinusoidFrame(buffer.data(), static_cast<int64_t>(frame) * hop, length, hop, 44100.0, 1000.0, f,
                       startPhase);
  }
  double maxError = 0.0;
  // The first and last hop are left out, since the frames there lack a neighbour on one side to
  // add to them.
  for (int64_t n = hop; n < length - hop; ++n) {
    const double expected = 1000.0 * std::sin(0.5 + 2.0 * M_PI * f * n / 44100.0);
    maxError = std::max(maxError, std::fabs(buffer[n] - expected));
  }
  // The bound is two steps of 1/32768 turn at amplitude 1000, about 0.38.
  EXPECT_LT(maxError, 1000.0 * 2.0 * M_PI / 32768.0 * 2.0);

  Load({Partial{3000.0, 440.0, 0.0, 0.0}});
  const int32_t frame = 70;
  const float startPhase = static_cast<float>(WrapPhase(2.0 * M_PI * 440.0 * frame * hop / 44100.0));
  // The working buffer comes after the four bands and one further buffer, at index 5. Subtraction
  // changes it alone, so ctx_.samples still holds the value from before.
  const size_t working = g_TLDecimationBands.size() + 1;
  const float before = ctx_.bank.buffers[working][frame * hop + hop / 2];
  TLSubtractSinusoidFrame(ctx_.bank, frame, 440.0f, startPhase, 3000.0f);
  EXPECT_GT(std::fabs(before), 100.0f);
  EXPECT_NEAR(ctx_.bank.buffers[working][frame * hop + hop / 2], 0.0f, 3.0f);
  EXPECT_EQ(ctx_.samples[frame * hop + hop / 2], before);                // the unprocessed samples stay
  TLSubtractSinusoidFrame(ctx_.bank, frame, 0.0f, startPhase, 3000.0f);  // frequency 0: nothing
  TLSubtractSinusoidFrame(ctx_.bank, frame, 440.0f, startPhase, 0.5f);   // level below 1: nothing
  EXPECT_NEAR(ctx_.bank.buffers[working][frame * hop + hop / 2], 0.0f, 3.0f);
}

TEST(SinusoidHelpers, InterpolatePhaseGoesAcrossTheSeam) {
  EXPECT_NEAR(TLInterpolatePhase(M_PI / 2, 0.0, 1.0), M_PI / 2, 1e-12);
  EXPECT_NEAR(TLInterpolatePhase(M_PI / 2, 0.0, 0.0), 0.0, 1e-12);
  // 6.2 lies 0.083 below a full turn, so the short way from 0.1 crosses zero and the middle is
  // (0.1 - 0.083) / 2 = 0.0084. Phases half a turn apart have no shorter way and give 0.
  EXPECT_NEAR(TLInterpolatePhase(0.1, 6.2, 0.5), 0.0084, 1e-4);
  EXPECT_EQ(TLInterpolatePhase(0.0, M_PI, 0.5), 0.0);
}

TEST(SinusoidHelpers, MinimumDurationFollowsFrequencyAndPresets) {
  analysis_test::SetUpTrack(44100);
  const double period = g_TLAnalysis.framePeriod;
  // Seconds become the nearest whole number of frames, at least one. At a frame period of 512 /
  // 44100 s, 0.19 s is 16.4 frames and gives 16.
  auto frames = [&](double t) { return std::max(1, static_cast<int>(t / period + 0.5)); };
  EXPECT_EQ(TLMinDurationFrames(TLReadAnalysisSettings(), 1, 50.0f), frames(0.19));
  EXPECT_EQ(TLMinDurationFrames(TLReadAnalysisSettings(), 1, 100.0f), frames(0.17));
  EXPECT_EQ(TLMinDurationFrames(TLReadAnalysisSettings(), 1, 500.0f), frames(0.06));
  EXPECT_EQ(TLMinDurationFrames(TLReadAnalysisSettings(), 1, 1500.0f), frames(0.05));
  EXPECT_EQ(TLMinDurationFrames(TLReadAnalysisSettings(), 0, 100.0f), 1);
  // The settings are read again for each call, so the preset takes effect in the next one and
  // shortens the minimum at 100 Hz from 0.17 s to 0.08 s.
  g_TLPresetTwoNotes = true;
  EXPECT_EQ(TLMinDurationFrames(TLReadAnalysisSettings(), 1, 100.0f), frames(0.08));
  analysis_test::TearDownTrack();
}

TEST(SinusoidHelpers, PansAndBins) {
  analysis_test::SetUpTrack(44100);
  EXPECT_TRUE(TLPanClose(0, 5632));
  EXPECT_FALSE(TLPanClose(0, 5633));
  EXPECT_TRUE(TLPanCompatible(-14000, 14000));
  EXPECT_FALSE(TLPanCompatible(-32767, 0));
  const float w = g_TLAnalysis.binWidth;
  // Bin i stands for the frequency (i + 1) x binWidth, so 0 Hz has no bin and gives -1.
  EXPECT_EQ(TLFrequencyToBin(w), 0);
  EXPECT_EQ(TLFrequencyToBin(10.0f * w), 9);
  EXPECT_EQ(TLFrequencyToBin(0.0f), -1);
  // The sample range excludes its end: the last sample, 1024, lies in frame 2 with a hop of 512,
  // so the frame range ends at 3, exclusive too.
  const TLFrameRange r = TLSamplesToFrames(513, 1025);
  EXPECT_EQ(r.first, 1);
  EXPECT_EQ(r.end, 3);
  analysis_test::TearDownTrack();
}

TEST(SinusoidHelpers, ParabolaThroughThreePointsIsExact) {
  // The trial amplitudes are a quarter, a half and three quarters of 32767. The second parabola
  // has its minimum at 40000, beyond that full scale, and the amplitude is held at 32767.
  const double a[3] = {8191.75, 16383.5, 24575.25};
  double e[3];
  for (int i = 0; i < 3; ++i) e[i] = 2.0 * (a[i] - 12000.0) * (a[i] - 12000.0) + 5.0;
  const TLParabolaMin m = TLParabolaMinimum(TLFitParabola(a, e));
  EXPECT_NEAR(m.amplitude, 12000.0, 1e-6);
  EXPECT_NEAR(m.minEnergy, 5.0, 1e-3);
  for (int i = 0; i < 3; ++i) e[i] = 2.0 * (a[i] - 40000.0) * (a[i] - 40000.0);
  EXPECT_EQ(TLParabolaMinimum(TLFitParabola(a, e)).amplitude, 32767.0);
}

}  // namespace
