// CTimeSignature: beat groups and subdivisions per numerator, compound metres, and bar and
// beat durations at a tempo.
#include "rhythm/time_signature.h"

#include <cmath>

namespace {

// Indexed by numerator - 2, numerators 2..12.
constexpr int32_t kBeatGroups[11] = {2, 3, 2, 0, 2, 0, 0, 3, 0, 0, 2};
// Numerator 12 has 2 beat groups per half bar, not per bar: 2 halves of 2 beats of 3 make 12. An
// entry of 3 here is what makes a metre compound.
constexpr int32_t kBeatSubdivision[11] = {2, 2, 2, 0, 3, 0, 0, 3, 0, 0, 3};
// True exactly where both tables above are nonzero; the three must change together.
constexpr bool kSupportedNumerator[11] = {true,  true, true,  false, true, false,
                                          false, true, false, false, true};

int32_t TableEntry(const int32_t (&table)[11], int32_t numerator) {
  if (numerator < 2 || numerator > 12) {
    return 0;
  }
  return table[numerator - 2];
}

}  // namespace

int32_t CTimeSignature::HalfBarGroups() const { return (m_numerator == 4 || m_numerator == 12) ? 2 : 0; }

int32_t CTimeSignature::BeatGroups() const { return TableEntry(kBeatGroups, m_numerator); }

int32_t CTimeSignature::BeatSubdivision() const { return TableEntry(kBeatSubdivision, m_numerator); }

// Numerators 4 and 12 put the half bar first, which shifts the other levels down by one. 12
// divides by 2, 2, 3 and then 2s; 9 by 3, 3 and then 2s. A numerator without grouping, such as 5,
// gives 0 at levels 0 and 1, so check before dividing by the result.
int32_t CTimeSignature::GroupsAtLevel(int32_t level) const {
  if (HalfBarGroups() == 2) {
    switch (level) {
      case 0:
        return 2;
      case 1:
        return BeatGroups();
      case 2:
        return BeatSubdivision();
      default:
        return 2;
    }
  }
  switch (level) {
    case 0:
      return BeatGroups();
    case 1:
      return BeatSubdivision();
    default:
      return 2;
  }
}

int32_t CTimeSignature::BeatsPerBar() const { return IsCompound() ? m_numerator / 3 : m_numerator; }

bool CTimeSignature::IsSupportedNumerator() const {
  if (m_numerator < 2 || m_numerator > 12) {
    return false;
  }
  return kSupportedNumerator[m_numerator - 2];
}

bool CTimeSignature::IsSupportedDenominator() const {
  return m_denominator == 2 || m_denominator == 4 || m_denominator == 8;
}

CTimeSignature CompoundCounterpart(const CTimeSignature& metre) {
  // Doubling a denominator of 8 would give 16, which is unsupported.
  if (metre.IsCompound() || metre.GetDenominator() >= 8) return metre;
  const CTimeSignature compound(3 * metre.GetNumerator(), 2 * metre.GetDenominator());
  // 5/4 would become 15/8, which lies outside the tables, so 5/4 comes back unchanged.
  return compound.IsCompound() && compound.IsSupported() ? compound : metre;
}

std::pair<double, double> BarDurationAtTempo(const CTimeSignature& metre, double bpm) {
  const double beats = metre.BeatsPerBar();
  return {beats, beats * (60.0 / bpm)};
}

// The pair's order differs from BarDurationAtTempo, whose bar duration comes second. 6/8 at 60
// gives {2, 1} here, since bpm counts dotted beats.
std::pair<double, double> BeatDurationAtTempo(const CTimeSignature& metre, double bpm) {
  const double beat = 60.0 / bpm;
  return {metre.BeatsPerBar() * beat, beat};
}

int32_t AutoMinNoteValue(double bpm) {
  if (std::isnan(bpm)) {
    return 8;
  }
  // The bounds are exclusive: exactly 90 gives 16 and exactly 180 gives 8.
  if (bpm < 90.0) {
    return 32;
  }
  if (bpm < 180.0) {
    return 16;
  }
  return 8;
}
