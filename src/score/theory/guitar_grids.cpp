// CGuitarGrid and CGuitarTabStaffChord: reading and writing frets per string, and
// re-fingering a chord after a transposition.
#include "score/theory/guitar_grids.h"

#include <memory>

#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/walk/niff_writer_error.h"

namespace {

// Semitones above the open lowest string, which is string 0. One fret is one semitone, so a fret
// plus this value is a pitch that can be compared across strings. Four-string chords use the first
// four entries.
constexpr int kOpenPitch[kGridMaxStrings] = {0, 5, 10, 15, 19, 24};
// Takes the place of a fret offset in a frame, so real offsets can only run from 0 to 6.
constexpr int kFrameNotPlayed = 7;

}  // namespace

int OpenStringPitch(int string) {
  NiffAssert(string >= 0 && string < kGridMaxStrings);
  return kOpenPitch[string];
}

// ---- CGuitarGrid --------------------------------------------------------------------------------

CGuitarGrid::CGuitarGrid(int count)
    : stringCount(count),
      frets(static_cast<size_t>(count), 0),
      played(static_cast<size_t>(count), 0),
      dropped(static_cast<size_t>(count), 0) {
  // The limit matches the open-pitch table and the fixed-size frames and chord buffers below.
  NiffAssert(count >= 1 && count <= kGridMaxStrings);
}

CGuitarGrid::CGuitarGrid(const CGuitarGrid& other) = default;

// Copies the contents but not the string count, so both grids must already have the same number of
// strings. `RefingerGrid` relies on this to put a plain grid's result into a TAB chord.
CGuitarGrid& CGuitarGrid::operator=(const CGuitarGrid& other) {
  NiffAssert(other.stringCount == stringCount);
  frets = other.frets;
  played = other.played;
  dropped = other.dropped;
  droppedCount = other.droppedCount;
  valid = other.valid;
  return *this;
}

// The caller owns the copy. The override keeps the derived type, so that the matching read and
// write methods are used later.
CGuitarGrid* CGuitarGrid::Clone() const { return new CGuitarGrid(*this); }

// Byte 0 of the frame is the base fret and bytes 1 to 6 belong to strings 0 to 5. Fretted values
// are relative to the base: base 4 with value 3 is fret 7. A value of 0 is an open string whatever
// the base is.
void CGuitarGrid::ReadFromObject(const uint8_t* object) {
  NiffAssert(stringCount == kGridMaxStrings);
  uint8_t frame[7];
  NiffAssert(ChordText_GetFrets(object, frame));
  for (int i = 0; i < stringCount; ++i) {
    const int value = frame[i + 1];
    played[static_cast<size_t>(i)] = value != kFrameNotPlayed;
    frets[static_cast<size_t>(i)] = value == kFrameNotPlayed || value == 0 ? 0 : frame[0] + value;
  }
}

// Inverse of the read: fret 7 with base 4 is stored as 3. The base must lie below every fretted
// string, because a difference of 0 would read back as an open string; `BaseFret` provides such a
// base.
void CGuitarGrid::WriteToObject(uint8_t* object, int baseFret, int /*staffNumber*/) {
  NiffAssert(stringCount == kGridMaxStrings && baseFret >= 0 && baseFret <= 15);
  uint8_t frame[7];
  frame[0] = static_cast<uint8_t>(baseFret);
  for (int i = 0; i < stringCount; ++i) {
    int value = kFrameNotPlayed;
    if (played[static_cast<size_t>(i)]) {
      value = frets[static_cast<size_t>(i)] == 0 ? 0 : frets[static_cast<size_t>(i)] - baseFret;
      // A played string is never written as "not played", nor below the base fret.
      NiffAssert(value >= 0 && value < kFrameNotPlayed);
    }
    frame[i + 1] = static_cast<uint8_t>(value);
  }
  NiffAssert(ChordText_SetFrets(object, ChordText_ShowsDiagram(object), frame));
}

// ---- CGuitarTabStaffChord -------------------------------------------------------------------------

CGuitarTabStaffChord::CGuitarTabStaffChord(int count) : CGuitarGrid(count) {
  // The line count of the TAB staff is the string count.
  NiffAssert(count == 4 || count == 6);
}

CGuitarGrid* CGuitarTabStaffChord::Clone() const { return new CGuitarTabStaffChord(*this); }

// The upper five bits of byte 0 hold the number of heads, and the heads start at byte 5. Each
// packs the string into its top three bits and the fret into the lower five: 0x47 is string 2,
// fret 7.
void CGuitarTabStaffChord::ReadFromObject(const uint8_t* object) {
  NiffAssert(ScoreObjectKindOf(object[0]) == ScoreObjectKind::kChord);
  for (int i = 0; i < stringCount; ++i) played[static_cast<size_t>(i)] = 0;
  const int heads = object[0] >> 3;
  for (int k = 0; k < heads; ++k) {
    const int string = object[5 + k] >> 5;
    NiffAssert(string < stringCount);
    played[static_cast<size_t>(string)] = 1;
    frets[static_cast<size_t>(string)] = object[5 + k] & 31;
  }
  // The same mark that `WriteToObject` leaves on a chord with no string left. `TransposeWith` then
  // skips the chord.
  if ((object[4] & 3) == 1) valid = false;
}

void CGuitarTabStaffChord::WriteToObject(uint8_t* object, int /*baseFret*/, int staffNumber) {
  if (PlayedCount(*this) == 0) {
    // The old heads stay in the object and only the low two bits of byte 4 change, so the stream
    // keeps its length.
    object[4] = static_cast<uint8_t>((object[4] & ~3) | 1);
    return;
  }
  NiffAssert(staffNumber >= 1 && staffNumber < kScoreStreamCount);
  const StaffStream& stream = g_ScoreDocument.staves[staffNumber];
  NiffAssert(stream.bytes != nullptr && object >= stream.bytes && object < stream.bytes + stream.length);
  // The replacement may move the stream, so the place is passed as an offset and the new chord is
  // built in a local buffer. `object` must not be used after the replacement.
  const auto offset = static_cast<int32_t>(object - stream.bytes);
  const int oldLength = 5 + (object[0] >> 3);
  uint8_t chord[5 + kGridMaxStrings];
  int heads = 0;
  for (int i = 0; i < stringCount; ++i) {
    if (!played[static_cast<size_t>(i)]) continue;
    const int fret = frets[static_cast<size_t>(i)];
    NiffAssert(fret >= 0 && fret < 32);  // a larger fret would spill into the string bits
    chord[5 + heads++] = static_cast<uint8_t>(i << 5 | fret);
  }
  // One head per string: the count stays far below the 31 that the kind byte can hold.
  chord[0] = static_cast<uint8_t>(heads << 3 | static_cast<int>(ScoreObjectKind::kChord));
  // Bytes 1 to 4 are carried over unchanged; only the head count and the heads are new. Going from
  // six heads to four shortens the object from 11 to 9 bytes.
  for (int i = 1; i < 5; ++i) chord[i] = object[i];
  NiffAssert(ReplaceStaffStreamBytes(staffNumber, offset, oldLength, chord, 5 + heads));
}

// ---- Derived values -------------------------------------------------------------------------------

int StringPitch(const CGuitarGrid& g, int string) {
  return g.frets[static_cast<size_t>(string)] + OpenStringPitch(string);
}

// Negative frets count as fretted too; they occur between a downward shift and the choice of a new
// string offset.
bool IsFretted(const CGuitarGrid& g, int string) {
  return g.played[static_cast<size_t>(string)] && g.frets[static_cast<size_t>(string)] != 0;
}

int PlayedCount(const CGuitarGrid& g) {
  int n = 0;
  for (int i = 0; i < g.stringCount; ++i) n += g.played[static_cast<size_t>(i)] ? 1 : 0;
  return n;
}

int FirstPlayed(const CGuitarGrid& g) {
  for (int i = 0; i < g.stringCount; ++i) {
    if (g.played[static_cast<size_t>(i)]) return i;
  }
  return -1;
}

int LastPlayed(const CGuitarGrid& g) {
  for (int i = g.stringCount - 1; i >= 0; --i) {
    if (g.played[static_cast<size_t>(i)]) return i;
  }
  return -1;
}

// Counts only silent strings between the outermost played ones: with strings 0, 2 and 5 played the
// result is 3. Strings outside that range cost nothing.
int GapCount(const CGuitarGrid& g) {
  const int first = FirstPlayed(g);
  if (first < 0) return 0;
  int gaps = 0;
  for (int i = first + 1; i < LastPlayed(g); ++i) gaps += g.played[static_cast<size_t>(i)] ? 0 : 1;
  return gaps;
}

bool HasNegativeFret(const CGuitarGrid& g) {
  for (int i = 0; i < g.stringCount; ++i) {
    if (g.played[static_cast<size_t>(i)] && g.frets[static_cast<size_t>(i)] < 0) return true;
  }
  return false;
}

// Favours low positions, frets close together and few fingers. Frets 1 and 3 have mean 2 and
// squared deviations of 2, giving 10 + 4 + 40 = 54. Open strings add nothing, so an all-open grid
// costs 0.
double SpreadCost(const CGuitarGrid& g) {
  int count = 0;
  double sum = 0;
  for (int i = 0; i < g.stringCount; ++i) {
    if (!IsFretted(g, i)) continue;
    ++count;
    sum += g.frets[static_cast<size_t>(i)];
  }
  if (count == 0) return 0;
  const double mean = sum / count;
  double squares = 0;
  for (int i = 0; i < g.stringCount; ++i) {
    if (!IsFretted(g, i)) continue;
    const double d = g.frets[static_cast<size_t>(i)] - mean;
    squares += d * d;
  }
  return 5 * mean + 2 * squares + 20.0 * count;
}

// Lower is better. Five played strings without gaps or drops add 60 * 1 / 6 = 10 to the spread
// cost; with one of them dropped from the edge it is 60 * 2 / 5 + 20 = 44. A gap weighs 100. The
// added ones keep the division defined for an empty grid.
double GridCost(const CGuitarGrid& g) {
  return 100.0 * GapCount(g) + 60.0 * (g.droppedCount + 1) / (PlayedCount(g) + 1) + 20.0 * g.droppedCount +
         SpreadCost(g);
}

// ---- Operations ------------------------------------------------------------------------------------

void ShiftPlayed(CGuitarGrid& g, int semitones) {
  for (int i = 0; i < g.stringCount; ++i) {
    if (g.played[static_cast<size_t>(i)]) g.frets[static_cast<size_t>(i)] += semitones;
  }
}

// Open strings stay open. A string that lands on fret 0 counts as open from then on, so shifting
// back does not restore it.
void ShiftFretted(CGuitarGrid& g, int semitones) {
  for (int i = 0; i < g.stringCount; ++i) {
    if (IsFretted(g, i)) g.frets[static_cast<size_t>(i)] += semitones;
  }
}

void DropUnplayable(CGuitarGrid& g) {
  for (int i = 0; i < g.stringCount; ++i) {
    if (!g.played[static_cast<size_t>(i)]) continue;
    const int pitch = StringPitch(g, i);
    // The pitch is not put on the dropped list, so `MergeDropped` will not try to place it again
    // and `GridCost` does not count it as dropped.
    if (pitch > kGridHighestPitch || pitch < 0) g.played[static_cast<size_t>(i)] = 0;
  }
}

void DropString(CGuitarGrid& g, int string) {
  NiffAssert(string >= 0 && string < g.stringCount);
  if (!g.played[static_cast<size_t>(string)]) return;
  NiffAssert(g.droppedCount < g.stringCount);
  // The pitch is kept, not the fret, because it may return on another string.
  g.dropped[static_cast<size_t>(g.droppedCount++)] = StringPitch(g, string);
  g.played[static_cast<size_t>(string)] = 0;
}

// The fret comes out negative when the pitch lies below the open string; callers have to test for
// that.
void SetStringPitch(CGuitarGrid& g, int string, int pitch) {
  NiffAssert(string >= 0 && string < g.stringCount);
  g.frets[static_cast<size_t>(string)] = pitch - OpenStringPitch(string);
  g.played[static_cast<size_t>(string)] = 1;
}

void RemoveDropped(CGuitarGrid& g, int index) {
  NiffAssert(index >= 0 && index < g.droppedCount);
  for (int k = index; k + 1 < g.droppedCount; ++k)
    g.dropped[static_cast<size_t>(k)] = g.dropped[static_cast<size_t>(k + 1)];
  --g.droppedCount;
}

// Moves the chord across the strings while each note keeps its pitch, so the frets change: string
// 2 at fret 7 (pitch 17) moved by 1 becomes string 3 at fret 2. Notes pushed off either edge go to
// the dropped list.
void ShiftStrings(CGuitarGrid& g, int offset) {
  if (offset < 0) {
    for (int i = 0; i < -offset && i < g.stringCount; ++i) DropString(g, i);
  } else {
    for (int i = g.stringCount - offset; i < g.stringCount; ++i) {
      if (i >= 0) DropString(g, i);
    }
  }
  // Copied after the edge strings are dropped, and read in place of `g`, which is being
  // overwritten string by string.
  const CGuitarGrid source(g);
  for (int i = 0; i < g.stringCount; ++i) g.played[static_cast<size_t>(i)] = 0;
  for (int i = 0; i < g.stringCount; ++i) {
    const int from = i - offset;
    if (from < 0 || from >= g.stringCount || !source.played[static_cast<size_t>(from)]) continue;
    SetStringPitch(g, i, StringPitch(source, from));
  }
}

int BaseFret(const CGuitarGrid& g) {
  if (PlayedCount(g) == 0) return 0;
  int hi = 0;
  int lo = 32;
  for (int i = 0; i < g.stringCount; ++i) {
    if (!IsFretted(g, i)) continue;
    const int fret = g.frets[static_cast<size_t>(i)];
    if (fret > hi) hi = fret;
    if (fret < lo) lo = fret;
  }
  // Either the span reaches exactly up to the highest fret, or, when the frets lie too far apart
  // for that, it starts just below the lowest and the upper ones are left for `DropBeyondSpan`.
  // Both forms keep the base below the lowest fret.
  const int base = hi - kGridHandSpan < lo ? hi - kGridHandSpan : lo - 1;
  // Open strings alone give 0. The upper limit of 15 is the largest base that the frame writer
  // accepts.
  return base < 0 ? 0 : base > 15 ? 15 : base;
}

void DropBeyondSpan(CGuitarGrid& g, int base) {
  for (int i = 0; i < g.stringCount; ++i) {
    if (!g.played[static_cast<size_t>(i)]) continue;
    NiffAssert(g.frets[static_cast<size_t>(i)] >= 0);
    if (g.frets[static_cast<size_t>(i)] > base + kGridHandSpan) DropString(g, i);
  }
}

// Tries the chord at other string positions and returns the cheapest, starting from the unshifted
// one. An empty grid comes back unchanged.
CGuitarGrid BestStringOffset(const CGuitarGrid& g) {
  CGuitarGrid result(g);
  const int first = FirstPlayed(g);
  if (first < 0) return result;
  const int last = LastPlayed(g);
  double best = GridCost(g);
  const bool negative = HasNegativeFret(g);
  bool takenWithoutNegative = false;
  // The two end offsets push just the first or the last played string off the edge, so a candidate
  // loses at most one note.
  for (int offset = -(first + 1); offset <= g.stringCount - last; ++offset) {
    if (offset == 0) continue;
    CGuitarGrid t(g);
    ShiftStrings(t, offset);
    if (HasNegativeFret(t)) continue;
    const double cost = GridCost(t);
    // If the start has negative frets its cost means nothing, so the first candidate without them
    // is taken at any price. After that only a lower cost wins.
    if ((!takenWithoutNegative && negative) || cost < best) {
      result = t;
      best = cost;
      takenWithoutNegative = true;
    }
  }
  // Fails when the start had negative frets and no offset removed them.
  NiffAssert(!HasNegativeFret(result));
  return result;
}

// Tries every dropped pitch in every inner gap, and recursively combinations of them, keeping the
// cheapest grid. Each level removes one dropped pitch, which bounds the depth. `bestSoFar` is the
// result to beat.
CGuitarGrid MergeDropped(const CGuitarGrid& g, const CGuitarGrid& bestSoFar, int base) {
  CGuitarGrid best(bestSoFar);
  const int first = FirstPlayed(g);
  const int last = LastPlayed(g);
  for (int j = first + 1; first >= 0 && j < last; ++j) {
    if (g.played[static_cast<size_t>(j)]) continue;
    for (int k = 0; k < g.droppedCount; ++k) {
      CGuitarGrid t(g);
      SetStringPitch(t, j, g.dropped[static_cast<size_t>(k)]);
      RemoveDropped(t, k);
      const int d = t.frets[static_cast<size_t>(j)];
      // The new note must be open or lie from `base + 1` to `base + kGridHandSpan`. Accepted notes
      // therefore leave the base valid.
      if (d != 0 && (d <= base || d - base > kGridHandSpan)) continue;
      const CGuitarGrid u = MergeDropped(t, t, base);
      if (GridCost(best) > GridCost(u)) best = u;
    }
  }
  return best;
}

// Shifts the chord, looks for a better string position if needed, then trims it to one hand
// position and refills gaps from the notes lost. Returns the base fret that the writer needs.
int RefingerGrid(CGuitarGrid& g, int semitones) {
  const double before = SpreadCost(g);
  ShiftPlayed(g, semitones);
  DropUnplayable(g);
  bool allHigh = false;
  for (int i = 0; i < g.stringCount; ++i) {
    if (!IsFretted(g, i)) continue;
    allHigh = true;
  }
  // The first loop makes sure that at least one string is fretted; this one clears the flag if a
  // fret lies below the hand span. A grid of open strings is thus not treated as high.
  for (int i = 0; i < g.stringCount; ++i) {
    if (IsFretted(g, i) && g.frets[static_cast<size_t>(i)] < kGridHandSpan) allHigh = false;
  }
  if (allHigh || HasNegativeFret(g) || SpreadCost(g) > before) g = BestStringOffset(g);
  int base = BaseFret(g);
  DropBeyondSpan(g, base);
  // Dropping the highest frets can lower the base, and the merge and the returned value must use
  // the one that fits the remaining strings.
  base = BaseFret(g);
  DropBeyondSpan(g, base);
  g = MergeDropped(g, CGuitarGrid(g), base);
  return base;
}

namespace {

void TransposeWith(const CGuitarGrid& prototype, uint8_t* object, const CInterval& interval,
                   int staffNumber) {
  // Cloning the prototype gives a grid of the caller's type, so the virtual read and write handle
  // the right object format while the re-fingering stays common to both.
  const std::unique_ptr<CGuitarGrid> grid(prototype.Clone());
  grid->ReadFromObject(object);
  if (!grid->valid) return;
  const int base = RefingerGrid(*grid, Semitones(interval));
  grid->WriteToObject(object, base, staffNumber);
}

}  // namespace

void TransposeChordItemGrid(uint8_t* object, const CInterval& interval, int staffNumber) {
  TransposeWith(CGuitarGrid(kGridMaxStrings), object, interval, staffNumber);
}

// The write can change the object's length and move the staff stream, so the caller must work out
// its stream pointers again afterwards.
void TransposeTabChord(uint8_t* object, const CInterval& interval, int lineCount, int staffNumber) {
  NiffAssert(lineCount == 4 || lineCount == 6);
  TransposeWith(CGuitarTabStaffChord(lineCount), object, interval, staffNumber);
}
