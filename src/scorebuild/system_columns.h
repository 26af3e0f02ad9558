// The column machinery of a system: which voices of which staves place their next item together
// (the next column), where the column's chords start so that simultaneous notes line up while
// leaving room for accidentals, the system-full test that rewinds the build state to a snapshot
// and closes the system with its bar lines, the bar table of a system, and the snapshot copy.
//
// Positions are layout millimetres per voice (the voice cursor and right edge of the build
// state). The voices walked are those of every staff of the song's tracks (at most
// `kBuildTracks`) that `StaffVoiceCount` gives voices to. Main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "scorebuild/chord_placement.h"
#include "scorebuild/placed_items.h"
#include "scorebuild/score_build_state.h"

// One voice of a column.
struct ColumnItem {
  uint32_t track;
  uint8_t staff;
  uint8_t voice;
  bool operator==(const ColumnItem&) const = default;
};

// The accidental memory of every staff for the bar being laid out.
struct BarAccidentals {
  AccidentalMemory staff[kBuildTracks][kBuildStaves];
};

inline constexpr uint32_t kNoBar = 0xFFFFFFFFu;
// Voices whose next items start at most this many ticks apart share a column.
inline constexpr uint32_t kColumnTolerance = 3;

// The tracks whose state the walk uses: the song's tracks, at most `kBuildTracks`.
int32_t BuildTracksInUse();

// The next column: the voices whose next item starts earliest in the earliest bar (`*bar`, in
// and out; `kNoBar` when none is known yet). Voices within 3 ticks of each other share the
// column, except that small notes form a column of their own, which comes first. The largest
// voice cursor and right edge of the column come back in the maxima.
std::vector<ColumnItem> NextColumnItems(const ScoreBuildState& state, uint32_t* bar, double* cursorMaximum,
                                        double* rightMaximum);

// The room needed before the chord of `note` for its accidentals, against the staff's memory.
double AccidentalRoom(const TLNote& note, int32_t key, ClefPair clef, int32_t transposition,
                      const AccidentalMemory memory);

// Where the column's items start: the largest of each voice's right edge plus its accidental
// room and its cursor, and no earlier than `earlierRight` (the right edge of the column before,
// 0 for none) plus the accidental room; every item's cursor is moved there (unless it is 0),
// which is returned.
// A voice at the start of its bar with neither parts nor rests is measured as an empty rest.
double ColumnStartX(ScoreBuildState* state, PlacedItemLists* lists, const BarAccidentals& memory, double x,
                    const std::vector<ColumnItem>& items, int32_t mode, double earlierRight);

// The staff's accidental memory after its clef changes from `from` to `to` in the middle of a
// bar (the memory is kept per head position, which depends on the clef): the alterations written
// so far in the bar follow their notes to the positions the new clef gives them, every other
// position holds what the key signature `key` gives it under the new clef.
void MoveAccidentalMemory(AccidentalMemory memory, int32_t key, ClefPair from, ClefPair to);

// Clef changes before the column: for each staff of the column (once), when none of its voices
// is inside a note and the item's voice stands at a notation part, the clef the staff should show
// there; a different clef is placed at the staff's largest cursor, after its largest right edge,
// and the staff's voices move behind it; the staff's accidental memory in `memory` follows the
// clef (MoveAccidentalMemory).
void PlaceColumnAttributes(PlacedItemLists* lists, ScoreBuildState* state, BarAccidentals* memory,
                           const std::vector<ColumnItem>& items, bool emit, int32_t mode);

// The time signatures of the state, placed without room on every staff at the largest cursor of
// its voices, when `*pending` is set and the system has passed a bar line where every voice with
// notes stands at a bar start outside a tuplet; `*pending` is then cleared.
void PlacePendingTimeSignatures(PlacedItemLists* lists, ScoreBuildState* state, uint8_t* pending, bool emit,
                                int32_t mode);

// The time signature of a bar of `barLength` ticks (over the state's denominator), placed without
// room and set back on every staff; sets `*pending` so that the state's own follows at the next
// bar line.
void PlaceBarLengthTimeSignatures(PlacedItemLists* lists, ScoreBuildState* state, uint32_t barLength,
                                  uint8_t* pending, bool emit, int32_t mode);

// Whether the current track (else the first) shows 4/4 and 2/2 as symbols.
bool CommonTimeSymbolAllowed();

// Records the bar line that ends the current bar at `x` with bar-line code `code` and moves to
// the next bar. The bar tables hold `kBuildBars` bars: at the limit nothing is recorded, the user
// is told (once until `ResetBarLimitReport`) and false comes back, so the caller stops the
// score there, keeping what it built.
bool RecordBarLine(ScoreBuildState* state, double x, int32_t code);

// The snapshot counts of the placed-item lists and the carry values that the full test restores.
struct SystemSnapshots {
  const ScoreBuildState* column;   // the state at the start of the column
  const ScoreBuildState* barLine;  // the state at the last bar line
  int32_t noteCount, symbolCount;  // the list counts at the start of the column
  int32_t barNoteCount, barSymbolCount;
  int32_t carryColumn, carryBarLine;
};

// True when the system is full (`x`, the largest voice cursor, has reached `width`): the state
// goes back to the last bar line (or, before the system's first bar line, to the start of the
// column), the scratch bytes (two per track in use) are cleared, `*carryOut` receives the
// matching carry, and when emitting the list counts go back too. Unless `keep`, every shown staff
// is then closed with its bar line at the end of the line.
bool SystemFullTest(PlacedItemLists* lists, ScoreBuildState* state, const SystemSnapshots& snapshots,
                    double x, double width, uint8_t* scratch, int32_t* carryOut, bool keep, bool emit,
                    int32_t mode);

// Copies the parts of the build state that belong to the tracks in use and the bars laid out so
// far (the whole record is tens of kilobytes and is copied at every column).
void CopyBuildState(ScoreBuildState* destination, const ScoreBuildState& source);

// Brings every voice of every staff to the largest voice cursor and the largest right edge;
// returns that cursor.
double AlignVoiceCursors(ScoreBuildState* state);

// The voice of the staff whose next note comes first (the first on ties), among the voices
// with a note left that are not inside a bar rest; 255 when none.
uint8_t NextVoiceInStaff(const ScoreBuildState& state, int32_t track, int32_t staff);

// How far two neighbouring staves must stand apart beyond `base` for their outlines: `first`
// holds the lower staff's entries above it, `second` the upper staff's entries below it (none
// for the first staff of a system); entries overlap when they come within `tolerance` pixels of
// each other.
int16_t OutlineDistance(const OutlineEntry* first, int32_t firstCount, const OutlineEntry* second,
                        int32_t secondCount, int32_t base, int32_t tolerance);
