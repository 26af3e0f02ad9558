// Low-frequency peak regions (resolution 2) and broadband onsets (resolution 1) of a block.
//
// Decisions:
// - The resolution-2 frame handed to the next block is taken after the regions, centroids and
//   chain marks of this block are built and before removed bins are cleared, so the next block's
//   continuation step sees the removed tones of this block (mark 0 with their levels) and can
//   follow them. The resolution-1 frame is taken before the step, as the raw levels that the next
//   block's onset scan compares its first frame with.
// - Broad spans are built from low regions only (centroid up to 250 Hz), so a high region next to
//   a broad low band is still removed and no region above 250 Hz stays in the table.
// - Bins kept as noise for being wide or part of a broad low span (mark 100) also get their
//   noise level and noise region level, as the other kept bins do.
#include "analysis/frame/peak_regions.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "analysis/analysis_context.h"
#include "analysis/analysis_globals.h"
#include "song/frame_rounding.h"
#include "song/unit_conversion.h"

namespace {

constexpr double kSqrtHalf = 0.7071067812;
constexpr uint16_t kEmptyFirst = 0xFFFF;

struct Range {
  int32_t first = 0;  // frames
  int32_t last = 0;   // inclusive
};

Range RegionRange(const TLAnalysisContext* ctx) {
  const TLAnalysisParams& a = g_TLAnalysis;
  const int32_t m2 = a.regionMarginFrames;
  Range r;
  r.first = std::max(ctx->firstFrame - m2, ctx->rowFirstFrame);
  r.last = std::min(ctx->endFrame + a.tailFrames + m2 - 1, ctx->rowFirstFrame + ctx->rowCount - 1);
  return r;
}

bool RegionEmpty(const TLSpectrumBin& b) { return b.regionFirst > b.regionLast; }

void ClearRegion(TLSpectrumBin& b) {
  b.regionFirst = kEmptyFirst;
  b.regionLast = 0;
}

}  // namespace

// Regions start at bins in descending level. A bin with a strictly stronger neighbour never starts
// one: by its turn that neighbour has either started a region or been absorbed by a slope running
// towards the bin, and both take the bin in as well. Only the other bins are ordered.
void TLBuildFrameRegions(TLSpectrumBin* bins, int32_t k, double binWidth, std::vector<int32_t>& order) {
  order.clear();
  for (int32_t i = 0; i < k; ++i) {
    bins[i].regionLevel = 0.0f;
    ClearRegion(bins[i]);
    const float level = bins[i].level;
    if (level == 0.0f) continue;
    if ((i > 0 && bins[i - 1].level > level) || (i + 1 < k && bins[i + 1].level > level)) continue;
    order.push_back(i);
  }
  // Descending level, equal levels in bin order (a stable order without a merge buffer).
  std::sort(order.begin(), order.end(), [&](int32_t x, int32_t y) {
    return bins[x].level > bins[y].level || (bins[x].level == bins[y].level && x < y);
  });
  const double floorGain = DbToGain(-10);
  for (int32_t g : order) {
    if (bins[g].level == 0.0f) continue;  // absorbed by a stronger region
    const double peak = bins[g].level;
    const double floorLevel = peak * floorGain;
    double sum = peak;
    double weighted = (g + 1) * binWidth * peak;
    int32_t first = g;
    int32_t last = g;
    // Absorbs the falling slope on one side (step +1 up, -1 down); `edge` becomes the farthest
    // bin above the floor.
    const auto absorbSlope = [&](int32_t step, int32_t& edge) {
      double smallest = peak;
      for (int32_t i = g + step; i >= 0 && i < k && bins[i].level != 0.0f && bins[i].level <= smallest;
           i += step) {
        smallest = bins[i].level;
        sum += bins[i].level;
        weighted += (i + 1) * binWidth * bins[i].level;
        if (bins[i].level > floorLevel) edge = i;
        bins[i].level = 0.0f;
        ClearRegion(bins[i]);
      }
    };
    absorbSlope(1, last);
    absorbSlope(-1, first);
    bins[g].level = static_cast<float>(sum);
    bins[g].centroid = static_cast<float>(weighted / sum);
    bins[g].regionFirst = static_cast<uint16_t>(first);
    bins[g].regionLast = static_cast<uint16_t>(last);
  }
  for (int32_t g = 0; g < k; ++g) {
    if (bins[g].level == 0.0f || RegionEmpty(bins[g])) continue;
    for (int32_t i = bins[g].regionFirst; i <= bins[g].regionLast; ++i) {
      bins[i].regionLevel = bins[g].level;
    }
  }
}

namespace {

int32_t MinimumRunFrames(double centroidHz) {
  const double seconds = std::min(std::max(5.0 / std::max(centroidHz, 1e-6), 0.05), 1.0);
  return FramesNearestAtLeastOne(seconds, g_TLAnalysis.framePeriod);
}

void KeepAsNoise(TLSpectrumBin& b) {
  b.mark = 100;
  if (b.level != 0.0f) {
    b.noiseLevel = b.level;
    b.noiseRegionLevel = b.regionLevel;
  }
}

void LowFrequencyRegions(TLAnalysisContext* ctx, const Range& range) {
  const TLAnalysisParams& a = g_TLAnalysis;
  const int32_t k = a.binsUsed;
  const double bw = a.sampleRate / (4.0 * a.spectrumSize);
  const double scale = 4.0 * a.spectrumSize * kSqrtHalf;
  auto row = [&](int32_t f) { return TLSpectrumRow(ctx, 2, f); };

  for (int32_t f = range.first; f <= range.last; ++f) {
    TLSpectrumBin* bins = row(f);
    TLBuildFrameRegions(bins, k, bw, ctx->regionOrder);
    for (int32_t i = 0; i < k; ++i) bins[i].mark = bins[i].centroid <= 250.0f ? 255 : 0;
  }

  // Continuation of the previous block's removed or high regions.
  ctx->regionLinks.clear();
  const int32_t before = ctx->firstFrame - 1;
  if (before >= range.first && before <= range.last) {
    TLSpectrumBin* bins = row(before);
    std::copy(ctx->previousSaved2.begin(), ctx->previousSaved2.begin() + k, bins);
    for (int32_t i = 0; i < k; ++i) {
      if (bins[i].level == 0.0f || bins[i].mark != 0) continue;
      const TLLowToneThreshold t = TLLowToneThresholds(bins[i].centroid, scale);
      if (bins[i].level > t.lower) TLLinkPeakRegions(ctx, before, i, +1, 2, static_cast<float>(t.lower));
    }
    for (size_t j = 0; j + 1 < ctx->regionLinks.size(); j += 2) {
      TLSpectrumBin& b = row(ctx->regionLinks[j])[ctx->regionLinks[j + 1]];
      if (b.mark == 253 || b.mark == 254) b.mark = 0;
    }
  }

  // Chains, strongest first. Levels do not change here, so one ordered candidate list serves.
  std::vector<std::pair<float, int64_t>> candidates;
  for (int32_t f = range.first; f <= range.last; ++f) {
    const TLSpectrumBin* bins = row(f);
    for (int32_t i = 0; i < k; ++i) {
      if (bins[i].mark == 255 && bins[i].level > 48.0 * scale) {
        candidates.emplace_back(bins[i].level, static_cast<int64_t>(f) * k + i);
      }
    }
  }
  // Descending level, equal levels in frame and bin order, as they were collected.
  std::sort(candidates.begin(), candidates.end(), [](const auto& x, const auto& y) {
    return x.first > y.first || (x.first == y.first && x.second < y.second);
  });
  // Per frame of the range, the lowest and highest bin of the current chain (empty: k, -1).
  const size_t frames = static_cast<size_t>(std::max(range.last - range.first + 1, 0));
  std::vector<int32_t> linkedLow(frames, k);
  std::vector<int32_t> linkedHigh(frames, -1);
  for (const auto& candidate : candidates) {
    const int32_t f = static_cast<int32_t>(candidate.second / k);
    const int32_t bin = static_cast<int32_t>(candidate.second % k);
    TLSpectrumBin& start = row(f)[bin];
    if (start.mark != 255) continue;
    const TLLowToneThreshold t = TLLowToneThresholds(start.centroid, scale);
    start.mark = 254;
    ctx->regionLinks.clear();
    ctx->regionLinks.push_back(f);
    ctx->regionLinks.push_back(bin);
    TLLinkPeakRegions(ctx, f, bin, -1, 2, static_cast<float>(t.lower));
    TLLinkPeakRegions(ctx, f, bin, +1, 2, static_cast<float>(t.lower));
    // Longest run of consecutive frames whose linked bin stands above the upper threshold. The
    // chain's bin span in each frame is gathered in one pass over the links.
    for (size_t j = 0; j + 1 < ctx->regionLinks.size(); j += 2) {
      const int32_t g = ctx->regionLinks[j];
      if (g < range.first || g > range.last) continue;
      const size_t at = static_cast<size_t>(g - range.first);
      linkedLow[at] = std::min(linkedLow[at], ctx->regionLinks[j + 1]);
      linkedHigh[at] = std::max(linkedHigh[at], ctx->regionLinks[j + 1]);
    }
    int32_t run = 0;
    int32_t longest = 0;
    for (int32_t g = range.first; g <= range.last; ++g) {
      const TLSpectrumBin* bins = row(g);
      const size_t at = static_cast<size_t>(g - range.first);
      const int32_t lo = linkedLow[at];
      const int32_t hi = linkedHigh[at];
      linkedLow[at] = k;
      linkedHigh[at] = -1;
      for (int32_t i = lo; i <= hi; ++i) {
        if (bins[i].mark != 253 && bins[i].mark != 254) continue;
        if (bins[i].level <= t.upper) {
          run = 0;
        } else {
          ++run;
          longest = std::max(longest, run);
          break;
        }
      }
    }
    const bool sustained = longest >= MinimumRunFrames(start.centroid);
    for (size_t j = 0; j + 1 < ctx->regionLinks.size(); j += 2) {
      TLSpectrumBin& b = row(ctx->regionLinks[j])[ctx->regionLinks[j + 1]];
      if (b.mark == 253) {
        b.mark = 0;
      } else if (b.mark == 254) {
        b.mark = sustained ? 0 : 100;
      }
    }
  }

  const int32_t wideBins = static_cast<int32_t>(55.0 / bw + 0.5001);
  const int32_t broadBins = static_cast<int32_t>(90.0 / bw + 0.5001);
  for (int32_t f = range.first; f <= range.last; ++f) {
    TLSpectrumBin* bins = row(f);
    for (int32_t i = 0; i < k; ++i) {
      TLSpectrumBin& b = bins[i];
      if (b.level == 0.0f) continue;
      if (b.mark == 0) {
        b.noiseLevel = 0.0f;
        b.noiseRegionLevel = 0.0f;
      } else {
        b.noiseLevel = b.level;
        b.noiseRegionLevel = b.regionLevel;
      }
    }
    for (int32_t i = 0; i < k; ++i) {
      TLSpectrumBin& b = bins[i];
      if (b.level != 0.0f && b.mark == 0 && b.centroid < 100.0f && !RegionEmpty(b) &&
          b.regionLast - b.regionFirst + 1 >= wideBins) {
        KeepAsNoise(b);
      }
    }
    // Broad spans of adjoining low regions (regions above 250 Hz stay removed).
    auto lowRegion = [&](int32_t j) {
      return bins[j].level != 0.0f && !RegionEmpty(bins[j]) && bins[j].centroid <= 250.0f;
    };
    int32_t i = 0;
    while (i < k) {
      if (!lowRegion(i)) {
        ++i;
        continue;
      }
      const int32_t first = bins[i].regionFirst;
      int32_t last = bins[i].regionLast;
      int32_t next = i + 1;
      for (; next < k; ++next) {
        if (bins[next].level == 0.0f || RegionEmpty(bins[next])) continue;
        if (!lowRegion(next)) break;
        if (bins[next].regionFirst > last + 1) break;
        last = std::max<int32_t>(last, bins[next].regionLast);
      }
      if (last - first + 1 >= broadBins) {
        for (int32_t j = first; j <= last && j < k; ++j) {
          if (bins[j].centroid <= 250.0f) KeepAsNoise(bins[j]);
        }
      }
      i = next;
    }
    if (f == ctx->endFrame - 1) {
      std::copy(bins, bins + k, ctx->handoverSaved2.begin());
    }
    for (int32_t j = 0; j < k; ++j) {
      if (bins[j].level != 0.0f && bins[j].mark == 0) {
        bins[j].level = 0.0f;
        bins[j].regionLevel = 0.0f;
      }
    }
  }
}

void BroadbandOnsets(TLAnalysisContext* ctx, const Range& range) {
  const TLAnalysisParams& a = g_TLAnalysis;
  const int32_t k = a.binsUsed;
  const double w = a.binWidth;
  const int32_t e = static_cast<int32_t>(250.0 / w + 0.5) / 2 * 2;
  const int32_t halfE = e / 2;
  const int32_t fw = static_cast<int32_t>(1000.0 / w + 0.5);
  const int32_t starts = std::min(fw + static_cast<int32_t>(930.0 / w + 1.5), k) - fw;
  const double floorLevel = 8.0 * 2.0 * a.spectrumSize * kSqrtHalf;
  const double riseGain = DbToGain(10);
  const double keepGain = DbToGain(-2);
  const int32_t segmentStep = std::max(fw / 8, 1);
  const int32_t windowStep = std::max(e / 8, 1);
  if (e <= 0 || fw <= 0) return;
  // risenBefore[i]: how many of bins 0 .. i - 1 rose, so a window's count is one difference.
  std::vector<int32_t> risenBefore(static_cast<size_t>(k) + 1, 0);
  std::vector<int32_t> risenWindows;

  for (int32_t f = range.last; f >= range.first; --f) {
    TLSpectrumBin* bins = TLSpectrumRow(ctx, 1, f);
    const TLSpectrumBin* prev =
        f - 1 >= range.first ? TLSpectrumRow(ctx, 1, f - 1) : ctx->previousSaved1.data();
    for (int32_t i = 0; i < k; ++i) {
      const int32_t rose = bins[i].level >= std::max(floorLevel, riseGain * prev[i].level) ? 1 : 0;
      risenBefore[i + 1] = risenBefore[i] + rose;
    }
    for (int32_t b = 0; b < starts; b += segmentStep) {
      const int32_t segEnd = std::min(b + fw, k);
      for (int32_t i = b; i < segEnd; ++i) bins[i].regionLevel = 0.0f;
      int32_t windows = 0;
      risenWindows.clear();
      for (int32_t c = b + halfE; c < b + fw - halfE; c += windowStep) {
        ++windows;
        const int32_t risen = risenBefore[std::min(c + halfE, k)] - risenBefore[c - halfE];
        if (2 * risen >= e) {
          if (c < k) bins[c].regionLevel = bins[c].level;
          risenWindows.push_back(c);
        }
      }
      if (windows == 0 || static_cast<int32_t>(risenWindows.size()) < windows / 6) continue;
      if (risenWindows.empty()) continue;
      // Bridge gaps narrower than 250 Hz between risen bins.
      for (int32_t i = b; i + 1 < segEnd; ++i) {
        if (bins[i].regionLevel < floorLevel || bins[i + 1].regionLevel >= floorLevel) continue;
        int32_t o = i + 2;
        while (o < segEnd && bins[o].regionLevel < floorLevel) ++o;
        if (o < segEnd && (o - i - 1) * w < 250.0) {
          for (int32_t j = i + 1; j < o; ++j) bins[j].regionLevel = bins[j].level;
        }
      }
      for (int32_t i = b; i < segEnd; ++i) {
        if (bins[i].regionLevel > floorLevel) {
          bins[i].noiseLevel = std::max(bins[i].noiseLevel, bins[i].regionLevel);
        }
      }
      // The onset's energy is kept in the next two frames while it lasts.
      for (int32_t later = f + 1; later <= std::min(f + 2, range.last); ++later) {
        TLSpectrumBin* lb = TLSpectrumRow(ctx, 1, later);
        const TLSpectrumBin* lp = TLSpectrumRow(ctx, 1, later - 1);
        for (int32_t c : risenWindows) {
          double sum = 0.0;
          double noise = 0.0;
          for (int32_t i = c - halfE; i < c + halfE && i < k; ++i) {
            sum += lb[i].level;
            noise += lp[i].noiseLevel;
          }
          if (sum <= keepGain * noise) continue;
          for (int32_t i = c - halfE; i < c + halfE && i < k; ++i) {
            if (lb[i].level > floorLevel) lb[i].noiseLevel = std::max(lb[i].noiseLevel, lb[i].level);
          }
        }
      }
    }
  }
  for (int32_t f = range.first; f <= range.last; ++f) {
    TLSpectrumBin* bins = TLSpectrumRow(ctx, 1, f);
    for (int32_t i = 0; i < k; ++i) {
      bins[i].level = bins[i].noiseLevel;
      bins[i].regionFirst = bins[i].regionLast = static_cast<uint16_t>(i);
    }
  }
}

}  // namespace

TLLowToneThreshold TLLowToneThresholds(double freqHz, double scale) {
  const double a = std::min(std::max((freqHz - 100.0) / -150.0 * 202.0 + 128.0, 48.0), 128.0);
  TLLowToneThreshold t;
  t.upper = a * scale;
  t.lower = std::max(a * std::pow(10.0, -30.0 / 20.0), 4.0) * scale;
  return t;
}

void TLLinkPeakRegions(TLAnalysisContext* ctx, int32_t frame, int32_t bin, int32_t step, int table,
                       float threshold) {
  const Range range = RegionRange(ctx);
  const int32_t k = g_TLAnalysis.binsUsed;
  const TLSpectrumBin* current = &TLSpectrumRow(ctx, table, frame)[bin];
  for (int32_t f = frame + step; f >= range.first && f <= range.last; f += step) {
    if (RegionEmpty(*current)) return;
    TLSpectrumBin* bins = TLSpectrumRow(ctx, table, f);
    int32_t best = -1;
    double bestDistance = 0.0;
    for (int32_t i = current->regionFirst; i <= current->regionLast && i < k; ++i) {
      const TLSpectrumBin& b = bins[i];
      if (b.level < threshold || b.level == 0.0f || RegionEmpty(b)) continue;
      if (b.regionLast < current->regionFirst || b.regionFirst > current->regionLast) continue;
      const double distance = std::fabs(b.centroid - current->centroid);
      if (best < 0 || distance < bestDistance) {
        best = i;
        bestDistance = distance;
      }
    }
    if (best < 0) return;
    bins[best].mark = bins[best].mark != 0 ? 254 : 253;
    ctx->regionLinks.push_back(f);
    ctx->regionLinks.push_back(best);
    current = &bins[best];
  }
}

void TLBuildPeakRegions(TLAnalysisContext* ctx) {
  const Range range = RegionRange(ctx);
  const int32_t k = g_TLAnalysis.binsUsed;
  // The raw resolution-1 frame for the next block's onset scan.
  if (const TLSpectrumBin* last = TLSpectrumRow(ctx, 1, ctx->endFrame - 1)) {
    std::copy(last, last + k, ctx->handoverSaved1.begin());
  }
  LowFrequencyRegions(ctx, range);
  BroadbandOnsets(ctx, range);
  for (int32_t f = range.first; f <= range.last; ++f) {
    for (int res = 1; res <= 2; ++res) {
      TLSpectrumBin* bins = TLSpectrumRow(ctx, res, f);
      for (int32_t i = 0; i < k; ++i) std::fill(bins[i].nearCache, bins[i].nearCache + 5, -1.0f);
    }
  }
}
