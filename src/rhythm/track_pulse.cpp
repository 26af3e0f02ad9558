// The pulse of a whole track from its onset times: a histogram of the spans between onsets, the
// fastest strong period as the step of the music, and the beat chosen among its binary multiples.
#include "rhythm/track_pulse.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kSameOnset = 0.03;    // onsets closer than this are one attack
constexpr double kBin = 0.005;         // the histogram's resolution (s)
constexpr double kSpread = 0.03;       // each span counts over +-30 ms (a player's unevenness)
constexpr double kShortestStep = 0.1;  // no step of the music is faster than this
constexpr double kLongestSpan = 3.0;   // spans beyond this are not counted
constexpr double kStrong = 0.5;        // a period is strong at half the strongest one's weight
constexpr double kFastestBpm = 205.0;
constexpr double kSlowestBpm = 40.0;
constexpr double kPreferredBpm = 130.0;
constexpr double kPreferenceOctaves = 1.5;  // the width of the preference for 130 bpm

// The histogram of spans between every two onsets at most kLongestSpan apart.
std::vector<double> SpanHistogram(const std::vector<PulseOnset>& onsets) {
  const auto bins = static_cast<size_t>(kLongestSpan / kBin) + 1;
  std::vector<double> histogram(bins, 0.0);
  const auto spread = static_cast<int64_t>(kSpread / kBin);
  for (size_t i = 0; i < onsets.size(); ++i) {
    for (size_t j = i + 1; j < onsets.size() && onsets[j].time - onsets[i].time <= kLongestSpan; ++j) {
      const auto centre = static_cast<int64_t>(std::lround((onsets[j].time - onsets[i].time) / kBin));
      const double weight = static_cast<double>(onsets[i].weight) * onsets[j].weight;
      for (int64_t d = -spread; d <= spread; ++d) {
        const int64_t at = centre + d;
        if (at < 0 || at >= static_cast<int64_t>(bins)) continue;
        histogram[static_cast<size_t>(at)] +=
            weight * (1.0 - static_cast<double>(std::abs(d)) / (spread + 1));
      }
    }
  }
  return histogram;
}

double At(const std::vector<double>& histogram, double seconds) {
  const auto bin = static_cast<int64_t>(std::lround(seconds / kBin));
  if (bin < 0 || bin >= static_cast<int64_t>(histogram.size())) return 0.0;
  return histogram[static_cast<size_t>(bin)];
}

}  // namespace

double TrackBeatSeconds(std::vector<PulseOnset> onsets, const CTimeSignature& metre) {
  std::sort(onsets.begin(), onsets.end(),
            [](const PulseOnset& a, const PulseOnset& b) { return a.time < b.time; });
  std::vector<PulseOnset> attacks;
  for (const PulseOnset& onset : onsets) {
    if (!(onset.weight > 0.0f)) continue;
    if (attacks.empty() || onset.time - attacks.back().time >= kSameOnset) {
      attacks.push_back(onset);
    } else {
      attacks.back().weight = std::max(attacks.back().weight, onset.weight);
    }
  }
  if (attacks.size() < 4) return 0.0;
  const std::vector<double> histogram = SpanHistogram(attacks);
  const auto first = static_cast<size_t>(kShortestStep / kBin);
  double strongest = 0.0;
  for (size_t b = first; b < histogram.size(); ++b) strongest = std::max(strongest, histogram[b]);
  if (!(strongest > 0.0)) return 0.0;
  // The step: the first local peak from the shortest step on that is strong.
  double step = 0.0;
  for (size_t b = first; b + 1 < histogram.size(); ++b) {
    const double v = histogram[b];
    if (v >= kStrong * strongest && v >= histogram[b - 1] && v >= histogram[b + 1]) {
      step = static_cast<double>(b) * kBin;
      break;
    }
  }
  if (!(step > 0.0)) return 0.0;
  // The beat: step x 2^k (x 3 in a compound metre, whose beat is three of its steps) in the
  // tempo range, weighted by how strongly the onsets repeat at it and by nearness to 130 bpm.
  const double unit = metre.IsCompound() ? 3.0 : 1.0;
  double best = 0.0;
  double bestScore = -1.0;
  for (double beat = step * unit; beat <= 60.0 / kSlowestBpm; beat *= 2.0) {
    if (beat < 60.0 / kFastestBpm) continue;
    const double octaves = std::log2(60.0 / beat / kPreferredBpm) / kPreferenceOctaves;
    const double score = At(histogram, beat) / strongest * std::exp(-0.5 * octaves * octaves);
    if (score > bestScore) {
      bestScore = score;
      best = beat;
    }
  }
  // The step was read to the histogram's resolution; the beat is the peak of the span histogram
  // within 5 % of its multiple.
  double refined = best;
  for (double at = best * 0.95; at <= best * 1.05; at += kBin) {
    if (At(histogram, at) > At(histogram, refined)) refined = at;
  }
  return refined;
}
