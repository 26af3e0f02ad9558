// The metre template: the rhythmic vocabulary of one time signature at one subdivision depth.
// It fixes the unit (unitsPerWhole units make a whole note), cuts the bar into a tree of
// metrical levels and a beat level, and holds for every duration from 0 units to one bar the
// note values and the rest values that spell it. One shared instance (`GetMetreTemplate`),
// stored in the rhythm globals (rhythm_globals.h) and freed with the score builder.
//
// Only the metres of `CTimeSignature::IsSupported` can be spelled. `SetTimeSignature` and
// `RaiseDepth` refuse any other metre (result false, a "RH_unsupportedmetre" diagnostic) and
// keep the template as it was, so no unsupported grouping ever reaches a division.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "rhythm/time_signature.h"
#include "rhythm/unit_span.h"
#include "song/track_types.h"

class INote;
class IRest;

// Capacities of the spelled value lists.
inline constexpr uint32_t kNoteValueCapacity = 64;
inline constexpr uint32_t kRestValueCapacity = 16;
inline constexpr int kMetreMaxLevels = 16;

// A list of written values (only the value code and dots are set by the template). Appends
// beyond the capacity are dropped and counted in `dropped`.
template <uint32_t Capacity>
struct MetreValueList {
  TLNotationPart entries[Capacity] = {};
  uint32_t count = 0;
  uint32_t dropped = 0;

  bool Append(const TLNotationPart& value) {
    if (count >= Capacity) {
      ++dropped;
      return false;
    }
    entries[count++] = value;
    return true;
  }
  void AppendAll(const MetreValueList& other) {
    for (uint32_t i = 0; i < other.count; ++i) Append(other.entries[i]);
    dropped += other.dropped;
  }
};
using NoteValueList = MetreValueList<kNoteValueCapacity>;
using RestValueList = MetreValueList<kRestValueCapacity>;

// The value code of a fraction of a whole note (1 = whole: 7 ... 128: 0), or -1 for a fraction
// that has none.
int ValueCodeForFraction(uint32_t fraction);
// The duration of a value in whole notes: 2^(code-7), times 1.5, 1.75, 1.875 for 1-3 dots.
double ValueDuration(uint8_t valueCode, uint8_t dots);

struct MetreLevel {
  std::vector<UnitSpan> cells;
  uint32_t cellLength = 0;
  uint32_t low = 0;  // governs lengths low <= x < high
  uint32_t high = 0;

  bool Governs(uint32_t length) const { return low <= length && length < high; }
  // True when `span` starts inside one of the cells and ends after that cell's end.
  bool Crosses(const UnitSpan& span) const;
  // One level of the grid split: see MetreLevelSet::SplitAtGrid.
  void SplitSpans(std::vector<UnitSpan>& pending, std::vector<UnitSpan>& final) const;
};

struct MetreLevelSet {
  MetreLevel levels[kMetreMaxLevels];
  int count = 0;
  MetreLevel beat;

  // Cuts a span at the metrical grid; the pieces sorted by end. True with more than one piece.
  bool SplitAtGrid(const UnitSpan& span, std::vector<UnitSpan>& pieces) const;
  // Merges one halving (or, for notes, doubling) run of pieces into a dotted value.
  void MergeDottedRun(std::vector<UnitSpan>& pieces, bool rests) const;
  // Merges the first pair of equal neighbours whose joint span the grid allows (notes only).
  void MergeEqualNeighbours(std::vector<UnitSpan>& pieces) const;
  bool CanMergeRun(const UnitSpan& candidate) const;
  // The first level that governs `length`; null when none does.
  const MetreLevel* LevelForLength(uint32_t length) const;
};

class CMetreTemplate {
 public:
  CMetreTemplate();

  // Depth 4 and a rebuild for the metre. False (nothing changed) for an unsupported metre.
  bool SetTimeSignature(const CTimeSignature& metre);
  // Raises the depth to at least `depth` (at most 15) and rebuilds when it rose, a rebuild is
  // pending or the template was built for another metre (its tables would not fit the bars).
  // False (nothing changed) for an unsupported metre.
  bool RaiseDepth(const CTimeSignature& metre, int32_t depth);

  uint32_t UnitsPerWhole() const { return m_unitsPerWhole; }
  uint32_t UnitsPerBar() const { return m_unitsPerBar; }
  int32_t Depth() const { return m_depth; }
  bool IsBuilt() const { return m_unitsPerBar != 0; }
  const MetreLevelSet& Levels() const { return m_levels; }

  // The table's list for a duration; a missing duration gets an empty list inserted.
  NoteValueList& NoteEntry(uint32_t units);
  RestValueList& RestEntry(uint32_t units);
  NoteValueList& FullBarNoteEntry() { return NoteEntry(m_unitsPerBar); }
  RestValueList& FullBarRestEntry() { return RestEntry(m_unitsPerBar); }

  // The values of a duration, several bars long allowed (bounded by the list capacity).
  NoteValueList NoteValuesFor(uint32_t units);
  RestValueList RestValuesFor(uint32_t units);

  // `SplitNote`, `SplitRest` and `JoinBeamAcrossNotes` work on notation elements
  // (element_splitting.cpp).
  int SplitNote(INote& note);
  int SplitRest(IRest& rest);
  bool SameBeat(const UnitSpan& p, const UnitSpan& q) const;
  int JoinBeamAcrossNotes(INote& earlier, INote& later);

 private:
  void Rebuild(const CTimeSignature& metre);
  void ComputeUnits(const CTimeSignature& metre);
  void BuildLevels(const CTimeSignature& metre);
  void BuildNoteTable();
  void BuildSimpleRestTable();
  void BuildCompoundRestTable();
  int DottedKind(uint32_t units) const;
  void SpellPlainOrDotted(uint32_t units, TLNotationPart& value, bool& found) const;

  std::map<uint32_t, NoteValueList> m_notes;
  std::map<uint32_t, RestValueList> m_rests;
  MetreLevelSet m_levels;
  uint32_t m_unitsPerWhole = 0;
  uint32_t m_unitsPerBar = 0;
  int32_t m_depth = 4;
  uint32_t m_rebuildPending = 1;
  CTimeSignature m_builtFor{0, 0};  // the metre of the last rebuild
};

// The shared template, created on first use (depth 4, rebuild pending, nothing built).
CMetreTemplate* GetMetreTemplate();
void FreeMetreTemplate();
