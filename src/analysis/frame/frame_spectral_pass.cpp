// The frame spectral pass of one block.
//
// Decision: a copy made by gap filling carries the source peak's phase moved by one hop at the
// source frequency towards the copy's frame: forward when the copy follows its source (first pass),
// backward when it precedes it (second pass). Phases are given at the start of their own frame, so
// this is the phase the source sinusoid has at the start of the copy's frame.
#include "analysis/frame/frame_spectral_pass.h"

#include <algorithm>
#include <cmath>

#include "analysis/analysis_context.h"
#include "analysis/analysis_globals.h"
#include "analysis/candidates/candidate_pitch.h"
#include "analysis/frame/harmonic_in_noise.h"
#include "analysis/frame/peak_regions.h"
#include "analysis/frame/spectral_levels.h"
#include "analysis/frame/spectral_sinusoids.h"
#include "analysis/index_sort.h"
#include "platform/build_flavour.h"
#include "song/unit_conversion.h"

namespace {

// Turns one block's spectra into a cleaned list of sinusoidal peaks per frame. TLFramePass
// computes the spectra, peak regions and noise table, tidies the bin peaks, and creates peaks in
// rising frame order because each frame continues the peaks of the one before. It then bridges
// one-frame gaps, measures the peaks again, and removes duplicates and mains hum. The passes
// communicate through the peak lists and bin rows of the context, so their order matters. The last
// frame's finished peaks are stored for TLLoadJob to pass to a following block.
constexpr double kSqrtHalf = 0.7071067812;
constexpr float kDuplicateHz = 7.5f;
constexpr float kHumReachHz = 5.0f;
constexpr double kHumCeiling = 128.0;

// Pitch match weight (tolerance 0.95, limit 166.1581 Hz).
float MatchWeight(const TLSpectralPeak& a, const TLSpectralPeak& b) {
  return TLGapPitchMatchWeight(a.pitch, b.pitch, a.frequency, b.frequency);
}

// Both limits are exclusive: 54.9 Hz is near 50, but exactly 55 Hz is near neither.
bool NearHum(float freqHz) {
  return std::fabs(freqHz - 50.0f) < kHumReachHz || std::fabs(freqHz - 60.0f) < kHumReachHz;
}

// Does not check the capacity, so the caller must keep *count below kTLMaxPeaksPerFrame. The slot
// is reset first because it may hold an older peak.
void AddPeakFromProbe(TLSpectralPeak* list, uint16_t* count, const TLSinusoidProbe& probe) {
  TLSpectralPeak& p = list[*count];
  p = TLSpectralPeak{};
  p.frequency = probe.frequency;
  p.pitch = FrequencyToPitch(probe.frequency, 440.0f);
  p.amplitude = probe.amplitude;
  p.measure = static_cast<float>(probe.explainedEnergy);  // the bin peak's frequency
  p.pan = probe.pan;
  p.summaries[0].phase = probe.phase;
  p.summaries[0].frequency = p.frequency;
  p.summaries[0].pitch = p.pitch;
  p.summaries[0].amplitude = static_cast<float>(p.amplitude);
  ++*count;
}

void CleanUpBinPeaks(TLAnalysisContext* ctx) {
  const TLAnalysisParams& a = g_TLAnalysis;
  const int32_t k = a.binsUsed;
  for (int32_t t = ctx->firstFrame; t < ctx->endFrame + a.tailFrames; ++t) {
    TLBinPeak* row = TLBinPeakRow(ctx, t);
    if (row == nullptr) continue;
    for (int32_t i = 0; i < k; ++i) {
      TLBinPeak& b = row[i];
      if (b.level == 0.0f || b.frequency == 0.0f) continue;
      // Bin i stands for the frequency (i + 1) * binWidth.
      const float s = TLSpectralLevelNear(ctx, t, 0, 0, (i + 1) * a.binWidth);
      if (s != 0.0f && s >= b.level) {
        b.level = 0.0f;
        continue;
      }
      // Rounds to the bin nearest the measured frequency: with binWidth 10, 47 Hz gives 4.7 - 1 +
      // 0.5001 = 4.2, so index 4, which stands for 50 Hz.
      const int32_t j = static_cast<int32_t>(b.frequency / a.binWidth - 1.0f + 0.5001f);
      // The record moves only to an empty bin or over a weaker one. If it moves upwards, this loop
      // meets it again and tests it at its new place.
      if (j >= 0 && j < k && j != i && (row[j].frequency == 0.0f || row[j].level < b.level)) {
        row[j] = b;
        b = TLBinPeak{};
      }
    }
  }
}

void CreatePeaks(TLAnalysisContext* ctx, int32_t t, int32_t limit) {
  const TLAnalysisParams& a = g_TLAnalysis;
  const int32_t k = a.binsUsed;
  TLBinPeak* row = TLBinPeakRow(ctx, t);
  uint16_t* count = nullptr;
  TLSpectralPeak* list = TLPeakList(ctx, t, &count);
  if (row == nullptr || list == nullptr) return;

  if (t >= ctx->endFrame) {
    // In the tail only bin peaks near the block's last measured peaks survive.
    for (int32_t i = 0; i < k; ++i) {
      TLBinPeak& b = row[i];
      bool near = false;
      // Reads the lists of the block's last two frames, so those must have been created before the
      // tail frames.
      for (int32_t g = ctx->endFrame - 2; g <= ctx->endFrame - 1 && !near; ++g) {
        int32_t n = 0;
        const TLSpectralPeak* peaks = TLPeakList(static_cast<const TLAnalysisContext*>(ctx), g, &n);
        for (int32_t p = 0; p < n && !near; ++p) near = std::fabs(peaks[p].frequency - b.frequency) < 30.0f;
      }
      if (!near) b = TLBinPeak{};
    }
  }

  // Continuation of the previous frame's peaks.
  int32_t prevCount = 0;
  const TLSpectralPeak* prev = TLPeakList(static_cast<const TLAnalysisContext*>(ctx), t - 1, &prevCount);
  for (int32_t p = 0; p < prevCount; ++p) {
    int32_t j = TLFrequencyToBin(prev[p].frequency);
    if (j < 0 || j >= k) continue;
    // A carried peak whose bin is taken goes to the empty bin below, otherwise to the one above;
    // with both occupied it is dropped.
    if (row[j].frequency != 0.0f) {
      if (j >= 1 && row[j - 1].frequency == 0.0f) {
        j = j - 1;
      } else if (j + 1 < k && row[j + 1].frequency == 0.0f) {
        j = j + 1;
      } else {
        continue;
      }
    }
    // Converts a peak amplitude back to the scale of bin levels: size 1024 and amplitude 10 give
    // about 14,482.
    row[j].level = static_cast<float>(2.0 * a.spectrumSize * prev[p].amplitude * kSqrtHalf);
    row[j].frequency = prev[p].frequency;
    row[j].pan = prev[p].pan;
  }

  for (int32_t i = 0; i < k; ++i) {
    TLBinPeak& b = row[i];
    if (b.level == 0.0f || b.frequency == 0.0f) continue;
    // Carried peaks pass through this reduction too, since they were planted above. A level of 50
    // against 20 leaves 30; against 50 the bin is cleared.
    const float s = TLSpectralLevelNear(ctx, t, TLPanGroup(b.pan), 0, b.frequency);
    if (s == 0.0f) continue;
    if (b.level <= s) {
      b = TLBinPeak{};
    } else {
      b.level -= s;
    }
  }

  int32_t* order = ctx->binOrder.data();
  for (int32_t i = 0; i < k; ++i) {
    order[i] = i;
    // Bins without a frequency get level 0 so that they sort behind those with a positive level.
    if (row[i].frequency == 0.0f) row[i].level = 0.0f;
  }
  TLSortBinsByLevel(order, row, k, ctx->sortStackLow.data(), ctx->sortStackHigh.data());

  int32_t position = -1;
  while (*count < std::min(limit, kTLMaxPeaksPerFrame)) {
    TLSinusoidProbe probe;
    if (!TLNextPeakSinusoid(ctx, t, probe, position)) break;
    if (probe.frequency == 0.0f) {
      // A probe without a frequency uses up part of the budget, which bounds the work: with limit
      // 96 and 6 such probes, at most 90 peaks result.
      --limit;
      continue;
    }
    AddPeakFromProbe(list, count, probe);
  }
}

void FillGaps(TLAnalysisContext* ctx, int32_t direction) {
  const TLAnalysisParams& a = g_TLAnalysis;
  // Phase advance over one hop for each Hz of frequency.
  const double hopRadians = 2.0 * M_PI * a.hop / a.sampleRate;
  // Frames t and t + 2 * direction enclose the gap at t + direction. The walk runs against
  // direction, so a frame just filled becomes the far end of the next step and can support a match
  // there.
  const int32_t begin = direction > 0 ? ctx->endFrame - 2 : ctx->firstFrame + 2;
  const int32_t end = direction > 0 ? ctx->firstFrame - 2 : ctx->endFrame + 2;
  const int32_t step = direction > 0 ? -1 : +1;
  for (int32_t t = begin; t != end; t += step) {
    uint16_t* tCount = nullptr;
    TLSpectralPeak* tList = TLPeakList(ctx, t, &tCount);
    uint16_t* uCount = nullptr;
    TLSpectralPeak* uList = TLPeakList(ctx, t + direction, &uCount);
    uint16_t* vCount = nullptr;
    TLSpectralPeak* vList = TLPeakList(ctx, t + 2 * direction, &vCount);
    if (tList == nullptr || uList == nullptr || vList == nullptr || *tCount == 0 || *vCount == 0) {
      continue;
    }
    for (int32_t gi = 0; gi < *tCount; ++gi) {
      const TLSpectralPeak g = tList[gi];
      int32_t match = -1;
      double matchScore = 0.0;
      for (int32_t q = 0; q < *vCount; ++q) {
        const double score = MatchWeight(g, vList[q]) * vList[q].amplitude;
        if (match < 0 || score > matchScore) {
          match = q;
          matchScore = score;
        }
      }
      // A best score of 0 means that no peak two frames away matches in pitch, so there is nothing
      // to bridge.
      if (match < 0 || !(matchScore > 0.0)) continue;
      const TLSpectralPeak& m = vList[match];
      int32_t link = -1;
      double linkScore = 0.0;
      for (int32_t p = 0; p < *uCount; ++p) {
        const float wg = MatchWeight(g, uList[p]);
        if (!(wg > 0.0f)) continue;
        // The smaller weight counts, so a peak in the middle frame has to match both ends to be
        // the link.
        const double score = std::min(wg, MatchWeight(m, uList[p])) * uList[p].amplitude;
        if (link < 0 || score > linkScore) {
          link = p;
          linkScore = score;
        }
      }
      if (link >= 0) {
        TLSpectralPeak& p = uList[link];
        // An existing link is only raised: 40 between the frames becomes 60 if g has 60, while 70
        // stays.
        p.amplitude = std::max(p.amplitude, g.amplitude);
        p.summaries[0].amplitude = static_cast<float>(p.amplitude);
        continue;
      }
      TLSpectralPeak copy = g;
      const double total = g.amplitude + m.amplitude;
      // The louder end counts for more: pitch 60 at amplitude 30 and pitch 61 at amplitude 10 give
      // 60.25.
      copy.pitch =
          total > 0.0 ? static_cast<float>((g.pitch * g.amplitude + m.pitch * m.amplitude) / total) : g.pitch;
      copy.frequency = PitchToFrequency(copy.pitch, 440.0f);
      copy.measure = 0.0f;
      copy.flags = 0;
      copy.summaries[0].frequency = copy.frequency;
      copy.summaries[0].pitch = copy.pitch;
      copy.summaries[0].amplitude = static_cast<float>(g.amplitude);
      // Uses the source's frequency, not the averaged one. With hop 441 at 44,100 Hz, a 100 Hz
      // source turns exactly one cycle and keeps its phase.
      copy.summaries[0].phase =
          static_cast<float>(WrapPhase(g.summaries[0].phase + direction * hopRadians * g.frequency));
      copy.amplitude = g.amplitude;
      if (*uCount < kTLMaxPeaksPerFrame) {
        uList[(*uCount)++] = copy;
      } else {
        int32_t weakest = 0;
        for (int32_t p = 1; p < *uCount; ++p) {
          if (uList[p].amplitude < uList[weakest].amplitude) weakest = p;
        }
        // In a full list the copy replaces the weakest peak only when it is louder; otherwise it
        // is discarded.
        if (g.amplitude > uList[weakest].amplitude) uList[weakest] = copy;
      }
    }
  }
}

// Walks frame t's peak list in order, deleting each peak for which `drop(peak)` is true; `drop`
// may change the peaks it keeps.
template <typename Drop>
void PrunePeaks(TLAnalysisContext* ctx, int32_t t, const Drop& drop) {
  uint16_t* count = nullptr;
  TLSpectralPeak* list = TLPeakList(ctx, t, &count);
  if (list == nullptr) return;
  int32_t i = 0;
  while (i < *count) {
    if (drop(list[i])) {
      // The index stays put after a deletion, relying on TLDeletePeak to move the next peak into
      // this slot and lower the count.
      TLDeletePeak(list, count, i);
    } else {
      ++i;
    }
  }
}

void RemeasureAll(TLAnalysisContext* ctx) {
  const TLAnalysisParams& a = g_TLAnalysis;
  for (int32_t t = ctx->endFrame + a.tailFrames - 1; t >= ctx->firstFrame; --t) {
    PrunePeaks(ctx, t, [ctx, t](TLSpectralPeak& p) {
      if (p.frequency == 0.0f) return false;
      TLRemeasurePeak(ctx, t, p);
      // Read after the new measurement, because the neighbour level is subtracted from the new
      // amplitude: 50 against 12 leaves 38, while 12 or less is deleted.
      const float n = TLNeighbourLevel(ctx, t, TLPanGroup(p.pan), 0, p.frequency);
      if (n == 0.0f) return false;
      if (p.amplitude <= n) return true;
      p.amplitude -= n;
      return false;
    });
  }
}

}  // namespace

namespace {

// Orders a frame's peaks by descending amplitude, equal amplitudes in their list order, and drops
// each peak lying within kDuplicateHz of a peak kept before it. The order is found on indexes and
// only the kept records are moved, once.
void SortByAmplitudeWithoutDuplicates(TLAnalysisContext* ctx, TLSpectralPeak* list, uint16_t* count) {
  // These vectors live in the context so that their capacity is reused from frame to frame.
  std::vector<int32_t>& order = ctx->duplicateOrder;
  std::vector<float>& keptFrequencies = ctx->keptFrequencies;
  std::vector<TLSpectralPeak>& kept = ctx->keptPeaks;
  const int32_t n = *count;
  order.resize(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;
  std::sort(order.begin(), order.end(), [&](int32_t x, int32_t y) {
    // std::sort is not stable; comparing indexes on a tie fixes the order.
    return list[x].amplitude > list[y].amplitude || (list[x].amplitude == list[y].amplitude && x < y);
  });
  keptFrequencies.clear();
  kept.clear();
  for (const int32_t i : order) {
    const float frequency = list[i].frequency;
    bool duplicate = false;
    for (const float other : keptFrequencies) {
      // Only kept peaks count. With amplitudes 90, 50 and 30 at 440, 445 and 451 Hz, 445 is
      // dropped but 451 stays, being 11 Hz from 440.
      if (std::fabs(frequency - other) < kDuplicateHz) {
        duplicate = true;
        break;
      }
    }
    if (duplicate) continue;
    keptFrequencies.push_back(frequency);
    kept.push_back(list[i]);
  }
  std::copy(kept.begin(), kept.end(), list);
  *count = static_cast<uint16_t>(kept.size());
}

}  // namespace

void TLRemoveDuplicatePeaksAndHum(TLAnalysisContext* ctx) {
  const TLAnalysisParams& a = g_TLAnalysis;
  // Limited by the look-ahead and by the number of frames that have peak storage.
  const int32_t last = std::min(ctx->endFrame + a.lookAheadFrames, ctx->firstFrame + ctx->peakFrames);
  for (int32_t t = ctx->firstFrame; t < last; ++t) {
    uint16_t* count = nullptr;
    TLSpectralPeak* list = TLPeakList(ctx, t, &count);
    if (list == nullptr) continue;
    SortByAmplitudeWithoutDuplicates(ctx, list, count);
  }

  const int32_t n = ctx->endFrame - ctx->firstFrame;
  std::vector<double>& hum = ctx->humLevels;
  hum.assign(static_cast<size_t>(std::max(n, 0)), 0.0);
  double sum = 0.0;
  double moment = 0.0;
  for (int32_t t = ctx->firstFrame; t < ctx->endFrame; ++t) {
    int32_t count = 0;
    const TLSpectralPeak* list = TLPeakList(static_cast<const TLAnalysisContext*>(ctx), t, &count);
    double h = 0.0;
    for (int32_t i = 0; i < count; ++i) {
      // A peak at or above the ceiling is left out of the estimate, so a loud low note does not
      // pass for hum.
      if (NearHum(list[i].frequency) && list[i].amplitude < kHumCeiling) h = std::max(h, list[i].amplitude);
    }
    hum[t - ctx->firstFrame] = h;
    sum += h;
    moment += (t - ctx->firstFrame) * h;
  }
  const double centre = sum > 0.0 ? moment / sum : 0.0;
  double level = 0.0;
  // Steady hum balances near the middle: 100 equal frames give 49.5, inside 35 to 65. Sound in the
  // first 20 frames alone gives 9.5 and leaves the level at 0.
  if (n > 0 && centre > 0.35 * n && centre < 0.65 * n) {
    std::sort(hum.begin(), hum.end(), std::greater<double>());
    // The median, raised by 5 dB. It is 0 when hum appears in no more than n / 2 frames, and then
    // nothing is subtracted.
    level = hum[static_cast<size_t>(n / 2)] * DbToGain(5);
  }
  if (level == 0.0) return;
  for (int32_t t = ctx->firstFrame; t < last; ++t) {
    PrunePeaks(ctx, t, [level](TLSpectralPeak& p) {
      if (!NearHum(p.frequency) || p.amplitude == 0.0) return false;
      // With a level of 10, a peak of 14 stays at 4, while one of 10.5 falls to 0.5 and is
      // deleted.
      p.amplitude -= level;
      return p.amplitude < 1.0;
    });
  }
}

float TLGapPitchMatchWeight(float pitchA, float pitchB, float freqHz, float expectedHz) {
  return TLPitchMatchWeight(pitchA, pitchB, freqHz, expectedHz);
}

void TLSortBinsByLevel(int32_t* order, const TLBinPeak* binPeaks, int32_t count, int32_t* stackLow,
                       int32_t* stackHigh) {
  TLQuickSortIndexes(
      order, count, [binPeaks](int32_t a, int32_t b) { return binPeaks[a].level > binPeaks[b].level; },
      stackLow, stackHigh);
}

void TLFillPeakGaps(TLAnalysisContext* ctx) {
  // The second pass works on the same lists, so it also sees the copies added by the first.
  FillGaps(ctx, +1);
  FillGaps(ctx, -1);
}

bool TLFramePass(TLAnalysisContext* ctx) {
  const TLAnalysisParams& a = g_TLAnalysis;
  const int32_t lead = a.spectrumLeadInFrames;
  for (int32_t f = ctx->firstFrame - lead; f < ctx->endFrame + a.tailFrames + lead; ++f) {
    TLComputeFrameSpectra(ctx, 0, static_cast<int64_t>(f) * a.hop);
  }
  TLBuildPeakRegions(ctx);
  // The smoothed floor (amplitudeLeft) is read only by TLNeighbourLevel under the mid-range preset
  // before the residual band pass builds the table anew; otherwise only the raw levels are read.
  TLBuildNoiseTable(ctx, ctx->settings.presetMidRange);
  CleanUpBinPeaks(ctx);

  int32_t limit = ctx->settings.reducedPolyphony || ctx->settings.partialPolyphony ? 96 : 272;
  if constexpr (!melo::kWorkerBuild) {
    // A single-note setting overrides both limits above, except in the worker build, where this
    // test is left out.
    if (ctx->settings.maxNotes == 1) limit = 16;
  }
  bool created = false;
  for (int32_t t = ctx->firstFrame; t < ctx->endFrame + a.tailFrames; ++t) {
    CreatePeaks(ctx, t, limit);
    int32_t count = 0;
    TLPeakList(static_cast<const TLAnalysisContext*>(ctx), t, &count);
    // Recorded before the later passes, so the result can be true even if they delete every peak.
    created = created || count > 0;
  }

  TLFillPeakGaps(ctx);
  // Follows gap filling so that the copies, which hold only estimated values, are measured too,
  // and precedes the duplicate pass, which ranks by the final amplitudes.
  RemeasureAll(ctx);
  TLRemoveDuplicatePeaksAndHum(ctx);

  int32_t count = 0;
  const TLSpectralPeak* last =
      TLPeakList(static_cast<const TLAnalysisContext*>(ctx), ctx->endFrame - 1, &count);
  // Taken after all the cleaning, so the next block continues from finished peaks.
  ctx->handoverPeakCount = static_cast<uint16_t>(count);
  if (last != nullptr) std::copy(last, last + count, ctx->handoverPeaks.begin());
  return created;
}
