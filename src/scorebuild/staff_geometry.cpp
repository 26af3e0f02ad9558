// Staff line geometry of a page being created.
#include "scorebuild/staff_geometry.h"

#include <algorithm>

#include "platform/drawing/rounding.h"
#include "score/score_globals.h"
#include "score/view/score_view.h"
#include "scorebuild/scorebuild_globals.h"

// Turns staff entries into line offsets, spacings and page y values, and shifts rests off the
// items they overlap. StaffLineOffset supplies the line offsets; StaffPositionY interpolates
// between them, steps outwards by half of StaffLineSpacing and adds the entry's top.
// PrepareStaffUnits writes the file's one piece of shared state, this unit, so it has to run for a
// staff before the unit is read for that staff. PlaceRestsAfterNotes stands apart: it works only
// on the placed symbols and notes.
int32_t g_StaffUnit = 0;

namespace {

int32_t Height(const StaffGeometryEntry& e) { return e.bottom - e.top; }

bool IsRestSymbol(const PlacedSymbol& s) { return s.type >= 64 && s.type <= 71; }

// A whole rest fills its voice's bar from its start, and a rest that fills the bar stands in the
// bar's middle: where it overlaps an item of another voice, that item may begin anywhere in the
// bar, so the two are never read as beginning together.
bool IsWholeRest(const PlacedSymbol& s) { return s.type == 71; }

// Consumed items (marker above 5) are no longer on the page for this pass.
constexpr int16_t kLastUnconsumedMarker = 5;

// Edges that merely touch do not count: 10 to 20 and 20 to 30 are apart, 10 to 21 and 20 to 30
// overlap.
bool Overlaps(int32_t leftA, int32_t rightA, int32_t leftB, int32_t rightB) {
  return leftA < rightB && leftB < rightA;
}

}  // namespace

int32_t FindStaffGeometry(const StaffGeometryEntry* entries, int32_t count, int32_t first, int32_t staff) {
  if (first < 0 || first >= count) return -1;
  const int16_t system = entries[first].system;
  // The scan only runs forward and ends at the first entry of another system, so a system's
  // entries must lie together and staves before `first` are not found.
  int32_t i = first;
  while (i < count && entries[i].system == system && entries[i].staffNumber != staff + 1) ++i;
  return i < count && entries[i].system == system ? i : -1;
}

float StaffLineOffset(const StaffGeometryEntry* entries, int32_t index, int32_t line, int32_t) {
  const StaffGeometryEntry& e = entries[index];
  if (e.lineCount < 1) return 0.0f;
  return static_cast<float>(Height(e)) / static_cast<float>(e.lineCount) * static_cast<float>(line) + 0.5f;
}

int32_t StaffLineOffsetRounded(const StaffGeometryEntry* entries, int32_t index, int32_t line, int32_t x) {
  return static_cast<int32_t>(RoundHalfAway(StaffLineOffset(entries, index, line, x)));
}

int32_t TopLineOffset(const StaffGeometryEntry* entries, int32_t index, int32_t x) {
  return StaffLineOffsetRounded(entries, index, 0, x);
}

double StaffLineSpacing(const StaffGeometryEntry* entries, int32_t count, int32_t index) {
  const StaffGeometryEntry& own = entries[index];
  if (own.kind != kStaffKindFewLines) {
    // A one-line ordinary or tablature staff has no gap to measure: it is given the spacing of
    // a staff of few lines below rather than a division by zero.
    if (own.lineCount > 1) return static_cast<double>(Height(own)) / (own.lineCount - 1);
  }
  // A five-line staff has four gaps, hence the quarter: a height of 40 gives 10. One below the
  // threshold is passed over here but can still serve in the last loop.
  for (int32_t i = 0; i < count; ++i) {
    if (entries[i].lineCount == 5 && Height(entries[i]) >= g_ScoreMetrics.StaffHeightThreshold[5]) {
      return Height(entries[i]) * 0.25;
    }
  }
  for (int32_t i = 0; i < count; ++i) {
    if (entries[i].spacing >= 1.0) return entries[i].spacing;
  }
  for (int32_t i = 0; i < count; ++i) {
    const StaffGeometryEntry& e = entries[i];
    // Two lines count as two spaces apart, which agrees with StaffPositionY, where neighbouring
    // lines of a few-lines staff are four half-space steps apart.
    if (e.lineCount == 2) return Height(e) * 0.5;
    if (e.lineCount > 2) return static_cast<double>(Height(e)) / (e.lineCount - 1);
  }
  return g_ScorePageFacts.baseUnit / 12.0;
}

int32_t StaffPositionY(const StaffGeometryEntry* entries, int32_t count, int32_t index, int32_t x,
                       int32_t position) {
  const StaffGeometryEntry& e = entries[index];
  const double half = StaffLineSpacing(entries, count, index) / 2;
  const int32_t lines = e.lineCount;
  const auto off = [&](int32_t line) {
    return static_cast<double>(StaffLineOffset(entries, index, line, x));
  };
  double offset = 0;
  int32_t p = position;
  if (e.kind != kStaffKindFewLines) {
    if (p < 4) {
      offset = off(0) - half * (4 - p);
    } else if (p > 2 * lines + 2) {
      offset = off(lines - 1) + half * (p - 2 * lines - 2);
    } else if ((p & 1) != 0) {
      offset = (off((p - 4) / 2) + off((p - 4) / 2 + 1)) * 0.5;
    } else {
      offset = off((p - 4) / 2);
    }
  } else {
    // The shift centres a small staff on the positions of a five-line one: two lines answer to
    // positions 6 and 10, a single line to position 8.
    if (lines == 2) p -= 2;
    if (lines == 1) p -= 4;
    if (p < 4) {
      offset = off(0) - half * (4 - p);
    } else if (p > 4 * lines) {
      offset = off(lines - 1) + half * (p - 4 * lines);
    } else {
      const int32_t k = (p - 4) / 4;
      switch ((p - 4) % 4) {
        case 0:
          offset = off(k);
          break;
        case 1:
          offset = 0.75 * off(k) + 0.25 * off(k + 1);
          break;
        case 2:
          offset = (off(k) + off(k + 1)) * 0.5;
          break;
        default:
          offset = 0.25 * off(k) + 0.75 * off(k + 1);
          break;
      }
    }
  }
  int32_t y = e.top + static_cast<int32_t>(RoundHalfAway(static_cast<float>(offset)));
  if (y < 0) y = 0;
  const int32_t imageHeight = g_ScorePageFacts.pageImageHeight;
  // The lower limit applies only while a page image is current, its height is known and pages are
  // not being read; otherwise y may grow freely.
  if (!g_ScorePageFacts.pagesBeingRead && g_ScorePageFacts.currentPageImage >= 0 && imageHeight != 0 &&
      y >= imageHeight) {
    y = imageHeight - 1;
  }
  return y;
}

void PrepareStaffUnits(const StaffGeometryEntry* entries, int32_t index) {
  const StaffGeometryEntry& e = entries[index];
  const int32_t h = Height(e);
  int32_t area = 0;
  switch (e.kind) {
    case kStaffKindOrdinary:
      area = 4 * h;
      break;
    case kStaffKindTab:
      area = e.lineCount == 6 ? 3 * h : 4 * h;
      break;
    case kStaffKindFewLines:
      area = g_ScorePageFacts.baseUnit;
      break;
    default:
      // An unknown kind keeps the unit of the staff prepared before.
      return;
  }
  const int32_t q = area / 50;
  // Halves q, rounding up: a height of 40 on an ordinary staff gives 160 / 50 = 3, made even as 4,
  // so the unit is 2.
  g_StaffUnit = std::max((q + (q & 1)) / 2, 1);
}

void BuildStaffLineTable(int32_t, int32_t, int32_t, int32_t) {}

void PlaceRestsAfterNotes(const StaffGeometryEntry*, int32_t, int32_t, PlacedSymbol* symbols,
                          int32_t symbolCount, const PlacedNote* notes, int32_t noteCount) {
  // Rests are moved in place, so a later rest is compared with the already shifted position of an
  // earlier one.
  for (int32_t r = 0; r < symbolCount; ++r) {
    PlacedSymbol& rest = symbols[r];
    if (!IsRestSymbol(rest)) continue;
    int32_t edge = 0;
    bool moved = false;
    for (int32_t n = 0; n < noteCount; ++n) {
      const PlacedNote& note = notes[n];
      if (note.staff != rest.staff || note.consumed > kLastUnconsumedMarker) continue;
      if (IsWholeRest(rest) && note.voice != static_cast<int16_t>(rest.voice)) continue;
      if (!Overlaps(note.left, note.right, rest.left, rest.right)) continue;
      edge = std::max<int32_t>(edge, note.left);
      moved = true;
    }
    for (int32_t o = 0; o < symbolCount; ++o) {
      const PlacedSymbol& other = symbols[o];
      if (o == r || !IsRestSymbol(other) || other.staff != rest.staff) continue;
      if (other.consumed > kLastUnconsumedMarker || (other.noRoom != 0 && rest.noRoom != 0)) continue;
      if ((IsWholeRest(rest) || IsWholeRest(other)) && other.voice != rest.voice) continue;
      // Only the rest further right gives way, and on equal left edges the one with the higher
      // index, so a pair starting at the same x does not push each other in turn.
      if (other.left > rest.left || (other.left == rest.left && o > r)) continue;
      if (!Overlaps(other.left, other.right, rest.left, rest.right)) continue;
      edge = std::max<int32_t>(edge, other.left);
      moved = true;
    }
    if (moved) {
      // The width is taken before the left edge changes. A rest from 30 to 42 over a note starting
      // at 34 becomes 35 to 47.
      const int32_t width = rest.right - rest.left;
      rest.left = static_cast<int16_t>(edge + 1);
      rest.right = static_cast<int16_t>(edge + 1 + width);
    }
    rest.restFlag = moved ? 1 : 0;
  }
}

void ResetStaffGeometryForTests() { g_StaffUnit = 0; }
