// The pulse of a whole track from its onset times: a histogram of the spans between onsets, the
// fastest strong period as the step of the music, whether the beat divides in two or three steps,
// and the beat chosen among the step's multiples of that division.
#include "rhythm/track_pulse.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <map>
#include <numbers>
#include <optional>

namespace {

constexpr double kSameOnset = 0.03;       // onsets closer than this are one attack
constexpr double kBin = 0.005;            // the histogram's resolution (s)
constexpr double kSpread = 0.03;          // each span counts over +-30 ms (a player's unevenness)
constexpr double kShortestStep = 0.1;     // no step of the music is faster than this
constexpr double kLongestSpan = 3.0;      // spans beyond this are not counted
constexpr double kStrong = 0.5;           // a period is strong at half the strongest one's weight
constexpr double kWeakStep = 0.3;         // a step's own peak is at least this share of the strongest
constexpr double kSameAttackSteps = 0.4;  // onsets closer than this many steps are one attack
constexpr int kCombMultiples = 4;         // a step repeats at this many of its multiples
constexpr double kCombTolerance = 0.03;   // each multiple is looked for within 3 %
constexpr double kFastestBpm = 205.0;
constexpr double kSlowestBpm = 40.0;
constexpr double kPreferredBpm = 130.0;
constexpr double kPreferenceOctaves = 1.5;     // the width of the preference for 130 bpm
constexpr double kLongestAccent = 4.0;         // a note counts its length up to four steps
constexpr double kTernary = 1.1;               // threes must repeat this much more than twos
constexpr double kHeldBeats = 5.0;             // a note held this many beats outlasts a bar of four
constexpr double kHeldSteps = 5.0;             // a note held this many steps outlasts a bar of three
constexpr double kHeldShare = 0.08;            // the share of held notes that shows a slow beat
constexpr double kLongNoteBeats = 6.0;         // one note held this many beats alone shows a slow beat
constexpr double kLongNoteUnderBeats = 7.0;    // or held this many under other notes (two bars at 0.9)
constexpr double kLongestAccentSeconds = 4.0;  // a note's accent counts its length up to this
constexpr double kBarRepeat = 0.5;             // a bar's accents repeat at least this share of two bars'
constexpr double kNeighbourTolerance = 0.15;   // a span between neighbouring attacks within 15 % of a period
constexpr double kCommonerNeighbours = 1.5;    // a quicker step shows half as many neighbouring spans again
constexpr double kTwosOverThrees = 2.0;        // accents gathered twice as much in twos as in threes
constexpr double kGatheredInThrees = 0.2;      // accents gathered clearly at one phase of three steps
constexpr double kOnGrid = 0.3;                // an attack within this many steps of the grid is on it
constexpr int64_t kLongestGapSteps = 8;        // a longer gap between attacks starts a new run
constexpr int kFittedAttacks = 8;              // the fewest attacks on the grid that fix its period
constexpr double kLargestFitChange = 0.2;      // the fitted period keeps within 20 % of the step
constexpr int kFitPasses = 3;                  // the fit is repeated at its own period
constexpr double kCoherentRange = 0.05;        // the most coherent step is looked for within 5 %
constexpr double kCoherentStride = 0.0005;     // in strides of 0.05 % of the step
constexpr double kChanceCoherence = 2.0;       // twice what attacks at random phases reach
constexpr double kHalfStepCoherence = 2.0;     // a half step holds the attacks twice as nearly
constexpr double kUnevenBeats = 0.25;          // beats in two steps under a quarter of those in three
constexpr double kLoudBarRepeat = 0.2;         // loud attacks repeat after a bar at least this much
constexpr double kLoudBarMargin = 0.1;         // and this much more than after four or eight steps
constexpr double kLoudSteps = 48.0;            // the loudness is read over eight bars of 6/8 at least
constexpr int64_t kBarSpans[] = {2, 3, 4, 6, 8, 12, 16};  // the spans in steps a bar of loud attacks may have
constexpr double kLoudBarClear = 0.3;     // the loud attacks repeat at least this much after a bar
constexpr double kLoudBarNear = 0.1;      // a shorter span repeating within this of the clearest is the bar
constexpr double kFewestLoudBars = 4.0;   // the bar is read over four of them at least
constexpr int64_t kFewestBeatsInBar = 2;  // a bar holds two to four counted beats
constexpr int64_t kMostBeatsInBar = 4;
constexpr int64_t kPhraseBarSteps = 8;      // a bar this long may be two bars of a phrase
constexpr double kRunOfSteps = 0.85;        // a run of notes holds an attack on this share of its steps
constexpr double kShortestValue = 0.05;     // shorter notes (s) are too short to show a written value
constexpr int kFewestValues = 8;            // the fewest notes whose lengths tell the beat's octave
constexpr double kValueBpm = 115.0;         // the tempo written values are most often read at
constexpr double kValueTempoOctaves = 1.4;  // the width of that tempo's likelihood
constexpr double kOtherOctaveMargin = 0.2;  // how much better the lengths must read at another octave
// The share of written notes of each value from an eighth of a beat to eight beats, doubling
// step by step: most notes last a beat or half a beat, some a quarter of a beat or two beats,
// few less or more than a bar.
constexpr double kValueShares[] = {0.03, 0.12, 0.35, 0.30, 0.12, 0.05, 0.01};
constexpr int kChordNotes = 3;           // onsets struck together that make a chord
constexpr int kFewestChords = 4;         // the fewest chords whose spans tell how long they are held
constexpr int kShortChordShare = 4;      // at most one span between chords in this many is shorter
constexpr double kChordSpread = 0.12;    // the notes of a slowly speaking chord are found this far apart (s)
constexpr double kChordNoteShare = 0.1;  // the share of attacks that are a chord's later notes in chords
constexpr double kSameBeat = 0.025;      // beats read this near (a share) are one

// How the onsets of one group make one attack: at the group's first time and of its largest
// weight, or at the time weighted by the onsets' weights and of their summed weight.
enum class Grouping { kFirstLoudest, kWeightedSum };

// The attacks of time-sorted onsets: onsets without weight are left out, and an onset less than
// `window` after the first of its group is one attack with it (when `whileSounding`, only an
// onset that starts while the group's longest note still sounds), combined as `grouping` says,
// of the group's longest length.
std::vector<PulseOnset> GroupedAttacks(const std::vector<PulseOnset>& onsets, double window,
                                       bool whileSounding, Grouping grouping) {
  std::vector<PulseOnset> attacks;
  double first = 0.0;
  double weightedTime = 0.0;
  for (const PulseOnset& onset : onsets) {
    if (!(onset.weight > 0.0f)) continue;
    const bool apart = attacks.empty() || onset.time - first >= window ||
                       (whileSounding && onset.time >= first + attacks.back().length);
    if (apart) {
      first = onset.time;
      weightedTime = static_cast<double>(onset.time) * onset.weight;
      attacks.push_back(onset);
      continue;
    }
    PulseOnset& attack = attacks.back();
    if (grouping == Grouping::kWeightedSum) {
      weightedTime += static_cast<double>(onset.time) * onset.weight;
      attack.weight += onset.weight;
      attack.time = static_cast<float>(weightedTime / attack.weight);
    } else {
      attack.weight = std::max(attack.weight, onset.weight);
    }
    attack.length = std::max(attack.length, onset.length);
  }
  return attacks;
}

// The histogram of spans up to `longest` (s) between every two time-sorted onsets, each pair
// counted by the product of `weightOf` of both and spread over +-kSpread.
template <typename WeightOf>
std::vector<double> SpreadSpans(const std::vector<PulseOnset>& onsets, double longest, WeightOf weightOf) {
  const auto bins = static_cast<size_t>(longest / kBin) + 1;
  std::vector<double> histogram(bins, 0.0);
  const auto spread = static_cast<int64_t>(kSpread / kBin);
  for (size_t i = 0; i < onsets.size(); ++i) {
    for (size_t j = i + 1; j < onsets.size() && onsets[j].time - onsets[i].time <= longest; ++j) {
      const auto centre = static_cast<int64_t>(std::lround((onsets[j].time - onsets[i].time) / kBin));
      const double weight = weightOf(onsets[i]) * weightOf(onsets[j]);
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

// The histogram of spans between every two onsets at most kLongestSpan apart.
std::vector<double> SpanHistogram(const std::vector<PulseOnset>& onsets) {
  return SpreadSpans(onsets, kLongestSpan,
                     [](const PulseOnset& onset) { return static_cast<double>(onset.weight); });
}

double At(const std::vector<double>& histogram, double seconds) {
  const auto bin = static_cast<int64_t>(std::lround(seconds / kBin));
  if (bin < 0 || bin >= static_cast<int64_t>(histogram.size())) return 0.0;
  return histogram[static_cast<size_t>(bin)];
}

// The histogram's largest value from the shortest step on.
double Strongest(const std::vector<double>& histogram) {
  double strongest = 0.0;
  for (size_t b = static_cast<size_t>(kShortestStep / kBin); b < histogram.size(); ++b)
    strongest = std::max(strongest, histogram[b]);
  return strongest;
}

// The histogram's largest value within kCombTolerance of `seconds`.
double PeakNear(const std::vector<double>& histogram, double seconds) {
  double peak = 0.0;
  for (double at = seconds * (1.0 - kCombTolerance); at <= seconds * (1.0 + kCombTolerance); at += kBin)
    peak = std::max(peak, At(histogram, at));
  return peak;
}

// How strongly the onsets repeat at `period` and its multiples: the mean of the histogram's
// largest value within kCombTolerance of each of the period's first kCombMultiples multiples
// that lie within `longest` (s), the longest span the onsets can show.
double CombStrength(const std::vector<double>& histogram, double period, double longest) {
  double sum = 0.0;
  int count = 0;
  for (int k = 1; k <= kCombMultiples && period * k <= longest; ++k) {
    sum += PeakNear(histogram, period * k);
    ++count;
  }
  return count > 0 ? sum / count : 0.0;
}

// The attacks laid on the step's grid: each attack's step index (from the one before it, so a
// slowly drifting tempo does not pile up) and its accent, its weight times its length in steps
// (1 to 4; 1 when not known). Attacks that land on one step keep the larger accent.
std::map<int64_t, double> AccentGrid(const std::vector<PulseOnset>& attacks, double step) {
  std::map<int64_t, double> grid;
  int64_t index = 0;
  for (size_t i = 0; i < attacks.size(); ++i) {
    if (i > 0) index += std::llround((attacks[i].time - attacks[i - 1].time) / step);
    const double steps = std::clamp(static_cast<double>(attacks[i].length) / step, 1.0, kLongestAccent);
    double& accent = grid[index];
    accent = std::max(accent, static_cast<double>(attacks[i].weight) * steps);
  }
  return grid;
}

// How strongly the accents repeat after `lag` steps, 1 for a grid that repeats fully.
double AccentRepeat(const std::map<int64_t, double>& grid, int64_t lag) {
  double same = 0.0;
  double total = 0.0;
  for (const auto& [index, accent] : grid) {
    total += accent * accent;
    const auto later = grid.find(index + lag);
    if (later != grid.end()) same += accent * later->second;
  }
  return total > 0.0 ? same / total : 0.0;
}

// How many neighbouring attacks (time-sorted) lie within kNeighbourTolerance of `period` (s) apart.
int NeighbourSpans(const std::vector<PulseOnset>& attacks, double period) {
  int count = 0;
  for (size_t i = 1; i < attacks.size(); ++i) {
    if (std::abs(attacks[i].time - attacks[i - 1].time - period) <= kNeighbourTolerance * period) ++count;
  }
  return count;
}

// How much the accents of the step's grid (see AccentGrid) gather at one phase of a group of
// `group` steps: 0 where every phase holds as much, 1 where all fall at one.
double PhaseGathering(const std::map<int64_t, double>& grid, int64_t group) {
  std::vector<double> phases(static_cast<size_t>(group), 0.0);
  double total = 0.0;
  for (const auto& [index, accent] : grid) {
    phases[static_cast<size_t>((index % group + group) % group)] += accent;
    total += accent;
  }
  const double even = total / static_cast<double>(group);
  if (!(total > even)) return 0.0;
  return (*std::max_element(phases.begin(), phases.end()) - even) / (total - even);
}

// The histogram of spans up to `longest` (s) between every two notes of time-sorted onsets, each
// pair counted by the product of their accents (weight times length, up to kLongestAccentSeconds).
// A span's count is divided by the share of the music that a span of its length fits in, so
// that longer spans, of which a piece holds fewer, weigh alike.
std::vector<double> AccentSpanHistogram(const std::vector<PulseOnset>& onsets, double longest) {
  std::vector<double> histogram = SpreadSpans(onsets, longest, [](const PulseOnset& onset) {
    return static_cast<double>(onset.weight) *
           std::min(static_cast<double>(onset.length), kLongestAccentSeconds);
  });
  if (onsets.empty()) return histogram;
  const double lasts = onsets.back().time - onsets.front().time;
  for (size_t b = 0; b < histogram.size(); ++b) {
    const double room = lasts - static_cast<double>(b) * kBin;
    histogram[b] = room > 0.0 ? histogram[b] * lasts / room : 0.0;
  }
  return histogram;
}

// How strongly the accents (see AccentSpanHistogram) repeat after a bar of `bar` seconds against
// after two; 1 where the music, lasting `lasts` seconds, is too short to show two bars.
double BarRepeat(const std::vector<double>& accents, double bar, double lasts) {
  const double twice = PeakNear(accents, 2.0 * bar);
  if (2.0 * bar * (1.0 + kCombTolerance) > lasts || !(twice > 0.0)) return 1.0;
  return PeakNear(accents, bar) / twice;
}

// The share of the onsets with weight whose notes last at least `beats` beats of `beat` seconds.
double HeldShare(const std::vector<PulseOnset>& onsets, double beat, double beats) {
  int counted = 0;
  int held = 0;
  for (const PulseOnset& onset : onsets) {
    if (!(onset.weight > 0.0f)) continue;
    ++counted;
    if (onset.length >= beats * beat) ++held;
  }
  return counted > 0 ? static_cast<double>(held) / counted : 0.0;
}

// Whether one of the time-sorted attacks is held `beats` beats of `beat` seconds or more with no
// other attack starting while it sounds: a closing note, or a long note of a tune over silence.
bool HeldAlone(const std::vector<PulseOnset>& attacks, double beat, double beats) {
  for (size_t i = 0; i < attacks.size(); ++i) {
    if (!(attacks[i].length >= beats * beat)) continue;
    const double ends = attacks[i].time + attacks[i].length;
    if (i + 1 == attacks.size() || attacks[i + 1].time >= ends - kSameOnset) return true;
  }
  return false;
}

// How well the onsets' note lengths read as written values at a beat of `beat` seconds: the mean
// log share (kValueShares, between its values by the logarithm of the length) of the notes with
// weight that last from kShortestValue to kLongestSpan, less the distance of the beat from
// kValueBpm in octaves (over kValueTempoOctaves, squared, halved); none where fewer than
// kFewestValues notes are read.
std::optional<double> WrittenValueFit(const std::vector<PulseOnset>& onsets, double beat) {
  constexpr int kLast = static_cast<int>(std::size(kValueShares)) - 1;
  constexpr double kFirstOctave = -3.0;  // kValueShares starts at an eighth of a beat
  double sum = 0.0;
  int counted = 0;
  for (const PulseOnset& onset : onsets) {
    if (!(onset.weight > 0.0f) || onset.length <= kShortestValue || onset.length > kLongestSpan) continue;
    const double at =
        std::clamp(std::log2(onset.length / beat) - kFirstOctave, 0.0, static_cast<double>(kLast));
    const int below = std::min(static_cast<int>(at), kLast - 1);
    const double above = at - below;
    sum += (1.0 - above) * std::log(kValueShares[below]) + above * std::log(kValueShares[below + 1]);
    ++counted;
  }
  const double octaves = std::log2(60.0 / beat / kValueBpm) / kValueTempoOctaves;
  if (counted < kFewestValues) return std::nullopt;
  return sum / counted - 0.5 * octaves * octaves;
}

// The times of the chords among time-sorted onsets: of groups of kChordNotes or more onsets with
// weight, each starting less than kSameOnset after the group's first.
std::vector<double> ChordTimes(const std::vector<PulseOnset>& onsets) {
  std::vector<double> chords;
  for (size_t i = 0; i < onsets.size();) {
    size_t end = i;
    int notes = 0;
    for (; end < onsets.size() && onsets[end].time - onsets[i].time < kSameOnset; ++end) {
      if (onsets[end].weight > 0.0f) ++notes;
    }
    if (notes >= kChordNotes) chords.push_back(onsets[i].time);
    i = end;
  }
  return chords;
}

// Whether the chords among time-sorted onsets (see ChordTimes), each held until the next, last
// `beats` beats of `beat` seconds or more: at least kFewestChords chords, and at most one span
// between them in kShortChordShare shorter (an added chord at a cadence or a phrase's start).
bool ChordsHeld(const std::vector<PulseOnset>& onsets, double beat, double beats) {
  const std::vector<double> chords = ChordTimes(onsets);
  if (std::ssize(chords) < kFewestChords) return false;
  int shorter = 0;
  for (size_t i = 1; i < chords.size(); ++i) {
    if (chords[i] - chords[i - 1] < beats * beat) ++shorter;
  }
  return kShortChordShare * shorter <= std::ssize(chords) - 1;
}

// The attack from index `from` on within `window` (s) of `predicted` whose weight, less for its
// distance from that time, is largest; `attacks.size()` where none lies there.
size_t NearestOnGrid(const std::vector<PulseOnset>& attacks, size_t from, double predicted, double window) {
  size_t best = attacks.size();
  double bestScore = 0.0;
  for (size_t j = from; j < attacks.size() && attacks[j].time <= predicted + window; ++j) {
    const double score =
        static_cast<double>(attacks[j].weight) * (1.0 - std::fabs(attacks[j].time - predicted) / window);
    if (score > bestScore) {
      bestScore = score;
      best = j;
    }
  }
  return best;
}

// The step's period fitted to the attacks by least squares. From an attack, each next step of the
// grid is looked for within kOnGrid steps of where it falls after the last attack found on it, and
// the attack there taken whose weight, less for its distance from that time, is largest (the notes
// of a chord found one after another, an extra onset near a note, lie there too); attacks between
// steps are passed over. Where no step of the next kLongestGapSteps holds an attack, the run ends
// and the next one starts at the following attack. The runs share one period, each its own phase.
// Read from the histogram's peak, the period is off by the histogram's resolution and the player's
// unevenness, and a grid laid at it drifts across a piece by a beat or more; the fit puts the
// attacks of the whole piece on the steps. The fit is repeated at the period it gives. `step`
// unchanged where fewer than kFittedAttacks attacks lie on the grid or the fit leaves its range.
double FittedStep(const std::vector<PulseOnset>& attacks, double step) {
  // Running sums of a run's step numbers k and times t.
  struct Sums {
    double n = 0.0, k = 0.0, t = 0.0, kk = 0.0, kt = 0.0;
    void Add(double stepNumber, double time) {
      n += 1.0;
      k += stepNumber;
      t += time;
      kk += stepNumber * stepNumber;
      kt += stepNumber * time;
    }
    double CentredKK() const { return n > 0.0 ? kk - k * k / n : 0.0; }
    double CentredKT() const { return n > 0.0 ? kt - k * t / n : 0.0; }
  };
  for (int pass = 0; pass < kFitPasses; ++pass) {
    const double window = kOnGrid * step;
    double kk = 0.0;
    double kt = 0.0;
    int onGrid = 0;
    size_t start = 0;
    while (start < attacks.size()) {
      Sums run;
      run.Add(0.0, attacks[start].time);
      double lastStep = 0.0;
      double lastTime = attacks[start].time;
      size_t next = start + 1;
      for (bool found = true; found;) {
        found = false;
        for (int64_t k = 1; k <= kLongestGapSteps && !found; ++k) {
          const size_t best = NearestOnGrid(attacks, next, lastTime + static_cast<double>(k) * step, window);
          if (best < attacks.size()) {
            lastStep += static_cast<double>(k);
            lastTime = attacks[best].time;
            run.Add(lastStep, lastTime);
            next = best + 1;
            found = true;
          }
        }
      }
      start = run.n >= 2.0 ? next : start + 1;
      if (run.n < 2.0) continue;
      kk += run.CentredKK();
      kt += run.CentredKT();
      onGrid += static_cast<int>(run.n);
    }
    if (onGrid < kFittedAttacks || !(kk > 0.0)) return step;
    const double fitted = kt / kk;
    if (!(std::fabs(fitted - step) <= kLargestFitChange * step)) return step;
    step = fitted;
  }
  return step;
}

// How nearly the attacks fall at one phase of `period` (s) across the whole piece: the length of
// the mean of their phase vectors, weighted; 1 when every attack lies on the period's grid. A
// period a little off turns the phase of the later attacks away from the earlier ones'.
double PhaseCoherence(const std::vector<PulseOnset>& attacks, double period) {
  double x = 0.0;
  double y = 0.0;
  double total = 0.0;
  for (const PulseOnset& attack : attacks) {
    const double angle = 2.0 * std::numbers::pi * attack.time / period;
    x += attack.weight * std::cos(angle);
    y += attack.weight * std::sin(angle);
    total += attack.weight;
  }
  return total > 0.0 ? std::hypot(x, y) / total : 0.0;
}

// The period within kCoherentRange of `step` at which the attacks fall at one phase most nearly
// (see PhaseCoherence), in strides of kCoherentStride. A span histogram's peak is broad: the
// player's unevenness and the histogram's spread flatten it over a few per cent, and its first
// top can lie 5 % from the played step. From there the fit finds an attack on nearly every step
// and counts a step too few every few bars, settling at the wrong period. The whole piece's
// attacks fall at one phase only near the played period, within less than a per cent of it.
double MostCoherentStep(const std::vector<PulseOnset>& attacks, double step) {
  double best = step;
  double bestCoherence = PhaseCoherence(attacks, step);
  const auto strides = static_cast<int>(std::lround(kCoherentRange / kCoherentStride));
  for (int i = -strides; i <= strides; ++i) {
    const double period = step * (1.0 + static_cast<double>(i) * kCoherentStride);
    const double coherence = PhaseCoherence(attacks, period);
    if (coherence > bestCoherence) {
      bestCoherence = coherence;
      best = period;
    }
  }
  return best;
}

// Whether the attacks fall at one phase of `period` more nearly than by chance: n attacks at
// random phases reach a coherence near 1/sqrt(n), and the largest of the periods a scan looks at
// up to about twice that (n counted by the attacks' weights, louder ones counting more).
bool ClearlyCoherent(const std::vector<PulseOnset>& attacks, double period) {
  double sum = 0.0;
  double squares = 0.0;
  for (const PulseOnset& attack : attacks) {
    sum += attack.weight;
    squares += static_cast<double>(attack.weight) * attack.weight;
  }
  if (!(squares > 0.0)) return false;
  return PhaseCoherence(attacks, period) >= kChanceCoherence * std::sqrt(squares) / sum;
}

// The step of the music: the smallest period that the attacks (time-sorted, at least two) repeat
// at, read from their span histogram whose largest value from the shortest step on is
// `strongest`; 0 when none.
double MusicStep(const std::vector<PulseOnset>& attacks, const std::vector<double>& histogram,
                 double strongest) {
  const auto first = static_cast<size_t>(kShortestStep / kBin);
  // The step: the first local peak from the shortest step on that is strong, or nearly strong
  // with a strong peak at twice its span (loud chords on every other note), and that the onsets
  // repeat at strongly at its multiples too, as far as the music lasts (see CombStrength): a
  // player's (or the onset finder's) unevenness splits a fast step in two peaks, the earlier one
  // of which no multiple follows. Where no peak repeats so, the first strong one.
  //
  // A step taken for its strong double must also be a span the notes move by: a quicker peak
  // passed over, at which clearly more neighbouring attacks lie apart (half as many again as at
  // the step or at its half), is the step. Else the bar, repeating strongly, made a step of the
  // half bar that few notes last (a dotted quarter in 3/4) over a tune moving in eighths.
  const double longest =
      std::min(kLongestSpan, (attacks.back().time - attacks.front().time) * (1.0 + kCombTolerance));
  double step = 0.0;
  double firstStrong = 0.0;
  bool byDouble = false;
  std::vector<double> passed;
  for (size_t b = first; b + 1 < histogram.size() && !(step > 0.0); ++b) {
    const double v = histogram[b];
    if (v < kWeakStep * strongest || v < histogram[b - 1] || v < histogram[b + 1]) continue;
    const double period = static_cast<double>(b) * kBin;
    const bool strong = v >= kStrong * strongest;
    if (strong && !(firstStrong > 0.0)) firstStrong = period;
    const bool accented = PeakNear(histogram, 2.0 * period) >= kStrong * strongest;
    if ((strong || accented) && CombStrength(histogram, period, longest) >= kStrong * strongest) {
      step = period;
      byDouble = !strong;
    } else {
      passed.push_back(period);
    }
  }
  if (byDouble) {
    const int own = std::max(NeighbourSpans(attacks, step), NeighbourSpans(attacks, step / 2.0));
    int most = 0;
    double quicker = 0.0;
    for (const double period : passed) {
      const int count = NeighbourSpans(attacks, period);
      if (count > most) {
        most = count;
        quicker = period;
      }
    }
    if (quicker > 0.0 && most >= kCommonerNeighbours * own) step = quicker;
  }
  return step > 0.0 ? step : firstStrong;
}

// How strongly the accents of the step's grid (see AccentGrid) repeat after 3, 6 and 12 steps, and
// after 2, 4 and 8.
struct AccentGroups {
  double threes = 0.0;
  double twos = 0.0;
};

AccentGroups GroupAccents(const std::map<int64_t, double>& grid) {
  auto repeat = [&](int64_t lag) { return AccentRepeat(grid, lag); };
  return {repeat(3) + repeat(6) + repeat(12), repeat(2) + repeat(4) + repeat(8)};
}

// Whether the beat divides in three steps, from the accents of the step's grid.
bool AccentsInThrees(const std::map<int64_t, double>& grid) {
  // The beat divides in three steps when the accents (long and loud notes) repeat after 3, 6 and
  // 12 steps more than after 2, 4 and 8: triplets in a simple metre, or the eighths of 6/8, whose
  // beat is the dotted quarter. Read in twos, such music puts every other beat in the middle of a
  // group, and its bars and tempo come out at 3/2 of the played ones. But where the accents fall
  // plainly on every other step (gathered at one phase of two steps twice as much as at one of
  // three), the music moves in twos: a few long notes held over a beat of the bar then repeat
  // after three steps by chance.
  const AccentGroups groups = GroupAccents(grid);
  return groups.threes > kTernary * groups.twos &&
         PhaseGathering(grid, 2) < kTwosOverThrees * PhaseGathering(grid, 3);
}

// Whether the beat divides in three steps of `step` seconds, from the attacks' accents.
bool AccentsInThrees(const std::vector<PulseOnset>& attacks, double step) {
  return AccentsInThrees(AccentGrid(attacks, step));
}

// Whether the beat of a simple metre divides in three steps of `step` seconds: as AccentsInThrees
// reads it, or where the accents gather clearly at one phase of three steps (`kGatheredInThrees`),
// twice as much as at one of two, and repeat after three steps at least as strongly as after two. A tune in
// quarters and halves with a few groups of triplets takes the triplet as its step; its long notes on the
// beats then repeat after three steps hardly more than after two (a dotted rhythm or a rest moves some of
// them by a step), but fall at one phase of three. Running sixteenths spread their accents over the phases of
// three steps, and gather there by chance as little as at one of two.
bool SimpleBeatInThrees(const std::vector<PulseOnset>& attacks, double step) {
  const std::map<int64_t, double> grid = AccentGrid(attacks, step);
  if (AccentsInThrees(grid)) return true;
  const AccentGroups groups = GroupAccents(grid);
  const double inThrees = PhaseGathering(grid, 3);
  return groups.threes >= groups.twos && inThrees >= kGatheredInThrees &&
         inThrees > kTwosOverThrees * PhaseGathering(grid, 2);
}

// How much the attacks' loudness repeats after `lag` steps of the step grid of `loudness` (each
// attack's weight at its step index): the correlation of the weights less their mean over the
// pairs of attacks that lag apart, 1 where the loud and the soft ones repeat exactly.
double LoudnessRepeat(const std::map<int64_t, double>& loudness, int64_t lag) {
  double mean = 0.0;
  for (const auto& entry : loudness) mean += entry.second;
  mean /= static_cast<double>(std::max<size_t>(1, loudness.size()));
  double same = 0.0;
  double total = 0.0;
  for (const auto& [index, weight] : loudness) {
    total += (weight - mean) * (weight - mean);
    const auto later = loudness.find(index + lag);
    if (later != loudness.end()) same += (weight - mean) * (later->second - mean);
  }
  return total > 0.0 ? same / total : 0.0;
}

// The attacks' loudness on the step grid: each attack's weight at its step index.
std::map<int64_t, double> LoudnessGrid(const std::vector<PulseOnset>& attacks, double step) {
  std::vector<PulseOnset> unsustained = attacks;
  for (PulseOnset& attack : unsustained) attack.length = 0.0f;
  return AccentGrid(unsustained, step);
}

// The bar in steps that the loud attacks of a run of notes mark, 0 where none shows: where the
// attacks fall on kRunOfSteps of the steps from the first to the last, the shortest of kBarSpans
// after which the loudness repeats clearly (see LoudnessRepeat), nearly as much as after the span
// it repeats after most, over kFewestLoudBars bars at least. A player stresses the bar's first
// note, and a piano's or a guitar's bass and fullest chord fall there. Where many steps are empty,
// a figure of loud and soft notes (a dotted rhythm, a weak partial found after each note) may
// repeat every beat.
int64_t LoudBarSteps(const std::vector<PulseOnset>& attacks, double step) {
  const std::map<int64_t, double> loudness = LoudnessGrid(attacks, step);
  const auto steps = static_cast<double>(loudness.rbegin()->first - loudness.begin()->first + 1);
  if (static_cast<double>(loudness.size()) < kRunOfSteps * steps) return 0;
  double clearest = 0.0;
  for (const int64_t span : kBarSpans) clearest = std::max(clearest, LoudnessRepeat(loudness, span));
  for (const int64_t span : kBarSpans) {
    const double repeat = LoudnessRepeat(loudness, span);
    if (repeat < kLoudBarClear || repeat < clearest - kLoudBarNear) continue;
    const double lasts = attacks.back().time - attacks.front().time;
    return lasts >= kFewestLoudBars * static_cast<double>(span) * step ? span : 0;
  }
  return 0;
}

// Whether a beat of `multiple` steps divides a bar of `bar` steps (0: not known) in two to four
// beats; a bar of kPhraseBarSteps or more may be two bars whose first is the louder (a phrase),
// and its half is the bar too.
bool BeatDividesBar(int64_t bar, int64_t multiple) {
  if (bar <= 0) return true;
  auto divides = [&](int64_t steps) {
    return steps % multiple == 0 && steps / multiple >= kFewestBeatsInBar &&
           steps / multiple <= kMostBeatsInBar;
  };
  return divides(bar) || (bar >= kPhraseBarSteps && divides(bar / 2));
}

// Whether running notes group in threes by their loudness alone: the bar's first note louder
// every six steps (a bar of 6/8), clearly more than every four or eight, over kLoudSteps steps or
// more (over two bars of 4/4 in eighths, a melody's louder notes repeat after six by chance).
bool LoudInSixes(const std::vector<PulseOnset>& attacks, double step) {
  if (attacks.back().time - attacks.front().time < kLoudSteps * step) return false;
  const std::map<int64_t, double> loudness = LoudnessGrid(attacks, step);
  const double bar = LoudnessRepeat(loudness, 6);
  return bar >= kLoudBarRepeat &&
         bar >= std::max(LoudnessRepeat(loudness, 4), LoudnessRepeat(loudness, 8)) + kLoudBarMargin;
}

// The attacks of onsets (sorted here by time), their span histogram and the music's step (0 where fewer
// than four attacks or no span show one).
struct StepReading {
  std::vector<PulseOnset> attacks;
  std::vector<double> histogram;
  double step = 0.0;
};

// Whether the attacks fall on the grid of `step` across the piece: at a period within
// kCoherentRange of it, more nearly than by chance (see ClearlyCoherent).
bool OnTheStepGrid(const std::vector<PulseOnset>& attacks, double step) {
  return ClearlyCoherent(attacks, MostCoherentStep(attacks, step));
}

StepReading ReadStep(std::vector<PulseOnset>& onsets) {
  std::sort(onsets.begin(), onsets.end(),
            [](const PulseOnset& a, const PulseOnset& b) { return a.time < b.time; });
  StepReading reading;
  reading.attacks = GroupedAttacks(onsets, kSameOnset, false, Grouping::kFirstLoudest);
  if (reading.attacks.size() < 4) return reading;
  reading.histogram = SpanHistogram(reading.attacks);
  const double strongest = Strongest(reading.histogram);
  if (strongest > 0.0) reading.step = MusicStep(reading.attacks, reading.histogram, strongest);
  // A step whose grid the attacks miss, while they fall on the grid of half of it clearly and
  // twice as nearly, is two steps of the music: a sparse tune in 6/8 made a step of its quarter
  // notes, and its eighths on either side of a quarter fell at opposite phases of it (the beat
  // came out 7 % off the played one).
  const double half = reading.step / 2.0;
  if (reading.step > 0.0 && half >= kShortestStep && !OnTheStepGrid(reading.attacks, reading.step) &&
      OnTheStepGrid(reading.attacks, half) &&
      PhaseCoherence(reading.attacks, MostCoherentStep(reading.attacks, half)) >=
          kHalfStepCoherence *
              PhaseCoherence(reading.attacks, MostCoherentStep(reading.attacks, reading.step)))
    reading.step = half;
  return reading;
}

// How the beats of three steps of the step grid (see AccentGrid) divide, the beat's first step at
// the phase of three where the accents gather most: in three attacks, in two (a long and a short
// step, either way round), or held whole (one attack).
struct ThreeStepBeats {
  int even = 0;
  int uneven = 0;
  int whole = 0;
};

ThreeStepBeats DivisionsOfThreeStepBeats(const std::map<int64_t, double>& grid) {
  std::array<double, 3> phases{};
  for (const auto& [index, accent] : grid) phases[static_cast<size_t>((index % 3 + 3) % 3)] += accent;
  const auto first = static_cast<int64_t>(std::max_element(phases.begin(), phases.end()) - phases.begin());
  std::map<int64_t, unsigned> steps;  // each beat's steps holding attacks, as bits
  for (const auto& [index, accent] : grid) {
    const int64_t from = index - first;
    const int64_t beat = from >= 0 ? from / 3 : -((2 - from) / 3);
    steps[beat] |= 1u << (from - 3 * beat);
  }
  ThreeStepBeats beats;
  for (const auto& [beat, held] : steps) {
    if ((held & 1u) == 0) continue;
    if (held == 7u)
      ++beats.even;
    else if (held == 1u)
      ++beats.whole;
    else
      ++beats.uneven;
  }
  return beats;
}

// The beat of chords (time-sorted, grouped by GroupedAttacks): the period from 60/kFastestBpm to
// 60/kSlowestBpm seconds, in strides of kBin, at whose multiples up to kLongestSpan the chords'
// accents (see AccentSpanHistogram) repeat most strongly on the mean (each looked for within
// kCombTolerance), weighted by nearness to kPreferredBpm; 0 where none repeats.
double ChordBeat(const std::vector<PulseOnset>& chords) {
  if (chords.size() < 4) return 0.0;
  const double lasts = chords.back().time - chords.front().time;
  const double longest = std::min(kLongestSpan, lasts);
  const std::vector<double> accents = AccentSpanHistogram(chords, longest * (1.0 + kCombTolerance));
  double best = 0.0;
  double bestScore = 0.0;
  for (double period = 60.0 / kFastestBpm; period <= std::min(60.0 / kSlowestBpm, longest); period += kBin) {
    double sum = 0.0;
    int count = 0;
    for (int k = 1; k * period <= longest; ++k) {
      sum += PeakNear(accents, k * period);
      ++count;
    }
    const double octaves = std::log2(60.0 / period / kPreferredBpm) / kPreferenceOctaves;
    const double score = sum / count * std::exp(-0.5 * octaves * octaves);
    if (score > bestScore) {
      bestScore = score;
      best = period;
    }
  }
  return best;
}

// The beat of `metre` in seconds from the step of the music read from the time-sorted `onsets`
// (see TrackBeatSeconds); 0 where none was read.
double BeatOfTheStep(const StepReading& reading, const std::vector<PulseOnset>& onsets,
                     const CTimeSignature& metre) {
  const std::vector<PulseOnset>& attacks = reading.attacks;
  const std::vector<double>& histogram = reading.histogram;
  const double step = reading.step;
  if (!(step > 0.0)) return 0.0;
  const bool compound = metre.IsCompound();
  const bool threes = compound ? AccentsInThrees(attacks, step) : SimpleBeatInThrees(attacks, step);
  // The candidates: the step times 2^k, or 3 x 2^k when the beat divides in three; in a simple
  // metre the step itself too. A compound metre's beat is three steps whenever that lies in the
  // tempo range; else the step found is the dotted beat itself (few notes divide it, and the
  // accents repeating after three steps are its bars' phrases).
  auto inRange = [](double beat) { return beat >= 60.0 / kFastestBpm && beat <= 60.0 / kSlowestBpm; };
  std::vector<int64_t> multiples;
  const bool threeInRange = step * 3.0 <= 60.0 / kSlowestBpm;
  const bool byThree = threes || (compound && threeInRange);
  if (!compound || !byThree || !threeInRange) multiples.push_back(1);
  for (int64_t m = byThree ? 3 : 2; step * static_cast<double>(m) <= 60.0 / kSlowestBpm; m *= 2)
    multiples.push_back(m);
  // Among them, the one the onsets repeat at most strongly, weighted by nearness to 130 bpm. With
  // the step known, onsets closer than a share of it that start while the note before sounds are
  // one attack: the notes of a chord found one after another. Counted apart, each such group
  // pairs with each onset of the next group, and the span between chords outweighs the beat that
  // the melody between them plays.
  const std::vector<PulseOnset> beats =
      GroupedAttacks(attacks, kSameAttackSteps * step, true, Grouping::kFirstLoudest);
  const std::vector<double> beatHistogram = beats.size() < attacks.size() ? SpanHistogram(beats) : histogram;
  const double beatStrongest = Strongest(beatHistogram);
  if (!(beatStrongest > 0.0)) return 0.0;
  // Where the loud attacks mark a bar, the beat divides it in two to four beats: a run of even
  // notes repeats at every multiple of its step alike, and the preference for 130 bpm alone
  // read quick eighths at the half bar and slow ones each as a beat. Where no candidate in the
  // range divides the bar so, the bar tells nothing.
  int64_t bar = LoudBarSteps(attacks, step);
  // The metre's beat that divides that bar is a candidate too: 3/4 in eighths whose long notes
  // repeat after three steps is read in threes, and its candidates pass over the quarter.
  const int64_t metreBeats = metre.BeatsPerBar();
  if (bar > 0 && metreBeats > 0 && bar % metreBeats == 0 &&
      std::find(multiples.begin(), multiples.end(), bar / metreBeats) == multiples.end()) {
    multiples.insert(std::upper_bound(multiples.begin(), multiples.end(), bar / metreBeats),
                     bar / metreBeats);
  }
  if (std::none_of(multiples.begin(), multiples.end(), [&](int64_t m) {
        return inRange(step * static_cast<double>(m)) && BeatDividesBar(bar, m);
      }))
    bar = 0;
  double best = 0.0;
  double bestScore = -1.0;
  for (const int64_t m : multiples) {
    const double beat = step * static_cast<double>(m);
    if (!inRange(beat) || !BeatDividesBar(bar, m)) continue;
    const double octaves = std::log2(60.0 / beat / kPreferredBpm) / kPreferenceOctaves;
    const double score = At(beatHistogram, beat) / beatStrongest * std::exp(-0.5 * octaves * octaves);
    if (score > bestScore) {
      bestScore = score;
      best = beat;
    }
  }
  if (!(best > 0.0)) return 0.0;
  // The step was read to the histogram's resolution; a beat is the peak of the span histogram
  // within 5 % of its multiple.
  auto refine = [&](double beat) {
    double refined = beat;
    for (double at = beat * 0.95; at <= beat * 1.05; at += kBin) {
      if (At(beatHistogram, at) > At(beatHistogram, refined)) refined = at;
    }
    return refined;
  };
  // Slow music over running notes: the spans of the running notes outweigh the beat's, and the
  // preference for 130 bpm reads it at their twice as fast pulse. Its held notes (chords of an
  // accompaniment, a tune's long notes) then last two bars and more of that pulse: where a share
  // of the notes outlasts a bar of four of its beats, the beat is twice as long.
  //
  // In a bar of an odd number of beats the bar shows it too. The music's accents (its long and
  // loud notes: chords changing at the bar, the bass, the downbeat's stress) repeat bar by bar,
  // nearly as strongly after one bar as after two. A beat read at twice the played tempo makes a
  // bar that ends in the middle of every other played beat, after which the accents repeat far
  // less than after two such bars. (A bar of an even number of beats read so is half the played
  // bar, whose halves may differ as two bars of a phrase do: no sign of the tempo. Counted beats of
  // an eighth, as in 3/8, are mostly too quick for the range, and the pulse found is the bar's.)
  bool barSplit = false;
  const int32_t barBeats = metre.BeatsPerBar();
  const bool eighthBeats = !metre.IsCompound() && metre.GetDenominator() >= 8;
  if (barBeats % 2 == 1 && !eighthBeats && inRange(2.0 * best)) {
    std::vector<PulseOnset> sounding;
    std::copy_if(onsets.begin(), onsets.end(), std::back_inserter(sounding),
                 [](const PulseOnset& onset) { return onset.weight > 0.0f; });
    const double bar = refine(best) * barBeats;
    const double lasts = sounding.back().time - sounding.front().time;
    const std::vector<double> accents =
        AccentSpanHistogram(sounding, std::min(4.0 * bar, lasts) * (1.0 + kCombTolerance));
    barSplit =
        BarRepeat(accents, bar, lasts) < kBarRepeat && BarRepeat(accents, 2.0 * bar, lasts) >= kBarRepeat;
  }
  // A single note held over two bars of the quicker pulse (a closing note, a tune's long note over
  // the accompaniment) shows it too: held six beats or more where it sounds alone, or seven or more
  // under other notes where the attacks keep to the step's grid (a step they miss, as a choir's
  // chords found note by note make, tells nothing of the tempo). A wind player's free rhythm may
  // leave the grid, but no chord found note by note is held alone. Under other notes the length
  // found is less sure (a string's ring, a repeated note run into it): it must come near the two
  // bars, played legato at 0.9 of their length. A note tied over a bar and a half of a quick
  // tempo (six beats) is common; taken for two bars, it halved the tempo of a piece at 199 bpm.
  const bool longNote =
      inRange(2.0 * best) &&
      ((HeldShare(onsets, best, kLongNoteUnderBeats) > 0.0 && OnTheStepGrid(attacks, step)) ||
       HeldAlone(attacks, best, kLongNoteBeats));
  // So do an accompaniment's chords that change only every five beats or more, as its held notes
  // would: a piano's or a guitar's chord dies away and is found far shorter than it is held (its
  // notes, found a beat or two long, show no held notes), but it sounds on until the next chord,
  // and the span between chords is how long the harmony holds. A bar holds one or two chords;
  // read at twice the played tempo, a chord to the bar lasts two bars of the quicker pulse.
  const bool chordsHeld = inRange(2.0 * best) && ChordsHeld(onsets, best, kHeldBeats);
  if (barSplit || longNote || chordsHeld ||
      (inRange(2.0 * best) && HeldShare(onsets, best, kHeldBeats) >= kHeldShare)) {
    best *= 2.0;
  } else if (!compound) {
    // Notation chooses its values so that most notes last a beat or half a beat, at any tempo:
    // slow music is written in sixteenths and eighths, fast music in quarters and halves. The
    // spans the onsets repeat at fit a beat of twice or half the played one about as well, and
    // the preference for 130 bpm then reads slow music at twice its tempo and fast music at
    // half. Where the notes' lengths read as written values clearly better at the candidate
    // next quicker or slower, the beat is that one.
    const std::optional<double> own = WrittenValueFit(onsets, best);
    const auto at = std::find(multiples.begin(), multiples.end(), std::llround(best / step));
    if (own && at != multiples.end()) {
      double fit = *own + kOtherOctaveMargin;
      double chosen = best;
      const ptrdiff_t index = at - multiples.begin();
      for (const ptrdiff_t other : {index - 1, index + 1}) {
        if (other < 0 || other >= std::ssize(multiples)) continue;
        const int64_t multiple = multiples[static_cast<size_t>(other)];
        const double beat = step * static_cast<double>(multiple);
        if (!inRange(beat) || !BeatDividesBar(bar, multiple)) continue;
        const double otherFit = *WrittenValueFit(onsets, beat);  // the same notes are read at every beat
        if (otherFit > fit) {
          fit = otherFit;
          chosen = beat;
        }
      }
      best = chosen;
    }
  }
  // The beat is a whole number of steps, at whichever of these periods the attacks fall at one
  // phase of most nearly: the step at the span histogram's peak within 5 % of the beat, the period
  // fitted to the whole piece from the step read, and where the attacks fall at one phase of them
  // more nearly than by chance, the most coherent step near it and the period fitted from that.
  const double steps = std::round(best / step);
  const double coherent = MostCoherentStep(attacks, step);
  const double fitted = FittedStep(attacks, step);
  const double fittedFromCoherent = FittedStep(attacks, coherent);
  const double peak = refine(best);
  double chosen =
      PhaseCoherence(attacks, fitted) > PhaseCoherence(attacks, peak / steps) ? fitted : peak / steps;
  for (const double period : {coherent, fittedFromCoherent}) {
    if (ClearlyCoherent(attacks, period) && PhaseCoherence(attacks, period) > PhaseCoherence(attacks, chosen))
      chosen = period;
  }
  return chosen * steps;
}

}  // namespace

double TrackBeatSeconds(std::vector<PulseOnset> onsets, const CTimeSignature& metre) {
  const StepReading reading = ReadStep(onsets);
  const double beat = BeatOfTheStep(reading, onsets, metre);
  // A step whose grid the attacks miss is no step of the music where the attacks are chords
  // found note by note: a choir's, strings' or organ's chord speaks slowly, and its notes are
  // found one after another, 30 to 150 ms apart. The spans between them make the quickest strong
  // period, and a beat read as its multiple is a fraction of the played one that no note lasts.
  // Where at least kChordNoteShare of the attacks are a chord's later notes, each chord counts as
  // one attack at the weighted time of its notes, and the beat is the period at whose multiples
  // the chords' accents (their long and loud notes) repeat most strongly, unless the beat read
  // from the step is that period, half of it or twice it (within kSameBeat): then the step's
  // reading stands, whose choice among them weighs the notes' lengths. A period longer than twice
  // the beat read from the step is the span between the chords of a bar, not the beat: a bar of
  // three quick beats whose smeared chords run into each other repeats more plainly than its beats.
  // (A single line whose grid the attacks miss is played or found unevenly; its notes seldom sound
  // together.)
  if (!(beat > 0.0) || OnTheStepGrid(reading.attacks, reading.step)) return beat;
  const std::vector<PulseOnset> chords =
      GroupedAttacks(reading.attacks, kChordSpread, true, Grouping::kWeightedSum);
  const double later = static_cast<double>(reading.attacks.size() - chords.size());
  if (later < kChordNoteShare * static_cast<double>(reading.attacks.size())) return beat;
  const double chordBeat = ChordBeat(chords);
  if (!(chordBeat > 0.0) || chordBeat > 2.0 * beat) return beat;
  for (const double octave : {0.5, 1.0, 2.0}) {
    if (std::fabs(beat / (chordBeat * octave) - 1.0) <= kSameBeat) return beat;
  }
  return chordBeat;
}

bool TrackMovesInThrees(std::vector<PulseOnset> onsets) {
  const StepReading reading = ReadStep(onsets);
  const std::vector<PulseOnset>& attacks = reading.attacks;
  const double step = reading.step;
  // A step slow enough to be counted may be the beat of a bar of three; only a step quicker than
  // any counted beat, three of which make one, is the eighth of a compound metre, or a slower one
  // where a note holds five steps or more: a slow 6/8's eighths (its dotted half tied on, its
  // closing note), where a bar of three counted beats seldom holds a note that long.
  if (!(step > 0.0) || 3.0 * step > 60.0 / kSlowestBpm) return false;
  if (step >= 60.0 / kFastestBpm && !(HeldShare(attacks, step, kHeldSteps) > 0.0)) return false;
  // A step whose grid the attacks miss (chords found note by note, a slow attack found twice)
  // shows no eighths.
  if (!OnTheStepGrid(attacks, step)) return false;
  // Music in 3/4 moving in eighths also repeats its accents after the bar's six steps, but its
  // long notes fall on the beats, every other step, more than every third.
  const std::map<int64_t, double> grid = AccentGrid(attacks, step);
  if (AccentRepeat(grid, 2) >= kTernary * AccentRepeat(grid, 3)) return false;
  // Triplets of a simple metre: the beats that divide do so in three even steps, among at least
  // as many beats held whole. A compound metre's beats divide about as often in a quarter and an
  // eighth as in three eighths, and its running eighths seldom hold a whole beat.
  const ThreeStepBeats beats = DivisionsOfThreeStepBeats(grid);
  if (beats.even > 0 && beats.whole >= beats.even && beats.uneven < kUnevenBeats * beats.even) return false;
  return AccentsInThrees(attacks, step) || LoudInSixes(attacks, step);
}
