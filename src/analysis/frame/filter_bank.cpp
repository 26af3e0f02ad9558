// Decimation filter bank: windowed-sinc band filters applied by 512-point transforms of 256-sample
// blocks (overlap-add), decimated and delay-corrected into one buffer per stage.
#include "analysis/frame/filter_bank.h"

#include <algorithm>
#include <cmath>

#include "analysis/analysis_context.h"
#include "analysis/analysis_globals.h"
#include "analysis/frame/sinusoid_measure.h"

namespace {

// Splits a job's samples into four frequency bands, each stored at a reduced rate.
// TLBuildFilterBank designs the bands through TLDesignStageFilter and TLDesignFir, and remembers
// the parameters so that a repeated call can return at once. For each context, TLSplitJobIntoBands
// transforms a block once, multiplies that spectrum by the response of each filtered band and adds
// the decimated result to the stage buffer. The bank is shared without a lock, so it must be
// complete before contexts are sized from it and must not be rebuilt while a split runs.
constexpr int kStages = 4;
constexpr double kUnitGain = 0.9999;

struct BankKey {
  int32_t sampleRate = 0;
  int32_t hop = 0;
  int32_t framesPerBlock = 0;
};
// Parameters the current bank was designed for; it has to be set and cleared together with
// g_TLDecimationBands.
BankKey g_bankKey;

double WindowValue(int type, int i, int n) {
  // i runs from 0 to n inclusive, so the window is symmetric: type 1 gives 0 at both ends and 0.42
  // + 0.5 + 0.08 = 1 in the middle.
  const double x = static_cast<double>(i) / n;
  switch (type) {
    case 1:
      return 0.42 - 0.5 * std::cos(2.0 * M_PI * x) + 0.08 * std::cos(4.0 * M_PI * x);
    case 2:
      return 0.54 - 0.46 * std::cos(2.0 * M_PI * x);
    default:
      return 1.0;
  }
}

// Normalised windowed-sinc low-pass at `edge` into h[0..n]; all zero when edge >= rate / 2.
void LowPass(double* h, int n, int windowType, double rate, double edge) {
  // For a band reaching half the rate, TLDesignFir then adds its high-pass to zeros, which leaves
  // a pure high-pass.
  if (edge >= rate / 2.0) {
    std::fill(h, h + n + 1, 0.0);
    return;
  }
  const int c = n / 2;
  const double w = 2.0 * M_PI * edge / rate;
  double sum = 0.0;
  for (int i = 0; i <= n; ++i) {
    // At the centre sin(wx) / x would be 0 / 0; its limit is w.
    const double v = i == c ? w : std::sin(w * (i - c)) / (i - c);
    h[i] = v * WindowValue(windowType, i, n);
    sum += h[i];
  }
  // Dividing by the sum gives unit gain at 0 Hz, which the subtraction from a unit impulse in
  // TLDesignFir relies on.
  if (sum != 0.0) {
    for (int i = 0; i <= n; ++i) h[i] /= sum;
  }
}

}  // namespace

void TLDesignFir(int taps, int windowType, double* out, double* scratch, double sampleRate, double highEdge,
                 double lowEdge) {
  const int c = taps / 2;
  LowPass(out, taps, windowType, sampleRate, highEdge);
  if (lowEdge == 0.0 || scratch == nullptr) return;
  LowPass(scratch, taps, windowType, sampleRate, lowEdge);
  for (int i = 0; i <= taps; ++i) scratch[i] = -scratch[i];
  scratch[c] += 1.0;  // high-pass at the lower edge
  for (int i = 0; i <= taps; ++i) out[i] += scratch[i];
  if (highEdge < sampleRate / 2.0) {
    // low-pass(U) + high-pass(L), negated, plus a unit impulse: low-pass(L) - low-pass(U),
    // the band-pass from L to U with inverted sign.
    for (int i = 0; i <= taps; ++i) out[i] = -out[i];
    out[c] += 1.0;
  }
}

bool TLDesignStageFilter(TLDecimationBand& band, double* tapScratch, double* responseScratch,
                         TLComplex* complexScratch) {
  std::vector<double> taps(kTLFilterTaps + 1);
  TLDesignFir(kTLFilterTaps, 1, taps.data(), tapScratch, band.sampleRate, band.nominalHighEdge,
              band.nominalLowEdge);
  // 256 samples convolved with 257 taps give 512 values, so the zero-padded transform holds the
  // whole result without wrap-around.
  std::fill(responseScratch, responseScratch + kTLFilterBlock, 0.0);
  std::copy(taps.begin(), taps.end(), responseScratch);
  TLRealFft(complexScratch, responseScratch, kTLFilterBlock, nullptr);
  band.response.assign(complexScratch, complexScratch + kTLFilterBlock);

  const double binHz = band.sampleRate / kTLFilterBlock;
  auto gain = [&](int b) { return TLMagnitude(band.response[b].re, band.response[b].im); };
  if (band.nominalLowEdge != 0.0f) {
    // Starting value for a filter in which no bin reaches unit gain: both effective edges then
    // equal the nominal high edge and the range is empty.
    band.effectiveLowEdge = band.nominalHighEdge;
    for (int b = 1; b <= 255; ++b) {
      if (gain(b) >= kUnitGain) {
        band.effectiveLowEdge = static_cast<float>((b - 1) * binHz);
        break;
      }
    }
  } else {
    band.effectiveLowEdge = 0.0f;
  }
  band.effectiveHighEdge = band.effectiveLowEdge;
  // Scanned from the top down, so the first hit is the highest bin. The magnitude ignores the
  // inverted sign of a band-pass.
  for (int b = 255; b >= 1; --b) {
    if (gain(b) >= kUnitGain) {
      band.effectiveHighEdge = static_cast<float>(b * binHz);
      break;
    }
  }
  return true;
}

void TLApplyStageFilter(const TLComplex* inputSpectrum, const TLDecimationBand& band, double* output,
                        TLComplex* complexScratch, TLFftWork* work) {
  // The inverse real transform reads bins 0 .. 256 only.
  for (int k = 0; k <= kTLFilterBlock / 2; ++k) {
    complexScratch[k] = TLComplexMultiply(inputSpectrum[k], band.response[k]);
  }
  TLRealInverseFft(output, complexScratch, kTLFilterBlock, work);
}

void TLForwardFft512(const float* samples, TLComplex* spectrumOut, double* work, TLFftWork* fft) {
  for (int i = 0; i < kTLFilterTaps; ++i) work[i] = samples[i];
  std::fill(work + kTLFilterTaps, work + kTLFilterBlock, 0.0);
  TLRealFftLowerHalf(spectrumOut, work, kTLFilterBlock, fft);
}

int32_t TLFilterBankBaseFactor(int32_t sampleRate) {
  const int32_t nyquist = sampleRate / 2;
  const int32_t d = sampleRate / 40;
  int32_t e = 1;
  while (nyquist / e - d > 39999) e *= 2;
  return e;
}

bool TLBuildFilterBank() {
  const TLAnalysisParams& a = g_TLAnalysis;
  // The emptiness test matters because a freed bank must be designed again whatever the key says.
  if (!g_TLDecimationBands.empty() && g_bankKey.sampleRate == a.sampleRate && g_bankKey.hop == a.hop &&
      g_bankKey.framesPerBlock == a.framesPerBlock) {
    return true;
  }
  const int32_t rate = a.sampleRate;
  const int32_t nyquist = rate / 2;
  const int32_t d = rate / 40;
  // At 44,100 Hz, 22050 - 1102 = 20948 gives factor 1; at 96,000 Hz, 48000 - 2400 = 45600 is too
  // large, so the factor is 2.
  const int32_t e = TLFilterBankBaseFactor(rate);
  std::vector<double> tapScratch(kTLFilterTaps + 1);
  std::vector<double> responseScratch(kTLFilterBlock);
  std::vector<TLComplex> complexScratch(kTLFilterBlock);
  g_TLDecimationBands.assign(kStages, TLDecimationBand{});
  for (int k = 0; k < kStages; ++k) {
    TLDecimationBand& band = g_TLDecimationBands[k];
    const int32_t decimation = e << k;
    band.decimation = decimation;
    band.one = 1;
    band.sampleRate = static_cast<float>(rate);
    band.stageRate = static_cast<float>(static_cast<double>(rate) / decimation);
    band.hop = a.hop;
    band.stageHop = a.hop / decimation;
    band.taps = kTLFilterTaps;
    band.stageTaps = kTLFilterTaps / decimation;
    band.jobSamples = a.jobSampleCount;
    band.stageJobSamples = a.jobSampleCount / decimation;
    band.nominalHighEdge = static_cast<float>(nyquist / decimation);
    // At 44,100 Hz the high edges are 22050, 11025, 5512 and 2756 and the low edges 9923, 4410,
    // 1654 and 0, so neighbouring bands overlap by 1102 Hz.
    band.nominalLowEdge = k < kStages - 1 ? static_cast<float>(std::max(0, rate / 4 / decimation - d)) : 0.0f;
    TLDesignStageFilter(band, tapScratch.data(), responseScratch.data(), complexScratch.data());
  }
  g_bankKey = BankKey{a.sampleRate, a.hop, a.framesPerBlock};
  return true;
}

void TLFreeFilterBank() {
  g_TLDecimationBands.clear();
  g_bankKey = BankKey{};
}

void TLSplitJobIntoBands(TLAnalysisContext* ctx) {
  const TLAnalysisParams& a = g_TLAnalysis;
  const int stages = static_cast<int>(g_TLDecimationBands.size());
  // The working copy is refreshed even without a bank: measurements fall back to it then.
  std::copy(ctx->samples.begin(), ctx->samples.end(), ctx->workingSamples.begin());
  // The stage buffers must have been sized for this bank; on a different band count they are left
  // as they are.
  if (stages == 0 || ctx->stageSamples.size() != static_cast<size_t>(stages)) return;
  const int32_t lead = a.spectrumLeadInFrames;
  const int32_t jobFrames = 2 * a.extraFrames + a.framesPerBlock;
  const int32_t bottom = g_TLDecimationBands[stages - 1].decimation;
  int32_t firstFrame =
      TLMeasureSegmentFrames(nullptr, ctx->firstFrame - lead, 0, false, a.lowestFrequencySetting)
          .frames.first;
  int32_t endFrame =
      TLMeasureSegmentFrames(nullptr, ctx->endFrame + lead + a.tailFrames, 0, false, a.lowestFrequencySetting)
          .frames.end;
  firstFrame = std::clamp(firstFrame, 0, jobFrames);
  endFrame = std::clamp(endFrame, firstFrame, jobFrames);
  // Rounding outwards to the largest decimation makes the start divide exactly at each stage: with
  // 8, frames 13 to 21 become 8 to 24.
  firstFrame -= firstFrame % bottom;
  endFrame = (endFrame + bottom - 1) / bottom * bottom;
  const int64_t rangeStart = static_cast<int64_t>(firstFrame) * a.hop;
  const int64_t rangeEnd =
      std::min<int64_t>(static_cast<int64_t>(endFrame) * a.hop, static_cast<int64_t>(ctx->samples.size()));
  const float* in = ctx->samples.data();
  const int64_t inLength = static_cast<int64_t>(ctx->samples.size());

  std::vector<bool> filtered(static_cast<size_t>(stages), true);
  for (int k = 0; k < stages; ++k) {
    std::vector<float>& out = ctx->stageSamples[k];
    const int32_t dec = g_TLDecimationBands[k].decimation;
    if (k == 0 && g_TLDecimationBands[0].effectiveLowEdge == 0.0f) {
      // An unfiltered top stage: a plain copy at its own rate.
      for (size_t j = 0; j < out.size(); ++j) {
        const int64_t s = static_cast<int64_t>(j) * dec;
        out[j] = s < inLength ? in[s] : 0.0f;
      }
      filtered[k] = false;
    } else {
      // The blocks below are added with +=, so old content has to go; samples outside the filtered
      // range stay 0.
      std::fill(out.begin(), out.end(), 0.0f);
    }
  }

  float block[kTLFilterTaps];
  TLComplex* spectrum = ctx->filterSpectrum.data();
  for (int64_t blockStart = rangeStart; blockStart < rangeEnd; blockStart += kTLFilterTaps) {
    for (int i = 0; i < kTLFilterTaps; ++i) {
      const int64_t s = blockStart + i;
      block[i] = s < inLength ? in[s] : 0.0f;
    }
    // One forward transform serves all the stages. filterReal is only its work space, so the stage
    // filters may overwrite it afterwards.
    TLForwardFft512(block, spectrum, ctx->filterReal.data(), &ctx->fft);
    for (int k = 0; k < stages; ++k) {
      if (!filtered[k]) continue;
      const TLDecimationBand& band = g_TLDecimationBands[k];
      TLApplyStageFilter(spectrum, band, ctx->filterReal.data(), ctx->filterScratch.data(), &ctx->fft);
      const int32_t dec = band.decimation;
      // Undoes the inversion that TLDesignFir leaves in a band with both a lower edge and an upper
      // edge below half the rate.
      const double sign =
          (band.nominalLowEdge != 0.0f && band.nominalHighEdge < static_cast<float>(a.sampleRate / 2)) ? -1.0
                                                                                                       : 1.0;
      std::vector<float>& out = ctx->stageSamples[k];
      const int64_t outLength = static_cast<int64_t>(out.size());
      const int64_t halfTaps = (kTLFilterTaps / dec) / 2;
      // The centre tap delays the output by 128 samples, taken back here: with decimation 4 and
      // blockStart 1024, base is 224 and x = 32 lands on 256 = 1024 / 4.
      const int64_t base = blockStart / dec - halfTaps;
      const int64_t xEnd = 2 * (kTLFilterTaps / dec);
      for (int64_t x = std::max<int64_t>(0, halfTaps - blockStart / dec); x < xEnd; ++x) {
        const int64_t j = base + x;
        if (j < 0) continue;
        if (j >= outLength) break;
        // A block yields 512 / dec values but the next starts 256 / dec later, so the second half
        // of one adds to the first half of the next. Reading each dec-th value does the
        // decimation.
        out[j] += static_cast<float>(sign * ctx->filterReal[x * dec]);
      }
    }
  }
}
