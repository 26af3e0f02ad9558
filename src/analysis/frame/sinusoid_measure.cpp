// Sinusoid measurement by weighted least squares against a sine-table oscillator, the frequency
// refinement, frame synthesis, phase interpolation and small shared operations.
//
// Decisions:
// - Gliding oscillator: within a frame the angular increment grows by the frame's chirp on every
//   sample (a piecewise-linear frequency track) instead of jumping by a whole frame's change at the
//   frame's last sample. The jump form runs each frame at its start frequency, so a glide is
//   followed half a frame late and the phase error grows frame by frame; the per-sample form
//   follows a linear glide exactly at the cost of one add per sample.
// - On a decimated band the chirp is converted to the band's own samples (times the decimation
//   factor squared), so a gliding sinusoid is followed at the same rate on every band.
// - The three residual energies of the amplitude fit are formed from the correlation sums of the
//   phase pass (E(a) = sum wx^2 - 2a sum wxs' + a^2 sum ws'^2 with s' the oscillator at the measured
//   phase, expanded through the sums of x sin, x cos, sin^2, sin cos, cos^2) rather than by a second
//   oscillator pass; the parabola through them is the same.
#include "analysis/frame/sinusoid_measure.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "analysis/analysis_globals.h"
#include "analysis/frame/decimation_bands.h"
#include "analysis/frame/sinusoid_correlation.h"
#include "analysis/frame/spectra.h"
#include "analysis/sum_perturbation.h"
#include "song/frame_rounding.h"

namespace {

constexpr double kTwoPi = 2.0 * M_PI;
constexpr int kSineMask = kTLSineTableSize - 1;
constexpr double kTableUnitsPerRadian = kTLSineTableSize / kTwoPi;

int64_t CyclesToChirp(double cycles) {
  const double scaled = cycles * kTLTwoTo64;  // exact, as ldexp(cycles, 64)
  const double limit = 9.0e18;
  return static_cast<int64_t>(std::clamp(scaled, -limit, limit));
}

// Whether a prepared range holds the weighted samples of this view for this target frame.
bool Matches(const TLPreparedRange& r, const TLBandViewInfo& view, int32_t target) {
  return r.valid && r.buffer == view.buffer && r.start == view.start && r.end == view.end &&
         r.frameLength == view.frameLength && r.targetFrame == target;
}

// Per-sample window weights of a range [s, e) whose window peak sits at `centre`: the window
// position runs from the range start at the left step per sample up to the peak, then at the right
// step (see TLMeasureSinusoid). They depend only on the range's length and the peak's offset in
// it, which most measurements of a block share; the last few sets are kept.
const std::vector<double>& Weights(TLMeasureWeightCache& cache, int64_t s, int64_t e, int64_t centre) {
  for (const TLMeasureWeightSet& set : cache.sets) {
    if (set.offset == centre - s && set.length == e - s && set.window == g_TLMeasureWindow.data() &&
        set.windowSize == g_TLMeasureWindow.size()) {
      return set.weight;
    }
  }
  TLMeasureWeightSet& set = cache.sets[cache.next];
  cache.next = (cache.next + 1) % TLMeasureWeightCache::kSets;
  set.offset = centre - s;
  set.length = e - s;
  set.window = g_TLMeasureWindow.data();
  set.windowSize = g_TLMeasureWindow.size();
  set.weight.resize(static_cast<size_t>(e - s));
  const double halfWindow = static_cast<double>(g_TLMeasureWindow.size()) / 2.0;
  const double leftLength = std::max<double>(static_cast<double>(centre - s), (e - s) / 2);
  const double rightLength = std::max<double>(static_cast<double>(e - centre), (e - s) / 2);
  const double leftStep = (halfWindow - 1.0) / std::max(1.0, leftLength);
  const double rightStep = (halfWindow - 1.0) / std::max(1.0, rightLength);
  double position = static_cast<double>(s - centre - 1) * leftStep + halfWindow + 0.5001;
  const double* window = g_TLMeasureWindow.data();
  const int64_t windowLast = static_cast<int64_t>(g_TLMeasureWindow.size()) - 1;
  for (int64_t n = s; n < e; ++n) {
    const int64_t wi = std::min(std::max(static_cast<int64_t>(position), int64_t{0}), windowLast);
    set.weight[static_cast<size_t>(n - s)] = window[wi];
    position += n < centre ? leftStep : rightStep;
  }
  return set.weight;
}

void PrepareRange(TLMeasureWeightCache& cache, const TLBandViewInfo& view, int32_t targetFrame,
                  TLPreparedRange& r) {
  r.valid = true;
  r.buffer = view.buffer;
  r.start = view.start;
  r.end = view.end;
  r.frameLength = view.frameLength;
  r.targetFrame = targetFrame;
  const int64_t v = view.frameLength;
  const int64_t centre = static_cast<int64_t>(targetFrame) * v + v / 2;
  const std::vector<double>& weight = Weights(cache, view.start, view.end, centre);
  const size_t count = static_cast<size_t>(view.end - view.start);
  if (r.weight.size() < count) {
    r.weight.resize(count);
    r.weighted.resize(count);
  }
  std::copy(weight.begin(), weight.begin() + static_cast<ptrdiff_t>(count), r.weight.begin());
  r.xx = TLWeightSamples(view.buffer + view.start, r.weight.data(), static_cast<int64_t>(count),
                         r.weighted.data());
}

// The correlation sums over the view's range, frame by frame of the band when the oscillator
// glides (chirp: per band frame from the range's first frame, phase units per sample squared).
TLCorrelationSums Correlate(const TLBandViewInfo& view, const TLPreparedRange* prepared, const int64_t* chirp,
                            int chirpCount, uint64_t delta, bool gliding, TLSineCosineTable& pairs) {
  TLCorrelationSums sums;
  if (prepared != nullptr) {
    TLCorrelateWeightedFrames(prepared->weighted.data(), prepared->weight.data(), view.start, view.end,
                              view.frameLength, chirp, chirpCount, delta, gliding, pairs, sums);
    sums.xx = prepared->xx;
  } else {
    TLCorrelatePlainFrames(view.buffer, view.start, view.end, view.frameLength, chirp, chirpCount, delta,
                           gliding, pairs, sums);
  }
  // The identity except in the benchmark's perturbation build (sum_perturbation.h).
  sums.xx = TLPerturbSum(sums.xx), sums.xs = TLPerturbSum(sums.xs), sums.xc = TLPerturbSum(sums.xc);
  sums.ss = TLPerturbSum(sums.ss), sums.sc = TLPerturbSum(sums.sc), sums.cc = TLPerturbSum(sums.cc);
  return sums;
}

double ChirpAt(const TLSinusoidProbe& probe, int64_t index) {
  return (index >= 0 && index < kTLChirpFrames) ? probe.chirp[index] : 0.0;
}

}  // namespace

int32_t TLChooseDecimationBand(bool use, float freqHz) {
  const int32_t bands = static_cast<int32_t>(g_TLDecimationBands.size());
  if (!use) return bands;
  if (bands < 2) return 0;
  const double margin =
      std::max(40.0, static_cast<double>(g_TLAnalysis.sampleRate) / (4.0 * g_TLAnalysis.hop));
  for (int32_t b = bands - 1; b >= 1; --b) {
    if (g_TLDecimationBands[b].effectiveHighEdge - margin > freqHz) return b;
  }
  return 0;
}

TLBandViewInfo TLBandView(const TLSignalBank& bank, int64_t start, int64_t end, int32_t band, float freqHz) {
  const int32_t bands = static_cast<int32_t>(g_TLDecimationBands.size());
  if (band == kTLChooseBand) band = TLChooseDecimationBand(true, freqHz);
  TLBandViewInfo view;
  view.rate = g_TLAnalysis.sampleRate;
  view.frameLength = g_TLAnalysis.hop;
  view.start = start;
  view.end = end;
  view.band = band;
  size_t index = 0;
  if (band < 0) {
    index = 0;
    view.band = -1;
  } else if (band < bands) {
    const TLDecimationBand& d = g_TLDecimationBands[band];
    index = static_cast<size_t>(band) + 1;
    view.rate = d.stageRate;
    view.factor = d.decimation;
    view.frameLength = std::max(1, d.stageHop);
    view.start = start / d.decimation;
    view.end = end / d.decimation;
  } else {
    index = static_cast<size_t>(bands) + 1;
    view.band = bands;
  }
  if (index < bank.buffers.size() && bank.buffers[index] != nullptr) {
    view.buffer = bank.buffers[index];
    view.bufferLength = bank.lengths[index];
  } else if (!bank.buffers.empty() && view.factor == 1) {
    view.buffer = bank.buffers[0];
    view.bufferLength = bank.lengths[0];
  }
  return view;
}

TLSegment TLMeasureSegment(const TLAnalysisContext* ctx, int32_t frame, int group, bool shortForm,
                           float freqHz) {
  const int64_t hop = g_TLAnalysis.hop;
  TLSegment seg = TLWindowSegment(frame, shortForm, freqHz);
  if (ctx == nullptr) return seg;
  const TLFrameRange frames = TLSamplesToFrames(seg.start, seg.end);
  for (int32_t k = frame - 1; k >= frames.first; --k) {
    if (TLNeighbourLevel(ctx, k, group, 0, freqHz) > 8.0f) {
      seg.start = static_cast<int32_t>((k + 1) * hop);
      break;
    }
  }
  for (int32_t k = frame + 1; k < frames.end; ++k) {
    if (TLNeighbourLevel(ctx, k, group, 0, freqHz) > 8.0f) {
      seg.end = static_cast<int32_t>(k * hop);
      break;
    }
  }
  return seg;
}

TLSegmentFrames TLMeasureSegmentFrames(const TLAnalysisContext* ctx, int32_t frame, int group, bool shortForm,
                                       float freqHz) {
  TLSegmentFrames result;
  result.segment = TLMeasureSegment(ctx, frame, group, shortForm, freqHz);
  result.frames = TLSamplesToFrames(result.segment.start, result.segment.end);
  return result;
}

TLParabola TLFitParabola(const double a[3], const double e[3]) {
  TLParabola p;
  const double a1 = a[0], a2 = a[1], a3 = a[2];
  const double e1 = e[0], e2 = e[1], e3 = e[2];
  const double den = (a2 * a2 - a1 * a1) * (a1 - a3) + (a3 * a3 - a1 * a1) * (a2 - a1);
  p.alpha = den != 0.0 ? ((e2 - e1) * (a1 - a3) + (e3 - e1) * (a2 - a1)) / den : 0.0;
  p.beta = (e2 - e1 - (a2 * a2 - a1 * a1) * p.alpha) / (a2 - a1);
  p.gamma = e1 - p.alpha * a1 * a1 - p.beta * a1;
  return p;
}

TLParabolaMin TLParabolaMinimum(const TLParabola& p) {
  TLParabolaMin m;
  if (p.alpha <= 0.0) {
    // No minimum (no signal correlated with the oscillator): nothing is explained.
    m.amplitude = 0.0;
    m.minEnergy = p.gamma;
    return m;
  }
  const double vertex = -0.5 * p.beta / p.alpha;
  m.minEnergy = p.beta * vertex + p.alpha * vertex * vertex + p.gamma;
  m.amplitude = std::min(std::max(vertex, 0.0), 32767.0);
  return m;
}

double TLMeasurePhase(double halfPMinusR, double halfQMinusS) {
  return WrapPhase(1.5 * M_PI - std::atan2(halfPMinusR, halfQMinusS));
}

TLMeasureResult TLProbeFromSums(const TLCorrelationSums& sums, int64_t factor, double freq,
                                int64_t measStartFull, int64_t segFirstFrame, int32_t targetFrame,
                                TLSinusoidProbe& probe, TLPhaseCarry* deferredCarry) {
  TLMeasureResult result;
  // Phase: (P - R) / 2 = -2 sum wxs, (Q - S) / 2 = -2 sum wxc.
  const double phase = TLMeasurePhase(-2.0 * sums.xs, -2.0 * sums.xc);
  probe.phase = static_cast<float>(phase);

  // Amplitude from three trial residuals at the measured phase.
  const double cp = std::cos(phase);
  const double sp = std::sin(phase);
  const double xsPhase = cp * sums.xs + sp * sums.xc;
  const double ssPhase = cp * cp * sums.ss + 2.0 * sp * cp * sums.sc + sp * sp * sums.cc;
  const double trial[3] = {8191.75, 16383.5, 24575.25};
  double energy[3];
  for (int i = 0; i < 3; ++i) {
    energy[i] = factor * (sums.xx - 2.0 * trial[i] * xsPhase + trial[i] * trial[i] * ssPhase);
  }
  const double e0 = factor * sums.xx;
  const TLParabolaMin best = TLParabolaMinimum(TLFitParabola(trial, energy));
  probe.explainedEnergy = e0 - best.minEnergy;
  probe.amplitude = probe.explainedEnergy > 0.0 ? best.amplitude : 0.0;
  result.measured = probe.explainedEnergy > 0.0;

  const TLPhaseCarry carry{phase, freq, measStartFull, segFirstFrame, targetFrame};
  if (deferredCarry != nullptr) {
    *deferredCarry = carry;
  } else {
    result.framesCarried = TLCarryMeasuredPhase(probe, carry);
  }
  return result;
}

int32_t TLCarryMeasuredPhase(TLSinusoidProbe& probe, const TLPhaseCarry& carry) {
  const int64_t hop = g_TLAnalysis.hop;
  const double radPerHz = kTwoPi / g_TLAnalysis.sampleRate;
  const int64_t startFrame = carry.measStartFull / hop;
  if (startFrame >= carry.targetFrame) return 0;
  double omega = carry.freq * radPerHz;
  double ph = carry.phase;
  for (int64_t k = startFrame; k < carry.targetFrame; ++k) {
    const double n =
        k == startFrame ? static_cast<double>(hop - carry.measStartFull % hop) : static_cast<double>(hop);
    const double c = ChirpAt(probe, k - carry.segFirstFrame);
    ph = WrapPhase(ph + omega * n + c * n * (n - 1.0) / 2.0);
    omega += n * c;
  }
  probe.phase = static_cast<float>(ph);
  return static_cast<int32_t>(carry.targetFrame - startFrame);
}

namespace {

// TLMeasureSinusoid with the scratch given and the weighted range kept in `range`; with reuseRange,
// a range prepared by an earlier call on the same samples is used again. With deferredCarry, the
// phase stays at the measured start and what carries it to the target frame is left there.
TLMeasureResult MeasureProbe(const TLSignalBank& bank, int32_t targetFrame, TLSinusoidProbe& probe,
                             bool weighted, bool preferWorkingCopy, bool keepReference,
                             TLMeasureScratch& scratch, TLPreparedRange& range, bool reuseRange,
                             TLPhaseCarry* deferredCarry = nullptr) {
  const TLAnalysisParams& a = g_TLAnalysis;
  const double rate = a.sampleRate;
  const int64_t hop = a.hop;
  const double radPerHz = kTwoPi / rate;
  if (probe.referenceStart == 0 && probe.referenceEnd == 0) {
    probe.referenceStart = probe.segmentStart;
    probe.referenceEnd = probe.segmentEnd;
  }
  const int64_t segFirstFrame = std::max<int64_t>(0, probe.segmentStart) / hop;
  // The frequency at the reference start sample.
  probe.frequency += static_cast<float>((probe.referenceStart % hop) * probe.chirp[0] / radPerHz);
  double freq = probe.frequency;
  int64_t measStart = probe.referenceStart;
  int64_t measEnd = probe.referenceEnd;
  if (!keepReference &&
      (probe.referenceStart < probe.segmentStart || probe.referenceEnd > probe.segmentEnd)) {
    // Carry the frequency from the reference start to the segment start.
    int64_t pos = probe.referenceStart;
    while (pos < probe.segmentStart) {
      const int64_t frameEnd = (pos / hop + 1) * hop;
      const int64_t n = std::min<int64_t>(frameEnd, probe.segmentStart) - pos;
      freq += n * ChirpAt(probe, pos / hop - segFirstFrame) / radPerHz;
      pos += n;
    }
    if (pos > probe.segmentStart) freq -= (pos - probe.segmentStart) * probe.chirp[0] / radPerHz;
    measStart = probe.segmentStart;
    measEnd = probe.segmentEnd;
  }
  int32_t band = probe.band;
  if (preferWorkingCopy && band >= 0) {
    band = std::max<int32_t>(band, static_cast<int32_t>(g_TLDecimationBands.size()));
  }
  TLBandViewInfo view = TLBandView(bank, measStart, measEnd, band, static_cast<float>(freq));
  const int64_t factor = view.factor;
  view.start = std::max<int64_t>(0, view.start);
  view.end = std::min<int64_t>(view.end, view.bufferLength);
  const int64_t measStartFull = view.start * factor;

  probe.explainedEnergy = 0.0;
  probe.amplitude = 0.0;
  TLMeasureResult result;
  if (view.buffer == nullptr || view.end <= view.start) {
    probe.phase = 0.0f;
    return result;
  }

  // Oscillator in band samples; chirp converted to phase units per band sample squared, for the
  // band frames that the range spans.
  const uint64_t delta = TLCyclesToPhase(WrapPhase(freq * kTwoPi / view.rate) / kTwoPi);
  int64_t chirpBand[kTLChirpFrames];
  const int64_t startFrame = measStartFull / hop;
  const int64_t spanned = (view.end - 1) / view.frameLength - view.start / view.frameLength + 1;
  bool gliding = false;
  int chirpCount = 0;
  for (int64_t k = startFrame - segFirstFrame; k < kTLChirpFrames && chirpCount < spanned; ++k) {
    const double chirp = ChirpAt(probe, k);
    const int64_t c = chirp == 0.0 ? 0 : CyclesToChirp(chirp * static_cast<double>(factor * factor) / kTwoPi);
    chirpBand[chirpCount++] = c;
    gliding = gliding || c != 0;
  }
  const TLPreparedRange* prepared = nullptr;
  if (weighted && !g_TLMeasureWindow.empty()) {
    if (!reuseRange || !Matches(range, view, targetFrame))
      PrepareRange(scratch.weights, view, targetFrame, range);
    prepared = &range;
  }
  const TLCorrelationSums sums =
      Correlate(view, prepared, chirpBand, chirpCount, delta, gliding, scratch.pairs);

  return TLProbeFromSums(sums, factor, freq, measStartFull, segFirstFrame, targetFrame, probe, deferredCarry);
}

}  // namespace

TLMeasureResult TLMeasureSinusoid(const TLSignalBank& bank, int32_t targetFrame, TLSinusoidProbe& probe,
                                  bool weighted, bool preferWorkingCopy, bool keepReference) {
  TLMeasureScratch own;
  TLMeasureScratch& scratch = bank.scratch != nullptr ? *bank.scratch : own;
  return MeasureProbe(bank, targetFrame, probe, weighted, preferWorkingCopy, keepReference, scratch,
                      scratch.single, false);
}

int TLRefineFrequency(const TLSignalBank& bank, int32_t targetFrame, TLSinusoidProbe& probe,
                      int extensionSteps, float lowHz, float highHz, float resolutionHz,
                      double minAmplitude) {
  const TLAnalysisParams& a = g_TLAnalysis;
  const double minF = a.minAnalysisFrequency;
  const double maxF = a.maxAnalysisFrequency;
  const TLFrameRange frames = TLSamplesToFrames(probe.segmentStart, probe.segmentEnd);
  const int32_t f0 = frames.first;
  const int32_t d =
      (frames.end - targetFrame > targetFrame - f0) ? frames.end - targetFrame : targetFrame - f0 + 1;
  const double halfSpan = 1 + std::max(1, d);
  double track[kTLChirpFrames];
  std::memcpy(track, probe.chirp, sizeof(track));
  int firstValue = -1;
  for (int i = 0; i < kTLChirpFrames; ++i) {
    if (track[i] != 0.0) {
      firstValue = i;
      break;
    }
  }
  // Frames after the last tracked value blend nothing.
  int lastValue = -1;
  for (int i = kTLChirpFrames - 1; i >= 0; --i) {
    if (track[i] != 0.0) {
      lastValue = i;
      break;
    }
  }
  probe.explainedEnergy = 0.0;
  probe.amplitude = 0.0;
  const int64_t windowLength = static_cast<int64_t>(g_TLMeasureWindow.size());
  const double radPerSample = 2.0 * M_PI / a.sampleRate;
  // Blend factor of each frame of the track: the trial's weight against the tracked value.
  double blend[kTLChirpFrames];
  for (int i = 0; i < kTLChirpFrames; ++i) {
    double p = 1.0;
    if (windowLength > 0) {
      int64_t pos =
          static_cast<int64_t>(windowLength / 2.0 * (1.0 + 0.125 * (f0 + i - targetFrame) / halfSpan));
      pos = std::clamp<int64_t>(pos, 0, windowLength - 1);
      p = g_TLMeasureWindow[pos];
    }
    blend[i] = p;
  }
  // Every trial measures the probe's segment with the same window: its weighted samples are
  // prepared by the first trial and reused by the others.
  TLMeasureScratch own;
  TLMeasureScratch& scratch = bank.scratch != nullptr ? *bank.scratch : own;
  TLPreparedRange& range = scratch.refinement;
  range.valid = false;

  // The trials live in four records that change roles (the two trials of a pass, a trial beyond
  // the interval, the best so far) by exchanging pointers instead of copying whole probes. A
  // record's chirp entries outside [first, lastValue) are 0 for every trial and stay as made here;
  // each trial writes every entry inside, so each measures what a fresh probe would.
  TLSinusoidProbe slots[4];
  for (TLSinusoidProbe& slot : slots) {
    slot.segmentStart = probe.segmentStart;
    slot.segmentEnd = probe.segmentEnd;
    slot.band = probe.band;
  }
  auto measureTrial = [&](double t, TLSinusoidProbe& trial, TLPhaseCarry& carry) {
    t = std::clamp(t, minF, maxF);
    trial.referenceStart = 0;
    trial.referenceEnd = 0;
    double blended[kTLChirpFrames];
    const int first = std::max(firstValue, 0);
    for (int i = first; i <= lastValue; ++i) {
      blended[i] = track[i] == 0.0 ? 0.0 : track[i] * (1.0 - blend[i]) + t * blend[i];
    }
    trial.frequency = static_cast<float>(firstValue >= 0 ? blended[firstValue] : t);
    for (int i = first; i < lastValue; ++i) {
      trial.chirp[i] = (blended[i] != 0.0 && blended[i + 1] != 0.0)
                           ? (blended[i + 1] - blended[i]) * radPerSample / a.hop
                           : 0.0;
    }
    MeasureProbe(bank, targetFrame, trial, true, false, false, scratch, range, true, &carry);
    return t;
  };

  double low = lowHz;
  double high = highHz;
  double step = (high - low) / 4.0;
  bool lowMoved = false;
  bool highMoved = false;
  bool firstPass = true;
  bool haveBest = false;
  double bestEnergy = 0.0;
  TLSinusoidProbe* trialA = &slots[0];
  TLSinusoidProbe* trialB = &slots[1];
  TLSinusoidProbe* beyond = &slots[2];
  TLSinusoidProbe* best = &slots[3];
  double bestFreq = 0.0;
  // Each trial's phase stays at its measured start; only the best trial's is carried to the
  // target frame, at the end.
  TLPhaseCarry carryA;
  TLPhaseCarry carryB;
  TLPhaseCarry bestCarry;
  bool carryBest = false;  // `best` holds the best trial, its frequency bestFreq
  // A resolution of 0 or less would halve the step until it vanishes: stop at a millihertz.
  const double stopStep = std::max(0.9 * static_cast<double>(resolutionHz), 1e-3);
  while (step > stopStep) {
    const double width = high - low;
    double ta = measureTrial(low + step, *trialA, carryA);
    double tb = measureTrial(high - step, *trialB, carryB);
    if (trialA->explainedEnergy <= 0.0 && trialB->explainedEnergy <= 0.0) break;
    if (firstPass && std::fabs(trialA->explainedEnergy - trialB->explainedEnergy) > 0.1 &&
        extensionSteps >= 2) {
      const bool downward = trialA->explainedEnergy > trialB->explainedEnergy;
      for (int moves = 0; moves < extensionSteps - 1; ++moves) {
        TLPhaseCarry carryBeyond;
        if (downward) {
          const double f = low - step;
          if (f < minF) break;
          measureTrial(f, *beyond, carryBeyond);
          if (beyond->explainedEnergy <= trialA->explainedEnergy) break;
          low -= width;
          high -= width;
          std::swap(trialB, beyond);
          carryB = carryBeyond;
          tb = f;
          ta = measureTrial(low + step, *trialA, carryA);
          if (trialA->explainedEnergy <= trialB->explainedEnergy) break;
        } else {
          const double f = high + step;
          if (f > maxF) break;
          measureTrial(f, *beyond, carryBeyond);
          if (beyond->explainedEnergy <= trialB->explainedEnergy) break;
          low += width;
          high += width;
          std::swap(trialA, beyond);
          carryA = carryBeyond;
          ta = f;
          tb = measureTrial(high - step, *trialB, carryB);
          if (trialB->explainedEnergy <= trialA->explainedEnergy) break;
        }
      }
    }
    if (firstPass && trialA->amplitude < 0.8 * minAmplitude && trialB->amplitude < 0.8 * minAmplitude) {
      probe.explainedEnergy = 0.0;
      probe.amplitude = 0.0;
      return 0;
    }
    const bool bBetter = trialB->explainedEnergy > trialA->explainedEnergy;
    TLSinusoidProbe*& betterSlot = bBetter ? trialB : trialA;
    const TLSinusoidProbe& better = *betterSlot;
    const double betterFreq = bBetter ? tb : ta;
    if (bBetter) {
      low = high - 2.0 * step;
      lowMoved = true;
    } else {
      high = low + 2.0 * step;
      highMoved = true;
    }
    if (!haveBest || better.explainedEnergy >= bestEnergy) {
      haveBest = true;
      bestEnergy = better.explainedEnergy;
    } else {
      if (bBetter) {
        high -= step;
        highMoved = true;
      } else {
        low += step;
        lowMoved = true;
      }
      haveBest = false;
    }
    if (better.explainedEnergy > probe.explainedEnergy) {
      probe.explainedEnergy = better.explainedEnergy;
      bestCarry = bBetter ? carryB : carryA;
      carryBest = true;
      bestFreq = betterFreq;
      std::swap(best, betterSlot);
    }
    step = (high - low) / 4.0;
    firstPass = false;
  }
  if (carryBest) {
    probe = *best;
    probe.frequency = static_cast<float>(bestFreq);
    TLCarryMeasuredPhase(probe, bestCarry);
  }
  if (lowMoved && highMoved) return 0;
  if (lowMoved) return 1;
  return -1;
}

double TLAddSinusoidFrame(float* buffer, int64_t start, int64_t length, int32_t frameLength, double rate,
                          double amplitude, double freqHz, double phase) {
  const int64_t half = frameLength / 2;
  const int64_t m1 = std::max<int64_t>(0, std::min(half, start));
  const int64_t m2 = std::max<int64_t>(0, std::min(half, length - (start + frameLength)));
  const double delta = WrapPhase(freqHz * kTwoPi / rate) * kTableUnitsPerRadian;
  double pos = WrapPhase(phase - m1 * WrapPhase(freqHz * kTwoPi / rate)) * kTableUnitsPerRadian;
  const double* table = g_TLSineTable.data();
  auto emit = [&](int64_t n, double gain) {
    if (n >= 0 && n < length) {
      buffer[n] += static_cast<float>(table[static_cast<int64_t>(pos) & kSineMask] * amplitude * gain);
    }
    pos += delta;
    if (pos >= kTLSineTableSize) pos -= kTLSineTableSize;
  };
  for (int64_t k = 0; k < 2 * m1; ++k) emit(start - m1 + k, static_cast<double>(k) / (2 * m1));
  for (int64_t n = start + m1; n < start + frameLength - m2; ++n) emit(n, 1.0);
  for (int64_t k = 2 * m2; k >= 1; --k) {
    emit(start + frameLength - m2 + (2 * m2 - k), static_cast<double>(k) / (2 * m2));
  }
  return pos / kTableUnitsPerRadian;
}

void TLSubtractSinusoidFrame(TLSignalBank& bank, int32_t frame, float freqHz, float phase, float level) {
  if (freqHz == 0.0f || level < 1.0f) return;
  const size_t working = g_TLDecimationBands.size() + 1;
  if (working >= bank.buffers.size() || bank.buffers[working] == nullptr) return;
  const TLAnalysisParams& a = g_TLAnalysis;
  const int64_t length = std::min<int64_t>(static_cast<int64_t>(2 * a.leadFrames + a.framesPerBlock) * a.hop,
                                           bank.lengths[working]);
  TLAddSinusoidFrame(bank.buffers[working], static_cast<int64_t>(frame) * a.hop, length, a.hop, a.sampleRate,
                     -level, freqHz, phase);
}

double TLInterpolatePhase(double a, double b, double w) {
  const double y = std::sin(b) * (1.0 - w) + std::sin(a) * w;
  const double x = std::cos(b) * (1.0 - w) + std::cos(a) * w;
  // Opposite phases at equal weights cancel; what rounding leaves of the sum has no direction.
  if (std::fabs(x) < 1e-12 && std::fabs(y) < 1e-12) return 0.0;
  return WrapPhase(std::atan2(y, x));
}

int32_t TLFrequencyToBin(float freqHz) {
  return static_cast<int32_t>(freqHz / g_TLAnalysis.binWidth + 0.5001) - 1;
}

int32_t TLMinDurationFrames(const TLAnalysisSettings& settings, int apply, float freqHz) {
  if (apply != 1) return 1;
  double t;
  if (settings.presetTwoNotes) {
    t = 0.08;
  } else if (settings.maxNotes == 1 || freqHz > 1000.0f) {
    t = 0.05;
  } else {
    const double cap = freqHz < 75.0f ? 0.19 : 0.17;
    t = std::max(0.06, std::min(20.0 / freqHz, cap));
  }
  return FramesNearestAtLeastOne(t, g_TLAnalysis.framePeriod);
}
