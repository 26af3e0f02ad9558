// Time signature values: a metre as a numerator and a denominator, with the grouping of the bar
// into beats and of beats into subdivisions, and bar and beat durations at a tempo.
#pragma once

#include <cstdint>
#include <utility>

class CTimeSignature {
 public:
  // 0 in either field means unset.
  CTimeSignature(int32_t numerator, int32_t denominator)
      : m_numerator(numerator), m_denominator(denominator) {}

  int32_t GetNumerator() const { return m_numerator; }
  int32_t GetDenominator() const { return m_denominator; }
  void SetNumerator(int32_t numerator) { m_numerator = numerator; }
  void SetDenominator(int32_t denominator) { m_denominator = denominator; }

  // 2 for numerators 4 and 12 (the bar falls into two halves), else 0.
  int32_t HalfBarGroups() const;
  // Beat groups of the bar by numerator (2..12); 0 for a numerator without grouping.
  int32_t BeatGroups() const;
  // Subdivision of one beat group: 3 for the compound numerators 6, 9, 12; 0 when unknown.
  int32_t BeatSubdivision() const;
  // Groups one unit of level-1 is divided into at `level` (level 0 divides the whole bar).
  int32_t GroupsAtLevel(int32_t level) const;
  bool IsCompound() const { return BeatSubdivision() == 3; }
  // Counted beats: numerator / 3 for compound metres, else the numerator.
  int32_t BeatsPerBar() const;
  bool IsSupportedNumerator() const;
  bool IsSupportedDenominator() const;
  bool IsSupported() const { return IsSupportedNumerator() && IsSupportedDenominator(); }

 private:
  int32_t m_numerator;
  int32_t m_denominator;
};

// The compound metre of as many counted beats as `metre`, each beat three of half its note value
// (2/4 becomes 6/8, 3/4 9/8, 4/4 12/8, 2/2 6/4); `metre` itself when it is compound, counts
// eighths (3/8) or has no supported counterpart.
CTimeSignature CompoundCounterpart(const CTimeSignature& metre);
// (beats per bar, bar duration in seconds) at `bpm` counted beats per minute.
std::pair<double, double> BarDurationAtTempo(const CTimeSignature& metre, double bpm);
// (bar duration, beat duration) in seconds at `bpm`.
std::pair<double, double> BeatDurationAtTempo(const CTimeSignature& metre, double bpm);
// The automatic smallest note value (a denominator) for a tempo: 32, 16 or 8.
int32_t AutoMinNoteValue(double bpm);
