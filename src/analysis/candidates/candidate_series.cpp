// Seed extension, series building and the frame's rejected pitches.
//
// Decision: both trials of a series come from the inharmonic fit with its bound, so that a
// measured stretch below the smallest credible inharmonicity, or above what the fundamental allows,
// counts as none; a plainly harmonic seed then gives one trial instead of two near-identical ones.
#include "analysis/candidates/candidate_series.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "analysis/analysis_context.h"
#include "analysis/analysis_globals.h"
#include "analysis/candidates/amplitude_sharing.h"
#include "analysis/candidates/candidate_peaks.h"
#include "analysis/candidates/candidate_pitch.h"
#include "analysis/candidates/candidate_simd.h"
#include "analysis/candidates/harmonic_fit.h"
#include "analysis/frame/frame_spectral_pass.h"
#include "analysis/frame/spectra.h"
#include "analysis/frame/spectral_levels.h"
#include "song/unit_conversion.h"

namespace {

constexpr int kN = kTLSeriesHarmonics;
constexpr int kSidePeaks = 16;
constexpr float kSeedLimitHz = 16000.0f;
const double kGainMinus20Db = DbToGain(-20);

struct Window {
  bool open = false;
  float low = 0.0f;
  float high = 0.0f;
};

bool Usable(const TLSpectralPeak& q, int16_t pan, int number) {
  return q.amplitude >= 1.0 && TLPanCompatible(q.pan, pan) && q.useCount[number - 1] <= 1;
}

// The record of an extension being made: the finished seeds and the peaks its windows looked at go
// into the cache's tables; full tables leave the record unusable.
struct Recorder {
  TLTrialCache* cache = nullptr;
  bool full = false;
  void Check(int32_t peak, int number, bool usable) {
    if (full || cache->checkCount >= static_cast<int32_t>(cache->checks.size())) {
      full = true;
      return;
    }
    cache->checks[static_cast<size_t>(cache->checkCount++)] =
        TLSeedCheck{static_cast<int16_t>(peak), static_cast<uint8_t>(number), static_cast<uint8_t>(usable)};
  }
  void Leaf(const int32_t seed[kTLSeedHarmonics]) {
    if (full || cache->leafCount >= static_cast<int32_t>(cache->leaves.size())) {
      full = true;
      return;
    }
    TLSeedLeaf& leaf = cache->leaves[static_cast<size_t>(cache->leafCount++)];
    for (int k = 0; k < kTLSeedHarmonics; ++k) leaf.seed[k] = static_cast<int16_t>(seed[k]);
  }
};

// Peaks of a window in frequency order (at most 16) usable as harmonic `number` (1-based); a
// recorder (optional) takes every peak looked at.
int CollectWindowPeaks(const TLAnalysisContext* ctx, const TLSpectralPeak* peaks, const Window& w,
                       int16_t pan, int number, int32_t out[kSidePeaks], Recorder* recorder) {
  const TLCandidateWorkspace& ws = ctx->candidateSearch;
  int found = 0;
  for (int32_t pos = TLFirstPeakAtOrAbove(ctx, w.low); pos < ws.orderedPeakCount && found < kSidePeaks;
       ++pos) {
    const int32_t index = ws.peakOrder[pos];
    const TLSpectralPeak& q = peaks[index];
    if (q.frequency < w.low) continue;
    if (q.frequency > w.high) break;
    const bool usable = Usable(q, pan, number);
    if (recorder != nullptr) recorder->Check(index, number, usable);
    if (usable) out[found++] = index;
  }
  return found;
}

// Filled (peak-carrying) positions of the seed, lowest first.
int FilledPositions(const int32_t seed[kTLSeedHarmonics], int positions[kTLSeedHarmonics]) {
  int n = 0;
  for (int i = 0; i < kTLSeedHarmonics; ++i) {
    if (seed[i] >= 0) positions[n++] = i;
  }
  return n;
}

// True when candidate c has no peak that the new series lacks or holds elsewhere; *superset tells
// whether the new series adds peaks.
bool Compatible(const TLHarmonicCandidate& c, const int32_t newPeaks[kN], int newCount, bool* superset) {
  const int span = std::max<int>(std::min<int>(c.harmonicCount, kN), newCount);
  *superset = false;
  for (int i = 0; i < span; ++i) {
    const int32_t mine = c.harmonics[i].peak;
    if (mine >= 0 && newPeaks[i] != mine) return false;
    if (mine < 0 && newPeaks[i] >= 0) *superset = true;
  }
  return true;
}

constexpr size_t kTrialCacheSize = 1024;
constexpr size_t kSeedFitCacheSize = 4096;

struct Trial {
  float f0;
  float b;
};

// The trials of a seed (fixed fundamental first, when it differs from the free one); none when a
// fit falls outside the fundamental range.
int FitSeed(const TLAnalysisSettings& settings, const float freq[8], const double amp[8],
            const double floor[8], bool hasFirst, Trial trials[2]) {
  auto inRange = [&settings](float f) {
    return f >= settings.lowestFundamental && f <= settings.highestFundamental;
  };
  const float first = TLHarmonicFit(freq, amp, floor, nullptr);
  if (!inRange(first)) return 0;
  double shared[kN];
  double amp48[kN] = {};
  std::copy(amp, amp + 8, amp48);
  TLShareHarmonicAmplitudes(settings, amp48, shared, nullptr, 8, nullptr, first, nullptr, nullptr, 2, 2);
  const float second = TLHarmonicFit(freq, shared, floor, nullptr);
  if (!inRange(second)) return 0;
  TLShareHarmonicAmplitudes(settings, amp48, shared, nullptr, 8, nullptr, second, nullptr, nullptr, 2, 48);

  float fixedF0 = freq[0];
  float freeF0 = 0.0f;
  const float fixedB = hasFirst ? TLInharmonicFit(&fixedF0, freq, shared, floor, true) : 0.0f;
  const float freeB = TLInharmonicFit(&freeF0, freq, shared, floor, true);
  int count = 0;
  if (hasFirst && !(fixedF0 == freeF0 && fixedB == freeB)) trials[count++] = Trial{fixedF0, fixedB};
  trials[count++] = Trial{freeF0, freeB};
  return count;
}

// TLIsRejected of a trial fundamental, with its exact pitch taken only where the approximate one
// leaves a comparison open.
bool IsRejectedTrial(const TLAnalysisContext* ctx, float f0) {
  const TLRejectedList& r = ctx->candidateSearch.rejected;
  const float pa = TLApproxPitch(f0);
  constexpr float m = kTLApproxPitchError;
  for (int i = 0; i < r.count; ++i) {
    const float d = r.pitch[i] - pa;
    if (std::fabs(d) < 0.5f - m) return true;
    if (std::fabs(d) <= 0.5f + m) return TLIsRejected(ctx, FrequencyToPitch(f0, 440.0f), f0);
    // Not the same pitch, and the order of the pitches is d's.
    const float difference = d < 0.0f ? f0 - r.fundamental[i] : r.fundamental[i] - f0;
    if (difference < 6.0f) return true;
  }
  return false;
}

// The slot of a seed in the table of seed fits.
size_t SeedFitSlot(const int32_t seed[kTLSeedHarmonics]) {
  uint32_t hash = 0;
  for (int k = 0; k < kTLSeedHarmonics; ++k) hash = hash * 0x9E3779B1u + static_cast<uint32_t>(seed[k] + 1);
  return (hash ^ (hash >> 16)) & (kSeedFitCacheSize - 1);
}

// The cache entry of a seed; *hit tells whether it holds the seed's trials for these amplitudes.
TLSeedFit* FindSeedFit(TLTrialCache* cache, const int32_t seed[kTLSeedHarmonics],
                       const double amp[kTLSeedHarmonics], bool* hit) {
  TLSeedFit* fit = &cache->fits[SeedFitSlot(seed)];
  *hit = fit->epoch == cache->frameEpoch;
  for (int k = 0; k < kTLSeedHarmonics && *hit; ++k) {
    *hit = fit->seed[k] == seed[k] && std::memcmp(&fit->amplitude[k], &amp[k], sizeof amp[k]) == 0;
  }
  return fit;
}

// Sets a trial's spread amplitudes (its matched peaks' amplitudes by their weights) and their sum;
// true when a spread amplitude differs from the one the trial held.
bool SetSpreads(TLTrialMatch* t, const TLSpectralPeak* peaks) {
  double strength = 0.0;
  bool changed = false;
  for (int k = 0; k < kN; ++k) {
    const int32_t peak = t->match.peak[k];
    const double spread = peak < 0 ? 0.0 : peaks[peak].amplitude * t->match.weight[k];
    changed = changed || std::memcmp(&spread, &t->spread[k], sizeof spread) != 0;
    t->spread[k] = spread;
    strength += spread;
  }
  t->strength = strength;
  return changed;
}

// The first of the two entries of trial (f0, b, pan).
size_t TrialSlot(float f0, float b, int16_t pan) {
  uint32_t fb;
  uint32_t bb;
  std::memcpy(&fb, &f0, sizeof fb);
  std::memcpy(&bb, &b, sizeof bb);
  const uint32_t hash = (fb * 0x9E3779B1u) ^ (bb * 0x85EBCA77u) ^ static_cast<uint16_t>(pan);
  return (hash ^ (hash >> 15)) & (kTrialCacheSize - 2);
}

// The cache entry of trial (f0, b, pan), filled with its match when it is not there yet (or a
// scratch entry without a cache).
TLTrialMatch* FindTrial(TLAnalysisContext* ctx, const TLSpectralPeak* peaks, float f0, float b, int16_t pan,
                        TLTrialCache* cache, TLTrialMatch* scratch) {
  TLTrialMatch* t = scratch;
  if (cache != nullptr) {
    // Two entries per trial: a trial takes the one it is in, else one of another order, else the
    // one last used in the earlier pass (the first on a tie).
    TLTrialMatch* ways = &cache->entries[TrialSlot(f0, b, pan)];
    for (int w = 0; w < 2; ++w) {
      t = &ways[w];
      if (t->generation == cache->generation && t->pan == pan &&
          std::memcmp(&t->fundamental, &f0, sizeof f0) == 0 &&
          std::memcmp(&t->inharmonicity, &b, sizeof b) == 0) {
        if (t->pass != cache->pass) {
          // Matched in an earlier pass: the peaks may have lost amplitude since.
          t->pass = cache->pass;
          if (SetSpreads(t, peaks)) t->scored = false;
        }
        return t;
      }
    }
    if (ways[0].generation != cache->generation) {
      t = &ways[0];
    } else if (ways[1].generation != cache->generation) {
      t = &ways[1];
    } else {
      t = ways[1].pass < ways[0].pass ? &ways[1] : &ways[0];
    }
    t->generation = cache->generation;
    t->pass = cache->pass;
  }
  t->fundamental = f0;
  t->inharmonicity = b;
  t->pan = pan;
  t->pitch1 = FrequencyToPitch(f0, 440.0f);
  if (cache != nullptr) {
    TLMatchSeriesDeferred(ctx, cache->ordered, f0, b, t->pitch1, pan, 1, TLMatchRule::kProximity, &t->match,
                          &t->pitchKnown);
  } else {
    TLMatchSeriesDeferred(ctx, peaks, f0, b, t->pitch1, pan, 1, TLMatchRule::kProximity, &t->match,
                          &t->pitchKnown);
  }
  SetSpreads(t, peaks);
  t->scored = false;
  return t;
}

void BuildTrial(TLAnalysisContext* ctx, const TLSpectralPeak* peaks, const int32_t seed[kTLSeedHarmonics],
                int16_t pan, float f0, float b, TLTrialCache* cache) {
  TLCandidateWorkspace& ws = ctx->candidateSearch;
  TLTrialMatch scratch;
  TLTrialMatch& t = *FindTrial(ctx, peaks, f0, b, pan, cache, &scratch);
  const TLSeriesMatch& match = t.match;
  const double strength = t.strength;
  auto scoreOf = [&]() {
    if (!t.scored) {
      TLShareHarmonicAmplitudes(ctx->settings, t.spread, t.shared, nullptr, match.count, nullptr, f0, nullptr,
                                nullptr, 2, 48);
      double score = 0.0;
      for (int k = 0; k < kN; ++k) score += t.shared[k];
      t.score = score;
      t.scored = true;
    }
    return t.score;
  };

  const bool mirrored = cache != nullptr && cache->Mirrors(ctx);
  int16_t packedPeaks[kN];
  if (mirrored) {
    for (int k = 0; k < kN; ++k) packedPeaks[k] = static_cast<int16_t>(match.peak[k]);
  }
  int32_t target = -1;
  for (int32_t i = ws.candidateCount - 1; i >= 0; --i) {
    bool superset = false;
    if (mirrored) {
      i = TLPrecedingCompatibleSeries(cache->series.data(), i, packedPeaks, match.count, &superset);
      if (i < 0) break;
    } else if (!Compatible(ws.candidates[i], match.peak, match.count, &superset)) {
      continue;
    }
    const TLHarmonicCandidate& c = ws.candidates[i];
    const bool strongerSpread = strength > c.score || (strength == c.score && superset);
    if (!strongerSpread) return;
    const double f = scoreOf();
    if (!(f > c.score || (f == c.score && superset))) return;
    if (target < 0 || c.score < ws.candidates[target].score) target = i;
  }
  const double f = scoreOf();
  TLHarmonicCandidate* c = nullptr;
  if (target < 0) {
    if (ws.candidateCount >= kTLMaxWorkingCandidates) return;
    target = ws.candidateCount++;
    if (mirrored) ++cache->seriesCount;
  }
  c = &ws.candidates[target];
  if (target >= ws.candidatesMade) {
    std::construct_at(c);
    ws.candidatesMade = static_cast<uint16_t>(target + 1);
  }
  if (t.pitchKnown != ~uint64_t{0}) TLCompleteSeriesPitches(f0, b, t.pitch1, 1, &t.match, &t.pitchKnown);
  // A record made before is written field by field as a new candidate holds it, except the history
  // frequencies and the envelopes: a slot is written many times over a frame's passes, and the
  // continuity measurement makes those from zero for the candidates that are scored (nothing reads
  // them before it).
  c->fundamental = f0;
  c->inharmonicity = b;
  c->score = static_cast<float>(f);
  c->pan = pan;
  c->harmonicCount = static_cast<uint8_t>(match.count);
  c->continuity = 255;
  c->tightContinuity = 0;
  c->octaveContinuity = 0;
  for (int k = 0; k < kN; ++k) {
    TLCandidateHarmonic& h = c->harmonics[k];
    h.peak = match.peak[k];
    h.seedPeak = k < kTLSeedHarmonics ? seed[k] : -1;
    h.amplitude = c->share[k] = t.shared[k];
    h.envelope[0] = h.envelope[1] = h.envelope[2] = 0.0;
    h.pitch = match.pitch[k];
    h.spread = t.spread[k];
    h.phase = 0.0f;
  }
  if (mirrored) {
    TLSeriesPeaks& packed = cache->series[target];
    packed.harmonicCount = c->harmonicCount;
    for (int k = 0; k < kN; ++k) packed.peak[k] = static_cast<int16_t>(match.peak[k]);
    for (int k = 0; k < kTLSeedHarmonics; ++k) packed.seedPeak[k] = static_cast<int16_t>(seed[k]);
  }
}

}  // namespace

void TLTrialCache::Begin(const TLAnalysisContext* ctx, const TLSpectralPeak* peaks) {
  seriesCount = 0;
  if (entries.empty()) entries.resize(kTrialCacheSize);
  if (fits.empty()) fits.resize(kSeedFitCacheSize);
  if (series.empty()) series.resize(kTLMaxWorkingCandidates);
  if (floors.empty()) {
    floors.resize(kTLMaxPeaksPerFrame);
    floorEpochs.resize(kTLMaxPeaksPerFrame, 0);
  }
  if (owner != ctx || ctx->candidateSearch.passCounter == 0) NewFrameEpoch(-1);
  if (++pass == 0) {
    for (TLTrialMatch& t : entries) t.pass = 0;
    pass = 1;
  }
  const uint64_t version = ctx->candidateSearch.peakOrderVersion;
  if (owner == ctx && orderVersion == version && generation != 0) return;
  owner = ctx;
  orderVersion = version;
  ordered.Fill(ctx, peaks);
  leafCount = 0;
  checkCount = 0;
  if (++generation == 0) {
    for (TLTrialMatch& t : entries) t.generation = 0;
    for (TLSeedTree& t : trees) t.generation = 0;
    generation = 1;
  }
}

void TLTrialCache::NewFrameEpoch(int32_t frame) {
  epochFrame = frame;
  if (++frameEpoch == 0) {
    for (TLSeedFit& f : fits) f.epoch = 0;
    std::fill(floorEpochs.begin(), floorEpochs.end(), 0u);
    frameEpoch = 1;
  }
}

bool TLTrialCache::Mirrors(const TLAnalysisContext* ctx) const {
  return owner == ctx && seriesCount == ctx->candidateSearch.candidateCount;
}

bool TLTrialCache::HasSeedPair(int q, int32_t lower, int s, int32_t upper, bool byPeak) const {
  for (int32_t c = 0; c < seriesCount; ++c) {
    const TLSeriesPeaks& h = series[c];
    if ((h.seedPeak[q] == lower && h.seedPeak[s] == upper) ||
        (byPeak && h.peak[q] == lower && h.peak[s] == upper)) {
      return true;
    }
  }
  return false;
}

TLHarmonicCandidate* TLNewCandidate(TLAnalysisContext* ctx, int16_t pan, float fundamentalHz,
                                    float inharmonicity) {
  TLCandidateWorkspace& ws = ctx->candidateSearch;
  if (ws.candidateCount >= kTLMaxWorkingCandidates) return nullptr;
  TLHarmonicCandidate& c = *std::construct_at(&ws.candidates[ws.candidateCount++]);
  ws.candidatesMade = std::max(ws.candidatesMade, ws.candidateCount);
  c.fundamental = fundamentalHz;
  c.inharmonicity = inharmonicity;
  c.pan = pan;
  c.harmonics[0].pitch = FrequencyToPitch(fundamentalHz, 440.0f);
  return &c;
}

void TLBuildCandidateSeries(TLAnalysisContext* ctx, const TLSpectralPeak* peaks, int32_t peakCount,
                            const int32_t seed[kTLSeedHarmonics], int16_t pan, int32_t frame,
                            TLTrialCache* cache) {
  (void)peakCount;
  float freq[8] = {};
  double amp[8] = {};
  for (int k = 0; k < kTLSeedHarmonics; ++k) {
    if (seed[k] < 0) continue;
    freq[k] = peaks[seed[k]].frequency;
    amp[k] = peaks[seed[k]].amplitude;
  }
  if (cache != nullptr && cache->epochFrame != frame) cache->NewFrameEpoch(frame);
  bool hit = false;
  TLSeedFit* fit = cache != nullptr ? FindSeedFit(cache, seed, amp, &hit) : nullptr;
  Trial trials[2];
  int count = 0;
  if (hit) {
    count = fit->count;
    for (int t = 0; t < count; ++t) trials[t] = Trial{fit->fundamental[t], fit->inharmonicity[t]};
  } else {
    double floor[8] = {};
    for (int k = 0; k < kTLSeedHarmonics; ++k) {
      if (seed[k] < 0) continue;
      const TLSpectralPeak& p = peaks[seed[k]];
      if (cache == nullptr || static_cast<size_t>(seed[k]) >= cache->floors.size()) {
        floor[k] = kGainMinus20Db * TLNeighbourLevel(ctx, frame, TLPanGroup(p.pan), 4, p.frequency);
        continue;
      }
      // A peak's floor stays as it is through the frame.
      const auto index = static_cast<size_t>(seed[k]);
      if (cache->floorEpochs[index] != cache->frameEpoch) {
        cache->floors[index] =
            kGainMinus20Db * TLNeighbourLevel(ctx, frame, TLPanGroup(p.pan), 4, p.frequency);
        cache->floorEpochs[index] = cache->frameEpoch;
      }
      floor[k] = cache->floors[index];
    }
    count = FitSeed(ctx->settings, freq, amp, floor, seed[0] >= 0, trials);
    if (fit != nullptr) {
      fit->epoch = cache->frameEpoch;
      for (int k = 0; k < kTLSeedHarmonics; ++k) {
        fit->seed[k] = static_cast<int16_t>(seed[k]);
        fit->amplitude[k] = amp[k];
      }
      fit->count = count;
      for (int t = 0; t < count; ++t) {
        fit->fundamental[t] = trials[t].f0;
        fit->inharmonicity[t] = trials[t].b;
      }
    }
  }
  const TLAnalysisSettings& settings = ctx->settings;
  auto inRange = [&settings](float f) {
    return f >= settings.lowestFundamental && f <= settings.highestFundamental;
  };
  for (int t = 0; t < count; ++t) {
    const Trial& trial = trials[t];
    if (!inRange(trial.f0)) break;
    // With no rejected pitch the trial's pitch is needed only where its match is made.
    if (ctx->candidateSearch.rejected.count > 0 && IsRejectedTrial(ctx, trial.f0)) continue;
    BuildTrial(ctx, peaks, seed, pan, trial.f0, trial.b, cache);
  }
}

namespace {

// The extension of TLExtendCandidateSeed; a recorder (optional) takes the finished seeds and the
// peaks looked at.
void Extend(TLAnalysisContext* ctx, const TLSpectralPeak* peaks, int32_t peakCount, int lowest, int highest,
            const int32_t seed[kTLSeedHarmonics], int32_t frame, TLTrialCache* cache, Recorder* recorder) {
  int filled[kTLSeedHarmonics];
  const int n = FilledPositions(seed, filled);
  if (n == 0) return;
  Window lower;
  Window upper;
  bool lowerClosed = lowest == 0;
  if (!lowerClosed && n >= 2) {
    const int g = filled[0];
    const int j = filled[1];
    const float fg = peaks[seed[g]].frequency;
    const float spacing = (peaks[seed[j]].frequency - fg) / static_cast<float>(j - g);
    const float predicted = fg - static_cast<float>(g - lowest + 1) * spacing;
    lower.low = predicted - TLSemitoneWidth(-1, spacing);
    lower.high = std::min(predicted + TLSemitoneWidth(+1, spacing), fg - 6.0f);
    lowerClosed = lower.high < ctx->settings.lowestFundamental;
    lower.open = !lowerClosed;
  } else if (!lowerClosed) {
    lowerClosed = true;  // a single known harmonic above harmonic 1 gives no spacing
  }
  bool upperClosed = highest > 6;
  if (!upperClosed) {
    const int top = filled[n - 1];
    const float ft = peaks[seed[top]].frequency;
    float predicted;
    float spacing;
    if (n >= 2) {
      const int below = filled[n - 2];
      spacing = (ft - peaks[seed[below]].frequency) / static_cast<float>(top - below);
      predicted = ft + static_cast<float>(highest + 1 - top) * spacing;
    } else {
      spacing = ft;
      predicted = static_cast<float>(highest + 2) * ft;
    }
    upper.low = std::max(predicted - TLSemitoneWidth(-1, spacing), ft + 6.0f);
    upper.high = predicted + TLSemitoneWidth(+1, spacing);
    upperClosed = upper.low > kSeedLimitHz;
    upper.open = !upperClosed;
  }
  const int16_t pan = 0;  // one analysis channel: the pans of all peaks are 0
  if ((lowest == 0 || lowerClosed) && (highest > 6 || upperClosed)) {
    if (recorder != nullptr) recorder->Leaf(seed);
    TLBuildCandidateSeries(ctx, peaks, peakCount, seed, pan, frame, cache);
    return;
  }

  int32_t lowerPeaks[kSidePeaks];
  int32_t upperPeaks[kSidePeaks];
  const int lowerFound =
      lower.open ? CollectWindowPeaks(ctx, peaks, lower, pan, lowest, lowerPeaks, recorder) : 0;
  const int upperFound =
      upper.open ? CollectWindowPeaks(ctx, peaks, upper, pan, highest + 2, upperPeaks, recorder) : 0;
  // Choices per side: -1 the empty choice, -2 a bound that cannot move, else a peak index.
  int32_t lowerChoices[kSidePeaks + 1];
  int32_t upperChoices[kSidePeaks + 1];
  int lowerCount = 0;
  int upperCount = 0;
  if (lowest > 0) {
    lowerChoices[lowerCount++] = -1;
    for (int i = 0; i < lowerFound; ++i) lowerChoices[lowerCount++] = lowerPeaks[i];
  } else {
    lowerChoices[lowerCount++] = -2;
  }
  if (highest <= 6) {
    // No two empty top positions in a row while a peak is on offer.
    const bool noEmpty =
        upperFound > 0 && lowest < highest && seed[highest] < 0 && highest >= 1 && seed[highest - 1] >= 0;
    if (!noEmpty) upperChoices[upperCount++] = -1;
    for (int i = 0; i < upperFound; ++i) upperChoices[upperCount++] = upperPeaks[i];
  } else {
    upperChoices[upperCount++] = -2;
  }
  int32_t next[kTLSeedHarmonics];
  for (int l = 0; l < lowerCount; ++l) {
    for (int u = 0; u < upperCount; ++u) {
      std::copy(seed, seed + kTLSeedHarmonics, next);
      if (lowerChoices[l] >= 0) next[lowest - 1] = lowerChoices[l];
      if (upperChoices[u] >= 0) next[highest + 1] = upperChoices[u];
      Extend(ctx, peaks, peakCount, lowerChoices[l] == -2 ? lowest : lowest - 1,
             upperChoices[u] == -2 ? highest : highest + 1, next, frame, cache, recorder);
    }
  }
}

constexpr size_t kSeedTreeCacheSize = 4096;
constexpr size_t kSeedLeafCapacity = 16384;
constexpr size_t kSeedCheckCapacity = 65536;

// The cache entry of a seed's extension.
TLSeedTree* FindSeedTree(TLTrialCache* cache, int lowest, int highest, const int32_t seed[kTLSeedHarmonics]) {
  uint32_t hash = static_cast<uint32_t>(lowest * 8 + highest);
  for (int k = 0; k < kTLSeedHarmonics; ++k) hash = hash * 0x9E3779B1u + static_cast<uint32_t>(seed[k] + 1);
  return &cache->trees[(hash ^ (hash >> 16)) & (kSeedTreeCacheSize - 1)];
}

// True when the entry holds the extension of this seed and every peak it looked at is as usable as
// it was.
bool TreeHolds(const TLTrialCache& cache, const TLSeedTree& tree, const TLSpectralPeak* peaks, int lowest,
               int highest, const int32_t seed[kTLSeedHarmonics], int16_t pan) {
  if (tree.generation != cache.generation || tree.lowest != lowest || tree.highest != highest) return false;
  for (int k = 0; k < kTLSeedHarmonics; ++k) {
    if (tree.seed[k] != seed[k]) return false;
  }
  for (int32_t i = 0; i < tree.checkCount; ++i) {
    const TLSeedCheck& c = cache.checks[static_cast<size_t>(tree.firstCheck + i)];
    if (Usable(peaks[c.peak], pan, c.number) != (c.usable != 0)) return false;
  }
  return true;
}

}  // namespace

// The extension of a seed depends only on the frequencies of the peaks (fixed while their order is)
// and on whether the peaks its windows look at are usable, which the passes of a frame change for a
// few peaks at a time: an extension is recorded once and its finished seeds are built again, in the
// same order, while those peaks stay as they were.
void TLExtendCandidateSeed(TLAnalysisContext* ctx, const TLSpectralPeak* peaks, int32_t peakCount, int lowest,
                           int highest, const int32_t seed[kTLSeedHarmonics], int32_t frame,
                           TLTrialCache* cache) {
  const bool keyed = cache != nullptr && cache->owner == ctx && cache->generation != 0 &&
                     cache->orderVersion == ctx->candidateSearch.peakOrderVersion && lowest >= 0 &&
                     highest < kTLSeedHarmonics && peakCount <= INT16_MAX;
  if (!keyed) {
    Extend(ctx, peaks, peakCount, lowest, highest, seed, frame, cache, nullptr);
    return;
  }
  if (cache->trees.empty()) {
    cache->trees.resize(kSeedTreeCacheSize);
    cache->leaves.resize(kSeedLeafCapacity);
    cache->checks.resize(kSeedCheckCapacity);
  }
  const int16_t pan = 0;  // as the extension's
  TLSeedTree* tree = FindSeedTree(cache, lowest, highest, seed);
  if (TreeHolds(*cache, *tree, peaks, lowest, highest, seed, pan)) {
    const int32_t first = tree->firstLeaf;
    const int32_t count = tree->leafCount;
    // Fetched into the processor's cache ahead of their use: the seed fit of the leaf two ahead,
    // and the trial entries that the next leaf's seed fit (as it stands) names.
    int32_t leaves[3][kTLSeedHarmonics];
    size_t slots[3];
    auto load = [&](int32_t i) {
      int32_t* leaf = leaves[i % 3];
      const TLSeedLeaf& l = cache->leaves[static_cast<size_t>(first + i)];
      for (int k = 0; k < kTLSeedHarmonics; ++k) leaf[k] = l.seed[k];
      slots[i % 3] = SeedFitSlot(leaf);
      const char* fit = reinterpret_cast<const char*>(&cache->fits[slots[i % 3]]);
      __builtin_prefetch(fit);
      __builtin_prefetch(fit + sizeof(TLSeedFit) - 1);
    };
    auto fetchTrials = [&](int32_t i) {
      const TLSeedFit& fit = cache->fits[slots[i % 3]];
      if (fit.epoch != cache->frameEpoch) return;
      for (int t = 0; t < std::min(fit.count, 2); ++t) {
        const TLTrialMatch* ways = &cache->entries[TrialSlot(fit.fundamental[t], fit.inharmonicity[t], pan)];
        __builtin_prefetch(&ways[0]);
        __builtin_prefetch(&ways[1]);
      }
    };
    for (int32_t i = 0; i < std::min(count, 2); ++i) load(i);
    for (int32_t i = 0; i < count; ++i) {
      if (i + 2 < count) load(i + 2);
      if (i + 1 < count) fetchTrials(i + 1);
      TLBuildCandidateSeries(ctx, peaks, peakCount, leaves[i % 3], pan, frame, cache);
    }
    return;
  }
  Recorder recorder{cache, false};
  const uint32_t generation = cache->generation;
  const int32_t firstLeaf = cache->leafCount;
  const int32_t firstCheck = cache->checkCount;
  Extend(ctx, peaks, peakCount, lowest, highest, seed, frame, cache, &recorder);
  if (recorder.full || cache->generation != generation) {
    tree->generation = 0;
    return;
  }
  tree->generation = generation;
  tree->lowest = static_cast<int8_t>(lowest);
  tree->highest = static_cast<int8_t>(highest);
  for (int k = 0; k < kTLSeedHarmonics; ++k) tree->seed[k] = static_cast<int16_t>(seed[k]);
  tree->firstLeaf = firstLeaf;
  tree->leafCount = cache->leafCount - firstLeaf;
  tree->firstCheck = firstCheck;
  tree->checkCount = cache->checkCount - firstCheck;
}

void TLPushRejected(TLAnalysisContext* ctx, float pitch, float fundamentalHz) {
  TLRejectedList& r = ctx->candidateSearch.rejected;
  if (r.count >= kTLRejectedCapacity) return;
  r.pitch[r.count] = pitch;
  r.fundamental[r.count] = fundamentalHz;
  ++r.count;
}

bool TLIsRejected(const TLAnalysisContext* ctx, float pitch, float fundamentalHz) {
  const TLRejectedList& r = ctx->candidateSearch.rejected;
  for (int i = 0; i < r.count; ++i) {
    if (TLIsSamePitch(r.pitch[i], pitch, r.fundamental[i], fundamentalHz, 0.5f, -1.0f)) return true;
  }
  return false;
}
