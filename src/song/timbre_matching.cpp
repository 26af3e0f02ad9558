// Timbre descriptions of note windows and their matching against the taught descriptions.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "song/fingerprinting.h"
#include "song/harmonic_math.h"
#include "song/instrument_store.h"
#include "song/note_helpers.h"
#include "song/song_globals.h"
#include "song/unit_conversion.h"

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Gives 0 without a valid current track; TLDescribeTimbre then subtracts no phase advance.
double CurrentFramePeriod() {
  const int32_t t = g_TLCurrentTrack;
  if (t < 0 || static_cast<uint32_t>(t) >= g_TLTrackCount) return 0.0;
  return g_TLTracks[t].framePeriod;
}

// `TLLevelDb`: 20 log10(level / 32768) of the level as a 16-bit value; -90 dB for 0.
float TLLevelDb(float level) {
  // The cast drops fractions, so a level below 1 counts as 0 and reads -90 dB. A level of 16384
  // gives about -6 dB.
  const int value = std::clamp(static_cast<int>(level), 0, 32767);
  return value == 0 ? -90.0f : static_cast<float>(20.0 * std::log10(value / 32768.0));
}

// Wraps into [-half, half).
double WrapAround(double value, double period) {
  // std::fmod keeps the sign of its first argument, hence the correction for negatives. With
  // period 360, 350 becomes 530, then 170, then -10.
  double wrapped = std::fmod(value + period / 2, period);
  if (wrapped < 0) wrapped += period;
  return wrapped - period / 2;
}

// The phase of harmonic position i at frame k from its packed word, the channel chosen by the pan.
double UnpackedPhase(const TLNoteAnalysis* a, int32_t i, int32_t k) {
  float left = 0.0f;
  float right = 0.0f;
  TLUnpackPhasePair(TLGetHarmonicPhases(a, i, k, 0), &left, &right);
  return TLGetNoteFramePan(a, k) < 0 ? left : right;
}

double HarmonicFrequency(const TLNoteAnalysis* a, int32_t i, int32_t k) {
  // Without a positive value from the first query, the one asked with -1 stands in.
  const float measured = TLGetHarmonicFrequency(a, i, k, 0);
  return measured > 0.0f ? measured : TLGetHarmonicFrequency(a, i, k, -1);
}

}  // namespace

float TLTierWeight(int32_t tier) {
  switch (tier) {
    case 1:
      return 0.6f;
    case 2:
      return 0.7f;
    case 3:
      return 0.8f;
    case 4:
      return 0.9f;
    default:
      return 1.0f;
  }
}

// Falls slowly with the distance in note numbers: 0.99 at 1, about 0.90 at 3 and about 0.82 at 4,
// then straight to 0. TLMatchTimbre uses that 0 to drop descriptions before the costly comparison.
float TLPitchDistanceWeight(float d) {
  if (d > 4.0f) return 0.0f;
  if (d <= 1.0f) return 1.0f - d / 100.0f;
  if (d <= 3.0f) return 0.99f - (d - 1.0f) / 22.0f;
  return 0.9f - (d - 3.0f) / 12.0f;
}

TLTimbreStore* TLGetTimbreStore() {
  // Only the wrapper is new and the caller must delete it; the groups and descriptions stay with
  // the globals.
  return new TLTimbreStore{g_TLTimbreGroups,       g_TLTimbreGroupCount,       kTLMaxTimbreGroups,
                           g_TLTimbreDescriptions, g_TLTimbreDescriptionCount, kTLMaxTimbreDescriptions};
}

float TLTimbreLevel(const TLTimbreDescription& d) {
  float sum = 0.0f;
  for (int h = 0; h < d.harmonicCount && h < kTLMaxHarmonics; ++h) sum += d.levels[h];
  return sum;
}

// Scales the candidate `q` so that one of the first six harmonics equals the query's, sums the
// level differences, and keeps the alignment with the smallest sum. Phase differences then enlarge
// that distance. With a query level of 100, distance 30 and phase term 0.2, the result is (120 -
// 36) / 120 = 0.7 before the pitch weight. It can go below 0 for very different timbres.
float TLTimbreSimilarity(const TLTimbreDescription& p, uint8_t queryPitch, const TLTimbreDescription& q,
                         uint8_t candidatePitch, float queryLevel) {
  const int np = std::min<int>(p.harmonicCount, kTLMaxHarmonics);
  const int nq = std::min<int>(q.harmonicCount, kTLMaxHarmonics);
  if (queryLevel <= 0.0f) return 0.0f;
  float qMax = 0.0f;
  for (int j = 0; j < nq; ++j) qMax = std::max(qMax, q.levels[j]);
  const float floorDb = TLLevelDb(qMax) - 50.0f;
  const int span = std::min(std::max(np, nq), 16);
  bool passed[16] = {};
  // A harmonic missing from the query is ignored if the candidate has it more than 50 dB under its
  // own strongest one.
  for (int j = 0; j < span; ++j) passed[j] = p.levels[j] == 0.0f && TLLevelDb(q.levels[j]) < floorDb;
  float distance = -1.0f;
  for (int i = 0; i < std::min(np, 6); ++i) {
    // Both levels must be non-zero, since their ratio is the scale for the whole candidate.
    if (i >= nq || p.levels[i] == 0.0f || q.levels[i] == 0.0f) continue;
    const float r = p.levels[i] / q.levels[i];
    float sum = 0.0f;
    for (int j = 0; j < span; ++j) {
      if (passed[j]) continue;
      float term;
      // A harmonic that lies beyond one side's count adds the other side's full level.
      if (j >= nq) {
        term = p.levels[j];
      } else if (j >= np) {
        term = q.levels[j] * r;
      } else {
        term = std::fabs(p.levels[j] - q.levels[j] * r);
      }
      // The first eight harmonics count in full; index 8 is divided by 2, index 9 by 3 and index
      // 15 by 9.
      sum += j < 8 ? term : term / static_cast<float>(j - 6);
    }
    if (distance < 0.0f || sum < distance) distance = sum;
  }
  // No aligned harmonic: no match.
  if (distance < 0.0f) return 0.0f;
  double weighted = 0.0;
  double weights = 0.0;
  for (int k = 0; k < std::min(np, nq); ++k) {
    if (p.levels[k] == 0.0f || q.levels[k] == 0.0f) continue;
    // On the fundamental's time scale, harmonic k + 1 repeats after this period. The wrapped
    // difference is at most half of it, so the phase term stays within 0 to 0.5.
    const double period = kTwoPi / (k + 1);
    const double delta = WrapAround(p.phaseOffsets[k] - q.phaseOffsets[k], period);
    const double weight = std::max(p.levels[k], q.levels[k]);
    weighted += std::fabs(delta) / period * weight;
    weights += weight;
  }
  const double phaseTerm = weights > 0.0 ? weighted / weights : 0.0;
  const double scale = 1.2 * queryLevel;
  const double similarity = (scale - distance * (1.0 + phaseTerm)) / scale;
  return static_cast<float>(
      similarity * TLPitchDistanceWeight(std::fabs(static_cast<float>(queryPitch) - candidatePitch)));
}

// Walks the tiers from the highest down and scores each description that passes the tests of
// instrument, pitch range and distance. `best` and `tiers` are read as well as written, so the
// caller must fill them beforehand; `best` entries are only ever raised. The return value is the
// leading score, and `bestDescription` stays -1 if nothing scored.
float TLMatchTimbre(const TLTimbreQuery& query, int32_t* bestDescription, int32_t filter, float* best,
                    int32_t* groups, int32_t* tiers, bool tierPriority, const TLTimbreStore* store,
                    int32_t excludedGroup, bool allInstruments) {
  TLTimbreStore* ownStore = store == nullptr ? TLGetTimbreStore() : nullptr;
  if (store == nullptr) store = ownStore;
  int32_t ownTiers[kTLInstrumentIds] = {};
  if (tiers == nullptr) tiers = ownTiers;
  const float queryLevel = TLTimbreLevel(query.timbre);
  float bestScore = 0.0f;
  if (bestDescription != nullptr) *bestDescription = -1;
  const int32_t descriptions = std::min(store->descriptionCount, store->descriptionLimit);
  const int32_t groupCount = std::min(store->groupCount, store->groupLimit);
  for (int32_t t = kTLTimbreTiers; t >= 1; --t) {
    for (int32_t index = 0; index < descriptions; ++index) {
      const TLTimbreDescription* d = store->descriptions[index];
      if (d == nullptr || d->groupIndex < 0 || d->groupIndex >= groupCount) continue;
      const TLTimbreGroup* group = store->groups[d->groupIndex];
      if (group == nullptr || group->tier != t || d->groupIndex == excludedGroup) continue;
      const int32_t id = group->instrumentId;
      if (id < 0 || id >= kTLInstrumentIds) continue;
      if (filter >= 0 && id != filter) continue;
      const TLInstrumentModel* model = g_TLInstrumentModels[id];
      if (model == nullptr) continue;
      // An instrument already matched in a higher tier, or given one by the caller, takes no
      // description from a lower tier.
      if (tierPriority && t < tiers[id]) continue;
      if (query.pitch < model->lowestPitch || query.pitch > model->extendedHighestPitch) continue;
      const float distance = std::fabs(static_cast<float>(query.pitch) - group->pitch);
      // Leaving a group out also narrows the pitch distance allowed, from 4 to 2.5.
      if (excludedGroup >= 0 && distance > 2.5f) continue;
      if (TLPitchDistanceWeight(distance) == 0.0f) continue;
      if (!allInstruments && TLIsInstrumentAbsent(static_cast<uint32_t>(id), -1)) continue;
      float s = TLTimbreSimilarity(query.timbre, query.pitch, *d, group->pitch, queryLevel);
      // Pitches between the normal and the extended highest note still match, at half the score.
      if (query.pitch > model->highestPitch) s *= 0.5f;
      if (tierPriority) {
        if (t > tiers[id] || s > bestScore) {
          tiers[id] = t;
          if (bestDescription != nullptr) *bestDescription = index;
          bestScore = s;
        }
      } else {
        s *= TLTierWeight(t);
        if (s > bestScore) {
          tiers[id] = t;
          if (bestDescription != nullptr) *bestDescription = index;
          bestScore = s;
        }
      }
      // Kept per instrument, apart from the overall leader. The score includes the tier weight
      // only without `tierPriority`.
      if (best != nullptr && s > best[id]) {
        best[id] = s;
        if (groups != nullptr) groups[id] = d->groupIndex;
      }
    }
    // A similarity is at most 1, so a weighted score cannot exceed its tier's weight. With 0.85 in
    // hand after tier 4, tier 3 can reach only 0.8 and the search stops. The per-instrument
    // results then cover just the tiers visited.
    if (t - 1 == 0 || bestScore >= TLTierWeight(t - 1)) break;
  }
  delete ownStore;
  return bestScore;
}

// Averages the harmonics' levels and phases over the window, then expresses each phase relative to
// the harmonics listed before it. If a frame's level leaves the range from `low` to `high`, it
// returns false with that frame in `*start` and `*out` only partly filled. A negative bound
// switches this test off.
bool TLDescribeTimbre(const TLNoteAnalysis* a, int32_t* start, int32_t frames, float low, float high,
                      TLTimbreQuery* out) {
  *out = TLTimbreQuery{};
  const double period = CurrentFramePeriod();
  const int32_t first = *start;
  const int32_t last = std::min(first + frames, a->endFrame);
  const int harmonics = std::min<int>(a->harmonicCount, kTLMaxHarmonics);
  double phaseSum[kTLMaxHarmonics] = {};
  double startPhase[kTLMaxHarmonics] = {};
  double travelled[kTLMaxHarmonics] = {};
  double fundamentalSum = 0.0;
  double levelSum = 0.0;
  TLTimbreDescription& d = out->timbre;
  int count = 0;
  for (int32_t k = first; k < last; ++k) {
    const float level = TLSumHarmonicLevels(a, k, -1, 0, 0, nullptr);
    if (low >= 0.0f && high >= 0.0f && (level < low || level > high)) {
      *start = k;
      return false;
    }
    // Weighted by level, so loud frames decide the mean fundamental.
    fundamentalSum += level * NoteFrequencyAt(a, k);
    levelSum += level;
    for (int i = 0; i < harmonics; ++i) {
      const TLHarmonic* harmonic = a->harmonics[i];
      if (harmonic == nullptr) continue;
      // Harmonic numbers start at 1, so number 3 goes to slot 2. An entry without a number uses
      // its place in the list.
      const int h = harmonic->number > 0 ? harmonic->number - 1 : i;
      if (h >= kTLMaxHarmonics) continue;
      count = std::max(count, h + 1);
      // Divides by the requested length even if the note ends earlier, so a shortened window gives
      // lower levels.
      const float harmonicLevel = TLGetHarmonicLevel(a, i, k, -1) / static_cast<float>(frames);
      d.levels[h] += harmonicLevel;
      // Takes away the phase that the harmonic gained since the window start, so a steady tone
      // leaves a constant. At 440 Hz and a period of 0.01 seconds, 4.4 turns are removed per
      // frame.
      const double phase = UnpackedPhase(a, i, k) - kTwoPi * period * travelled[i];
      if (k == first) startPhase[i] = phase;
      // Averaging the wrapped deviation from the first frame, not the phase itself, keeps jumps of
      // a full turn out of the mean.
      const double difference = WrapAround(WrapPhase(phase) - startPhase[i], kTwoPi);
      phaseSum[h] += difference * harmonicLevel;
      // Added after use, so that a frame's correction covers only the frames before it.
      travelled[i] += HarmonicFrequency(a, i, k);
    }
  }
  const double meanFundamental = levelSum > 0.0 ? fundamentalSum / levelSum : 0.0;
  // Each harmonic's phase at the window start, on the fundamental's time scale.
  double phaseAtStart[kTLMaxHarmonics] = {};
  const double fundamentalAtStart = NoteFrequencyAt(a, first);
  for (int i = 0; i < harmonics; ++i) {
    const TLHarmonic* harmonic = a->harmonics[i];
    if (harmonic == nullptr) continue;
    const int h = harmonic->number > 0 ? harmonic->number - 1 : i;
    if (h >= kTLMaxHarmonics || d.levels[h] == 0.0f) continue;
    const double frequency = HarmonicFrequency(a, i, first);
    const double wrapped = WrapPhase(phaseSum[h] / d.levels[h] + startPhase[i]);
    // Multiplying by the frequency ratio makes phases comparable as positions in the fundamental's
    // cycle: 1.5 at 1320 Hz over a 440 Hz fundamental becomes 0.5.
    phaseAtStart[h] = frequency > 0.0 ? wrapped * fundamentalAtStart / frequency : 0.0;
  }
  // Each later harmonic's phase relative to the ones listed before it.
  for (int i = 1; i < harmonics; ++i) {
    const TLHarmonic* harmonic = a->harmonics[i];
    if (harmonic == nullptr) continue;
    const int h = harmonic->number > 0 ? harmonic->number - 1 : i;
    if (h >= kTLMaxHarmonics || d.levels[h] == 0.0f) continue;
    // Phases that differ by this period describe the same waveform position, so both the earlier
    // phase and the difference are reduced by it. The first listed harmonic is the reference and
    // keeps offset 0.
    const double period = kTwoPi / (h + 1);
    double weighted = 0.0;
    double weights = 0.0;
    for (int j = 0; j < i; ++j) {
      const TLHarmonic* earlier = a->harmonics[j];
      if (earlier == nullptr) continue;
      const int e = earlier->number > 0 ? earlier->number - 1 : j;
      if (e >= kTLMaxHarmonics || d.levels[e] == 0.0f) continue;
      weighted += WrapAround(phaseAtStart[h] - std::fmod(phaseAtStart[e], period), period) * d.levels[e];
      weights += d.levels[e];
    }
    d.phaseOffsets[h] = weights > 0.0 ? static_cast<float>(weighted / weights) : 0.0f;
  }
  float largest = 0.0f;
  // Trailing harmonics at or under 1/64 of the largest are cut: with a largest level of 64, a last
  // level of 1 goes. Weak ones before a stronger harmonic stay, and silence leaves a count of 0.
  for (int h = 0; h < count; ++h) largest = std::max(largest, d.levels[h]);
  while (count > 0 && d.levels[count - 1] <= largest / 64.0f) --count;
  for (int h = count; h < kTLMaxHarmonics; ++h) {
    d.levels[h] = 0.0f;
    d.phaseOffsets[h] = 0.0f;
  }
  d.harmonicCount = static_cast<uint8_t>(count);
  out->pitch = meanFundamental > 0.0 ? NearestNoteNumber(meanFundamental, 440.0) : 0;
  const uint16_t id = a->instruments[0].instrumentId;
  out->instrumentId = id == kTLNoInstrument ? 0 : id;
  // A silent window fails only here, after its pitch of 0 and its instrument have been filled in.
  if (levelSum <= 0.0) return false;
  const double penalty = TLHighPitchPenalty(meanFundamental);
  d.inharmonicity = penalty > 0.0 ? static_cast<float>(a->inharmonicity / penalty) : 0.0f;
  return true;
}
