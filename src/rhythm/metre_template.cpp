// Building the metre template: the unit per whole note, the tree of metrical levels, and the
// note and rest spellings of every duration up to a bar.
#include "rhythm/metre_template.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "rhythm/rhythm_globals.h"

namespace {

TLNotationPart MakeValue(int code, uint8_t dots) {
  TLNotationPart value = {};
  value.valueCode = static_cast<uint8_t>(code);
  value.dots = dots;
  return value;
}

// Appends the value of fraction w/x of a whole note, when it has a value code.
template <typename List>
void AppendFraction(List& list, uint32_t fraction, uint8_t dots) {
  // The code is -1 for 0, for numbers above 128 and for those that are not a power of two; the
  // list then stays as it is and may end up empty.
  const int code = ValueCodeForFraction(fraction);
  if (code >= 0) {
    list.Append(MakeValue(code, dots));
  }
}

// Fills the entries 1 .. min(bar, w) that one plain or dotted value spells.
template <typename List, typename Spell>
void SpellSingleValues(std::map<uint32_t, List>& table, uint32_t w, uint32_t bar, const Spell& spell) {
  // A duration that no single value spells gets no entry at all, not an empty one:
  // SpellCombinedValues takes the missing key as the sign that it still has to fill it.
  for (uint32_t x = 1; x <= bar && x <= w; ++x) {
    TLNotationPart value;
    bool found = false;
    spell(x, value, found);
    if (found) {
      table[x].Append(value);
    }
  }
}

// Fills the entries 1 .. min(bar, w) still missing: the longest value that fits (the largest
// shorter duration spelled by a single value), then the rest the same way.
template <typename List, typename Spell>
void SpellCombinedValues(std::map<uint32_t, List>& table, uint32_t w, uint32_t bar, const Spell& spell) {
  // Runs upwards so that shorter durations are in the table before a longer one needs them. With w
  // = 16, x = 5 has no value of its own: the search finds 4 (a quarter), leaves y = 1, and that
  // spells as a sixteenth.
  for (uint32_t x = 1; x <= std::min(bar, w); ++x) {
    if (table.count(x) != 0) {
      continue;
    }
    List list;
    uint32_t y = x;
    while (y > 0) {
      TLNotationPart value;
      bool found = false;
      spell(y, value, found);
      if (found) {
        list.Append(value);
        break;
      }
      uint32_t e = y - 1;
      while (e > 1) {
        auto it = table.find(e);
        if (it != table.end() && it->second.count == 1) break;
        --e;
      }
      auto it = table.find(e);
      if (it == table.end() || it->second.count == 0) {
        break;  // a unit that no value spells (cannot happen with w a power of two)
      }
      list.Append(it->second.entries[0]);
      y -= e;
    }
    table[x] = list;
  }
}

// The values of x units, longer than a whole note: whole values, then the table's entry for the
// remainder.
template <typename List>
List WholesAndRemainder(std::map<uint32_t, List>& table, uint32_t x, uint32_t w) {
  List list;
  // The small addition keeps a quotient that rounds just below a whole number from losing a whole
  // note. With w = 16, x = 20 gives one whole and entry 4, a quarter.
  const auto wholes = static_cast<uint32_t>(std::floor(static_cast<double>(x) / w + 0.0001));
  for (uint32_t i = 0; i < wholes; ++i) list.Append(MakeValue(7, 0));
  if (x % w != 0) list.AppendAll(table[x % w]);
  return list;
}

// The values of more than one bar: the full-bar values once a bar (while the list has room),
// then the table's entry for the remainder.
template <typename List>
List ValuesPastOneBar(std::map<uint32_t, List>& table, const List& fullBar, uint32_t units, uint32_t bar) {
  List list;
  uint32_t r = units;
  // Callers pass units > bar; with fewer, the subtraction would wrap. The loop leaves 1 .. bar
  // units, so 32 units in bars of 16 append fullBar once and take the last bar from entry 16.
  do {
    list.AppendAll(fullBar);
    r -= bar;
  } while (r > bar && list.count < std::size(list.entries));
  if (r > bar) {
    list.dropped += 1;  // bars past the capacity
  } else if (r != 0) {
    list.AppendAll(table[r]);
  }
  return list;
}

uint32_t LargestPowerOfTwoBelow(uint32_t x) {
  if (x <= 1) {
    return 1;
  }
  uint32_t p = 1;
  while (p * 2 < x) {
    p *= 2;
  }
  return p;
}

UnitSpan JointSpan(const UnitSpan& first, const UnitSpan& last) {
  UnitSpan joint;
  joint.start = first.start;
  // Signed 64-bit arithmetic turns an end before the start into length 0 instead of a huge
  // unsigned number. A gap between the spans counts into the joint length.
  const int64_t length = last.End() - first.start;
  joint.length = length > 0 ? static_cast<uint32_t>(length) : 0;
  return joint;
}

// Finds the first run of adjacent pieces whose lengths halve (or, when allowed, double) from one
// to the next. Returns false when there is none.
bool FindLengthRun(const std::vector<UnitSpan>& pieces, bool allowDoubling, size_t& first, size_t& last) {
  // The first matching pair fixes the direction of the run: lengths 4, 2, 1 give first = 0 and
  // last = 2, while 4, 2, 4 stop at last = 1. Without a match, first and last stay untouched.
  for (size_t i = 0; i + 1 < pieces.size(); ++i) {
    int relation = 0;  // 1 halving, 2 doubling
    if (pieces[i].length == 2 * pieces[i + 1].length) {
      relation = 1;
    } else if (allowDoubling && pieces[i + 1].length == 2 * pieces[i].length) {
      relation = 2;
    }
    if (relation == 0) {
      continue;
    }
    size_t end = i + 1;
    while (end + 1 < pieces.size()) {
      const bool same = relation == 1 ? pieces[end].length == 2 * pieces[end + 1].length
                                      : pieces[end + 1].length == 2 * pieces[end].length;
      if (!same) break;
      ++end;
    }
    first = i;
    last = end;
    return true;
  }
  return false;
}

void ReplaceRun(std::vector<UnitSpan>& pieces, size_t first, size_t last) {
  const UnitSpan joint = JointSpan(pieces[first], pieces[last]);
  pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(first) + 1,
               pieces.begin() + static_cast<std::ptrdiff_t>(last) + 1);
  pieces[first] = joint;
}

}  // namespace

int ValueCodeForFraction(uint32_t fraction) {
  switch (fraction) {
    case 1:
      return 7;
    case 2:
      return 6;
    case 4:
      return 5;
    case 8:
      return 4;
    case 16:
      return 3;
    case 32:
      return 2;
    case 64:
      return 1;
    case 128:
      return 0;
    default:
      return -1;
  }
}

double ValueDuration(uint8_t valueCode, uint8_t dots) {
  const double plain = std::ldexp(1.0, static_cast<int>(valueCode) - 7);
  double total = plain;
  double addition = plain;
  for (uint8_t i = 0; i < dots && i < 3; ++i) {
    addition *= 0.5;
    total += addition;
  }
  return total;
}

// ---- Levels ---------------------------------------------------------------------------------

bool MetreLevel::Crosses(const UnitSpan& span) const {
  for (const UnitSpan& cell : cells) {
    if (cell.start <= span.start && span.start < cell.End() && span.End() > cell.End()) {
      return true;
    }
  }
  return false;
}

void MetreLevel::SplitSpans(std::vector<UnitSpan>& pending, std::vector<UnitSpan>& final) const {
  std::vector<UnitSpan> next;
  // This relies on ascending cells: s shrinks to its tail at a cut and goes on to the later cells.
  // With cells of 4, <2,8> leaves <2,2> and <8,2> for the next level and puts <4,4> into final.
  for (UnitSpan s : pending) {
    bool done = false;
    for (const UnitSpan& cell : cells) {
      if (s == cell) {
        final.push_back(s);
        done = true;
        break;
      }
      if (cell.start <= s.start && s.start < cell.End() && s.End() > cell.End()) {
        UnitSpan head{s.start, static_cast<uint32_t>(cell.End() - s.start)};
        if (head == cell) {
          final.push_back(head);
        } else {
          next.push_back(head);
        }
        s = UnitSpan{static_cast<int32_t>(cell.End()), static_cast<uint32_t>(s.End() - cell.End())};
      }
    }
    if (!done) {
      next.push_back(s);
    }
  }
  pending.swap(next);
}

bool MetreLevelSet::SplitAtGrid(const UnitSpan& span, std::vector<UnitSpan>& pieces) const {
  pieces.clear();
  std::vector<UnitSpan> pending{span};
  // Goes from the bar down to finer levels, so a piece is taken at the coarsest level where it
  // fills a cell and is cut no further.
  for (int i = 0; i < count && !pending.empty(); ++i) {
    std::vector<UnitSpan> final;
    levels[i].SplitSpans(pending, final);
    pieces.insert(pieces.end(), final.begin(), final.end());
  }
  if (pieces.size() > 1) {
    // Pieces arrive by level, not by time: in a 16-unit bar halved at each level, <2,8> yields
    // <4,4> before <2,2> and <8,2>.
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const UnitSpan& a, const UnitSpan& b) { return a.End() < b.End(); });
    return true;
  }
  return false;
}

const MetreLevel* MetreLevelSet::LevelForLength(uint32_t length) const {
  // The ranges of neighbouring levels touch without overlapping. With cells of 16, 8, 4, 2 and 1,
  // lengths 4 to 7 belong to the level of 8; a full bar or more has no level.
  for (int i = 0; i < count; ++i) {
    if (levels[i].Governs(length)) {
      return &levels[i];
    }
  }
  return nullptr;
}

bool MetreLevelSet::CanMergeRun(const UnitSpan& candidate) const {
  // The run must stay inside one cell of its governing level: with cells of 16, 8, 4, 2 and 1,
  // <2,6> fits the first cell of 8, whereas <6,6> runs over its end. A run that fills the bar is
  // refused.
  const MetreLevel* level = LevelForLength(candidate.length);
  return level != nullptr && !level->Crosses(candidate);
}

void MetreLevelSet::MergeDottedRun(std::vector<UnitSpan>& pieces, bool rests) const {
  if (pieces.size() < 2) {
    return;
  }
  size_t b0 = 0;
  size_t c0 = 0;
  if (!FindLengthRun(pieces, !rests, b0, c0)) {
    return;
  }
  // Tries the longest stretch from a start first: 4, 2, 1 as a whole, then 4, 2, then 2, 1. One
  // merge ends the call, because b0 and c0 no longer fit the shortened list.
  for (size_t b = b0; b < c0; ++b) {
    for (size_t e = c0; e > b; --e) {
      if (CanMergeRun(JointSpan(pieces[b], pieces[e]))) {
        ReplaceRun(pieces, b, e);
        return;
      }
    }
  }
}

void MetreLevelSet::MergeEqualNeighbours(std::vector<UnitSpan>& pieces) const {
  for (size_t i = 0; i + 1 < pieces.size(); ++i) {
    if (pieces[i].length != pieces[i + 1].length) {
      continue;
    }
    const UnitSpan joint = JointSpan(pieces[i], pieces[i + 1]);
    bool allowed = false;
    // Below the beat length the joint span must stay within one beat; from there on a level
    // decides. In a 16-unit bar with beats of 4 and half bars of 8, <3,2> is refused for crossing
    // 4, but two pieces of 2 may join as <2,4>.
    if (joint.length < beat.cellLength) {
      allowed = !beat.Crosses(joint);
    } else {
      const MetreLevel* level = LevelForLength(joint.length + 1);
      allowed = level != nullptr && !level->Crosses(joint);
    }
    if (allowed) {
      ReplaceRun(pieces, i, i + 1);
      return;
    }
  }
}

// ---- The template ---------------------------------------------------------------------------

CMetreTemplate::CMetreTemplate() = default;

bool CMetreTemplate::SetTimeSignature(const CTimeSignature& metre) {
  if (!metre.IsSupported()) {
    RhythmReportDiagnostic("RH_unsupportedmetre", {metre.GetNumerator(), metre.GetDenominator()});
    return false;
  }
  m_depth = 4;
  Rebuild(metre);
  return true;
}

bool CMetreTemplate::RaiseDepth(const CTimeSignature& metre, int32_t depth) {
  if (!metre.IsSupported()) {
    RhythmReportDiagnostic("RH_unsupportedmetre", {metre.GetNumerator(), metre.GetDenominator()});
    return false;
  }
  depth = std::min(depth, kMetreMaxLevels - 1);
  const uint32_t wasPending = m_rebuildPending;
  const int32_t oldDepth = m_depth;
  m_depth = std::max(m_depth, depth);
  const bool otherMetre = metre.GetNumerator() != m_builtFor.GetNumerator() ||
                          metre.GetDenominator() != m_builtFor.GetDenominator();
  // Compared with the depth before the raise, as m_depth already holds the result. A smaller
  // request does not lower it.
  if (depth > oldDepth || wasPending != 0 || otherMetre) {
    Rebuild(metre);
  }
  m_rebuildPending = 0;
  return true;
}

void CMetreTemplate::Rebuild(const CTimeSignature& metre) {
  m_builtFor = metre;
  m_levels.count = 0;
  // The tables must be empty before refilling: SpellCombinedValues skips existing keys, and
  // NoteEntry and RestEntry may have inserted empty lists. The units come first below because the
  // levels and tables are derived from them.
  m_notes.clear();
  m_rests.clear();
  ComputeUnits(metre);
  BuildLevels(metre);
  BuildNoteTable();
  if (metre.IsCompound()) {
    BuildCompoundRestTable();
  } else {
    BuildSimpleRestTable();
  }
}

void CMetreTemplate::ComputeUnits(const CTimeSignature& metre) {
  const int32_t n = metre.GetNumerator();
  const int32_t d = metre.GetDenominator();
  const int structural = metre.HalfBarGroups() == 2 ? 3 : 2;
  double product = 1.0;
  for (int level = 0; level < structural; ++level) {
    product *= metre.GroupsAtLevel(level);
  }
  // d * P / n is exact for every supported metre (d / n first could fall just short of a
  // whole number and truncate one unit away).
  double r = static_cast<double>(d) * product / static_cast<double>(n);
  // The depth beyond the metre's own groupings just doubles the units. For 4/4 with a product of
  // 8, r starts at 4 * 8 / 4 = 8, and depth 4 doubles it once to 16.
  for (int i = structural; i < m_depth; ++i) {
    r *= 2.0;
  }
  r = std::min(r, 32.0);
  m_unitsPerWhole = static_cast<uint32_t>(r);
  m_unitsPerBar = (m_unitsPerWhole / static_cast<uint32_t>(d)) * static_cast<uint32_t>(n);
}

void CMetreTemplate::BuildLevels(const CTimeSignature& metre) {
  uint32_t cellCount = 1;
  const int levelCount = std::min(m_depth + 1, kMetreMaxLevels);
  for (int i = 0; i < levelCount; ++i) {
    if (i > 0) {
      cellCount *= static_cast<uint32_t>(metre.GroupsAtLevel(i - 1));
    }
    MetreLevel& level = m_levels.levels[i];
    level.cells.clear();
    // At levels finer than one unit the integer division gives 0; such a level has low = high = 0
    // and governs no length.
    level.cellLength = cellCount == 0 ? 0 : m_unitsPerBar / cellCount;
    for (uint32_t k = 0; k < cellCount; ++k) {
      level.cells.push_back(UnitSpan{static_cast<int32_t>(k * level.cellLength), level.cellLength});
    }
  }
  m_levels.count = levelCount;
  for (int i = levelCount - 1; i >= 0; --i) {
    MetreLevel& level = m_levels.levels[i];
    level.low = i + 1 < levelCount ? m_levels.levels[i + 1].cellLength : 0;
    level.high = level.cellLength;
  }
  const int32_t n = metre.GetNumerator();
  // q is the beat in quarters. A numerator divisible by 3, other than 3 itself, puts three
  // denominator notes into a beat: 6/8 gives 1.5 quarters, 12 of 32 units, while 3/4 gives 1
  // quarter, 8 units.
  const double q = (n % 3 == 0 && n != 3) ? 12.0 / metre.GetDenominator() : 4.0 / metre.GetDenominator();
  const uint32_t beat = static_cast<uint32_t>(m_unitsPerWhole * 0.25 * q);
  m_levels.beat.cells.clear();
  m_levels.beat.cellLength = beat;
  if (beat > 0) {
    for (uint32_t k = 0; k < m_unitsPerBar / beat; ++k) {
      m_levels.beat.cells.push_back(UnitSpan{static_cast<int32_t>(k * beat), beat});
    }
  }
}

int CMetreTemplate::DottedKind(uint32_t x) const {
  static constexpr uint32_t kMultiples[3] = {3, 7, 15};
  for (int k = 0; k < 3; ++k) {
    // Doubling keeps the number of dots: 3, 6 and 12 have one, 7 and 14 two, 15 and 30 three, as
    // far as they fit the bar. A length such as 5 gives 0.
    for (uint32_t m = kMultiples[k]; m <= m_unitsPerBar; m *= 2) {
      if (m == x) {
        return k + 1;
      }
    }
  }
  return 0;
}

void CMetreTemplate::SpellPlainOrDotted(uint32_t x, TLNotationPart& value, bool& found) const {
  found = false;
  const uint32_t w = m_unitsPerWhole;
  if (x == 0) {
    return;
  }
  if (w % x == 0) {
    const int code = ValueCodeForFraction(w / x);
    if (code >= 0) {
      value = MakeValue(code, 0);
      found = true;
    }
    return;
  }
  const int kind = DottedKind(x);
  if (kind == 0) {
    return;
  }
  static constexpr uint32_t kDivisor[4] = {0, 3, 7, 15};
  // Recovers the length before the dots: with w = 16, 6 gives (6 + 2) / 2 = 4, a dotted quarter,
  // and 14 gives (14 + 2) / 2 = 8, a half with two dots.
  const uint32_t undotted = (x + x / kDivisor[kind]) / 2;
  if (undotted == 0 || w % undotted != 0) {
    return;
  }
  const int code = ValueCodeForFraction(w / undotted);
  if (code >= 0) {
    value = MakeValue(code, static_cast<uint8_t>(kind));
    found = true;
  }
}

void CMetreTemplate::BuildNoteTable() {
  const uint32_t w = m_unitsPerWhole;
  const uint32_t bar = m_unitsPerBar;
  const auto spell = [this](uint32_t x, TLNotationPart& value, bool& found) {
    SpellPlainOrDotted(x, value, found);
  };
  m_notes[0] = NoteValueList{};
  SpellSingleValues(m_notes, w, bar, spell);
  SpellCombinedValues(m_notes, w, bar, spell);
  for (uint32_t x = w + 1; x <= bar; ++x) {
    m_notes[x] = WholesAndRemainder(m_notes, x, w);
  }
}

void CMetreTemplate::BuildCompoundRestTable() {
  const uint32_t w = m_unitsPerWhole;
  const uint32_t bar = m_unitsPerBar;
  const auto spell = [this](uint32_t x, TLNotationPart& value, bool& found) {
    SpellPlainOrDotted(x, value, found);
  };
  RestValueList barRest;
  AppendFraction(barRest, w / bar, 0);
  // Entry 0 is not a zero duration here: RestValuesFor appends it for the full bars of a long
  // rest.
  m_rests[0] = barRest;
  SpellSingleValues(m_rests, w, bar, spell);
  SpellCombinedValues(m_rests, w, bar, spell);
  for (uint32_t x = w + 1; x <= bar; ++x) {
    if (x == bar) {
      RestValueList list;
      list.Append(MakeValue(7, 0));
      m_rests[x] = list;
    } else {
      m_rests[x] = WholesAndRemainder(m_rests, x, w);
    }
  }
}

void CMetreTemplate::BuildSimpleRestTable() {
  const uint32_t w = m_unitsPerWhole;
  const uint32_t bar = m_unitsPerBar;
  RestValueList barRest;
  AppendFraction(barRest, w / bar, 0);
  m_rests[0] = barRest;
  for (uint32_t x = 1; x <= bar && x <= w; ++x) {
    RestValueList list;
    if (x == bar) {
      list.Append(MakeValue(7, 0));
    } else {
      uint32_t y = x;
      // Rests in simple metres get no dots: the largest power of two is split off until the
      // remainder divides w. With w = 16, 7 becomes a quarter, an eighth and a sixteenth. Since p
      // is smaller than y, y stays above 0.
      while (w % y != 0) {
        const uint32_t p = LargestPowerOfTwoBelow(y);
        AppendFraction(list, w / p, 0);
        y -= p;
      }
      AppendFraction(list, w / y, 0);
    }
    m_rests[x] = list;
  }
  for (uint32_t x = w + 1; x <= bar; ++x) {
    m_rests[x] = WholesAndRemainder(m_rests, x, w);
  }
}

// Both accessors return references into the maps. They survive later insertions, but not a Rebuild
// or FreeMetreTemplate.
NoteValueList& CMetreTemplate::NoteEntry(uint32_t units) { return m_notes[units]; }
RestValueList& CMetreTemplate::RestEntry(uint32_t units) { return m_rests[units]; }

NoteValueList CMetreTemplate::NoteValuesFor(uint32_t units) {
  // Before the first build a bar has 0 units, and subtracting it would not shorten the duration,
  // so the plain lookup answers instead.
  if (units <= m_unitsPerBar || m_unitsPerBar == 0) {
    return NoteEntry(units);
  }
  return ValuesPastOneBar(m_notes, FullBarNoteEntry(), units, m_unitsPerBar);
}

RestValueList CMetreTemplate::RestValuesFor(uint32_t units) {
  if (units <= m_unitsPerBar || m_unitsPerBar == 0) {
    return RestEntry(units);
  }
  return ValuesPastOneBar(m_rests, RestEntry(0), units, m_unitsPerBar);
}

// p has to be the earlier span, as the joint span runs from its start to the end of q.
bool CMetreTemplate::SameBeat(const UnitSpan& p, const UnitSpan& q) const {
  return !m_levels.beat.Crosses(JointSpan(p, q));
}

CMetreTemplate* GetMetreTemplate() {
  if (g_RhythmMetreTemplate == nullptr) {
    g_RhythmMetreTemplate = new CMetreTemplate();
  }
  return g_RhythmMetreTemplate;
}

void FreeMetreTemplate() {
  delete g_RhythmMetreTemplate;
  g_RhythmMetreTemplate = nullptr;
}
