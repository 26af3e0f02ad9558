// Real transforms through kissfft, the spectral layouts and the frame spectra with their cache.
#include "analysis/frame/spectra.h"

#include <kissfft/kiss_fftr.h>

#include <algorithm>
#include <cstring>

#include "analysis/analysis_context.h"
#include "analysis/analysis_globals.h"

// Turns samples into spectra and back, and fills one frame's bin-peak and level rows. Transforms
// run on kissfft configurations made once per length and direction and kept in the work object
// with their buffers. Window lengths come from g_TLAnalysis, so the context-less
// TLComputeFrameSpectra must run once those parameters are set and before a call with a context:
// it builds the Hann windows that FrameSpectrum reads, and without a window of the right length a
// frame gets no levels or peaks. Frames falling in the same spectral step can share one cached
// magnitude row.
struct TLFftWork::Entry {
  int length = 0;
  bool inverse = false;
  std::vector<unsigned char> memory;
  kiss_fftr_cfg cfg = nullptr;
};

TLFftWork::TLFftWork() = default;
TLFftWork::~TLFftWork() = default;
TLFftWork::TLFftWork(TLFftWork&&) noexcept = default;
TLFftWork& TLFftWork::operator=(TLFftWork&&) noexcept = default;

void* TLFftWork::Config(int length, bool inverse) {
  for (const auto& e : entries_) {
    if (e->length == length && e->inverse == inverse) return e->cfg;
  }
  if (length < 2 || length % 2 != 0) return nullptr;
  auto e = std::make_unique<Entry>();
  size_t size = 0;
  // With no memory given, kissfft only reports the bytes it needs; the second call builds the
  // configuration inside e->memory, so cfg lives as long as its entry and must not be freed on its
  // own.
  kiss_fftr_alloc(length, inverse ? 1 : 0, nullptr, &size);
  e->memory.resize(size);
  e->cfg = kiss_fftr_alloc(length, inverse ? 1 : 0, e->memory.data(), &size);
  if (e->cfg == nullptr) return nullptr;
  e->length = length;
  e->inverse = inverse;
  void* cfg = e->cfg;
  entries_.push_back(std::move(e));
  return cfg;
}

void* TLFftWork::Prepare(int length, bool inverse) {
  void* cfg = Config(length, inverse);
  if (cfg != nullptr) {
    in_.resize(static_cast<size_t>(length));
    // Room for length / 2 + 1 complex bins as float pairs: length 8 has 5 bins, so 10 floats. All
    // lengths share these buffers, so their contents last only until the next transform.
    out_.resize(static_cast<size_t>(length + 2));
  }
  return cfg;
}

void TLRealFftLowerHalf(TLComplex* out, const double* in, int length, TLFftWork* work) {
  TLFftWork local;
  TLFftWork* w = work != nullptr ? work : &local;
  auto cfg = static_cast<kiss_fftr_cfg>(w->Prepare(length, false));
  if (cfg == nullptr) return;
  for (int i = 0; i < length; ++i) w->in_[i] = static_cast<float>(in[i]);
  auto* spectrum = reinterpret_cast<kiss_fft_cpx*>(w->out_.data());
  kiss_fftr(cfg, w->in_.data(), spectrum);
  const int half = length / 2;
  for (int k = 0; k <= half; ++k) out[k] = TLComplex{spectrum[k].r, spectrum[k].i};
}

void TLRealFft(TLComplex* out, const double* in, int length, TLFftWork* work) {
  TLRealFftLowerHalf(out, in, length, work);
  // A real signal's upper bins mirror the lower ones: for length 8, bins 5, 6 and 7 are the
  // conjugates of 3, 2 and 1.
  for (int k = length / 2 + 1; k < length; ++k) out[k] = TLComplex{out[length - k].re, -out[length - k].im};
}

void TLRealInverseFft(double* out, const TLComplex* in, int length, TLFftWork* work) {
  TLFftWork local;
  TLFftWork* w = work != nullptr ? work : &local;
  auto cfg = static_cast<kiss_fftr_cfg>(w->Prepare(length, true));
  if (cfg == nullptr) return;
  auto* spectrum = reinterpret_cast<kiss_fft_cpx*>(w->out_.data());
  for (int k = 0; k <= length / 2; ++k) {
    spectrum[k].r = static_cast<float>(in[k].re);
    spectrum[k].i = static_cast<float>(in[k].im);
  }
  kiss_fftri(cfg, spectrum, w->in_.data());
  // kissfft does not scale, so a forward and inverse pair would otherwise return the input
  // multiplied by length.
  const double scale = 1.0 / length;
  for (int i = 0; i < length; ++i) out[i] = w->in_[i] * scale;
}

TLSpectralLayout TLGetSpectralLayout(int type) {
  const TLAnalysisParams& a = g_TLAnalysis;
  const int n = a.spectrumSize;
  TLSpectralLayout layout;
  switch (type) {
    // The window fills half of the transform and zeros the rest: with n = 1024, type 0 puts 512
    // samples in 1024 points, type 1 puts 1024 in 2048, and the default 2048 in 4096.
    case 0:
      layout.windowLength = n / 2;
      layout.transformLength = n;
      break;
    case 1:
      layout.windowLength = n;
      layout.transformLength = 2 * n;
      break;
    default:
      layout.windowLength = 2 * n;
      layout.transformLength = 4 * n;
      break;
  }
  layout.stepSamples = std::max(a.hop, n / 4);
  layout.binWidth = static_cast<double>(a.sampleRate) / layout.transformLength;
  return layout;
}

void TLSetSpectralStep() {
  TLAnalysisParams& a = g_TLAnalysis;
  a.spectralStepSamples = std::max(a.hop, a.spectrumSize / 4);
  // Whole hops per step, rounded down: a step of 256 with a hop of 100 gives 2. The floor of 1
  // keeps the division below defined.
  a.spectralStepFrames = std::max(1, a.spectralStepSamples / a.hop);
  a.spectrumRows = (a.leadFrames + a.framesPerBlock) / a.spectralStepFrames;
}

namespace {

// Process-wide Hann windows of resolutions 1 and 2, written only by the context-less call at a
// transcription's start, before any worker runs.
struct FrameWindow {
  int transformLength = 0;
  std::vector<double> window;
};
FrameWindow g_frameWindows[3];

constexpr double kSqrtHalf = 0.7071067812;

// Makes (or takes from the cache) the magnitude spectrum of one resolution for a frame.
// Returns the row's W values, or nullptr when the window is missing.
const TLComplex* FrameSpectrum(TLAnalysisContext* ctx, int res, int64_t frame) {
  const TLSpectralLayout layout = TLGetSpectralLayout(res);
  const FrameWindow& fw = g_frameWindows[res];
  if (static_cast<int>(fw.window.size()) != layout.windowLength) return nullptr;
  const int w = layout.windowLength;
  TLSpectrumCache& cache = ctx->caches[res];
  const int64_t hop = g_TLAnalysis.hop;
  const int64_t step = layout.stepSamples;
  // Several frames can fall in one step: with hop 100 and step 256, frames 0 to 2 give step 0 and
  // frame 3 gives step 1.
  const int64_t stepIndex = frame * hop / step;
  const int64_t row = stepIndex - cache.firstStep;
  const bool cached = row >= 0 && row < cache.rows && cache.windowLength == w;
  TLComplex* slot = cached ? cache.values.data() + row * w : nullptr;
  if (cached && cache.state[row] == 3) return slot;
  if (cached) cache.state[row] = 1;

  double* real = ctx->workReal[res].data();
  TLComplex* spectrum = ctx->workComplex[res].data();
  // Centres the window on the step's middle plus half a hop: hop 100, step 256, w 1024 and step 1
  // give 256 + 128 + 50 - 512 = -78. Positions before 0 or past the last sample read as silence.
  const int64_t start = stepIndex * step + (step - step / 2) + hop / 2 - w / 2;
  const int64_t available = static_cast<int64_t>(ctx->samples.size());
  for (int i = 0; i < w; ++i) {
    const int64_t s = start + i;
    real[i] = (s >= 0 && s < available) ? ctx->samples[s] * fw.window[i] : 0.0;
  }
  std::fill(real + w, real + layout.transformLength, 0.0);
  TLRealFftLowerHalf(spectrum, real, layout.transformLength, &ctx->fft);
  // Only the magnitudes are read: the rows keep them in re, with im 0, written straight into the
  // cache row when there is one.
  TLComplex* magnitudes = cached ? slot : spectrum;
  for (int i = 0; i < w; ++i) magnitudes[i] = TLComplex{TLMagnitude(spectrum[i].re, spectrum[i].im), 0.0};
  // This row sits in the context's work array and is overwritten by the next call at this
  // resolution.
  if (!cached) return spectrum;
  cache.state[row] = cache.state[row] == 1 ? 3 : 0;
  return slot;
}

}  // namespace

void TLFreeFrameSpectrumWindows() {
  for (FrameWindow& fw : g_frameWindows) fw = FrameWindow{};
}

void TLComputeFrameSpectra(TLAnalysisContext* ctx, int channel, int64_t samplePosition) {
  (void)channel;  // one analysis channel
  if (ctx == nullptr) {
    for (int res = 1; res <= 2; ++res) {
      const TLSpectralLayout layout = TLGetSpectralLayout(res);
      FrameWindow& fw = g_frameWindows[res];
      if (fw.transformLength != layout.transformLength ||
          static_cast<int>(fw.window.size()) != layout.windowLength) {
        fw.window.assign(static_cast<size_t>(layout.windowLength), 0.0);
        TLHannWindow(fw.window.data(), layout.windowLength);
        fw.transformLength = layout.transformLength;
      }
    }
    return;
  }
  const TLAnalysisParams& a = g_TLAnalysis;
  const int64_t frame = samplePosition / a.hop;
  TLBinPeak* peaks = TLBinPeakRow(ctx, static_cast<int32_t>(frame));
  TLSpectrumBin* bins1 = TLSpectrumRow(ctx, 1, static_cast<int32_t>(frame));
  TLSpectrumBin* bins2 = TLSpectrumRow(ctx, 2, static_cast<int32_t>(frame));
  if (peaks == nullptr || bins1 == nullptr || bins2 == nullptr) return;
  const int n = a.spectrumSize;
  // Emptied records are all zero bytes (the tables are zeroed storage).
  std::memset(static_cast<void*>(peaks), 0, sizeof(TLBinPeak) * n);
  std::memset(static_cast<void*>(bins1), 0, sizeof(TLSpectrumBin) * n);
  std::memset(static_cast<void*>(bins2), 0, sizeof(TLSpectrumBin) * n);
  const double highest = a.highestFrequencySetting;

  for (int res = 1; res <= 2; ++res) {
    const TLComplex* mag = FrameSpectrum(ctx, res, frame);
    if (mag == nullptr) continue;
    const TLSpectralLayout layout = TLGetSpectralLayout(res);
    const int w = layout.windowLength;
    const double bw = layout.binWidth;
    // Brings both windows to one level scale, since a Hann window's sum grows with its length: w =
    // n gets 2 and w = 2n gets 1.
    const double gain = 2.0 * n / w;
    TLSpectrumBin* bins = res == 1 ? bins1 : bins2;
    const int levelBins = res == 1 ? w - 1 : n - 1;
    // Entry i holds bin i + 1, so bin 0 is left out and readers must allow for the shift.
    for (int i = 0; i < levelBins && (i + 1) * bw <= highest; ++i) {
      bins[i].level = static_cast<float>(gain * mag[i + 1].re);
    }
    const double threshold = w * 2.0 * kSqrtHalf * 8.0;
    for (int b = 1; b < w && b * bw <= highest; ++b) {
      if (res == 2 && b * bw >= 220.0) break;
      const double p = gain * mag[b].re;
      if (p < threshold) continue;
      const double left = b > 1 ? gain * mag[b - 1].re : 0.0;
      const double right = b + 1 < w ? gain * mag[b + 1].re : 0.0;
      if (p < left || p < right) continue;
      // Both resolutions share one map of n entries: bin 7 goes to entry 6 when w = n and to entry
      // 3 when w = 2n. The strongest peak keeps the entry.
      TLBinPeak& entry = peaks[static_cast<int64_t>(b - 1) * n / w];
      if (p <= entry.level) continue;
      entry.level = static_cast<float>(p);
      double sum = 0.0;
      double weighted = 0.0;
      // The frequency is the magnitude-weighted mean of the peak bin and its neighbours: with 4 Hz
      // bins, b = 10 and magnitudes 1, 4, 3 it is (36 + 160 + 132) / 8 = 41 Hz.
      for (int k = std::max(1, b - 1); k <= std::min(b + 1, w - 1); ++k) {
        sum += mag[k].re;
        weighted += k * bw * mag[k].re;
      }
      entry.frequency = sum > 0.0 ? static_cast<float>(weighted / sum) : 0.0f;
    }
  }
}
