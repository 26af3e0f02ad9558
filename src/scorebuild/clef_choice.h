// Clef choice of the staves of a score being created. A staff has one home clef chosen from all
// its notes: a one-clef instrument's own clef while at most a quarter of them lie beyond its
// ledger lines, else (and for a keyboard or a two-clef instrument) treble when at least half lie
// at or above middle C, else bass; a percussion staff shows its instrument's clef. A staff keeps
// its clef unless a passage of at least two bars from the start of a window (of bars holding at
// least four chords) lies mostly beyond three ledger lines of it; it then takes treble, bass, one
// of the instrument's own C clefs or home, whichever holds the passage best, and goes home once a
// passage lies mostly within home's ledger lines again. A clef changes only where a window
// begins, or for a chord that the clef shown cannot hold at all (home when it holds it, else the
// clef the instrument's weights per pitch suggest, else an octave clef).
//
// Clef types are clef numbers (pitch_spelling.h): 2 treble, 5 alto, 6 tenor, 8 bass; 12 is the
// keyboard code (treble on the first staff, bass on the second); 0 none. Octave shift codes: 0
// none, 1 an octave lower than written, 2 higher, 3 two octaves lower, 4 two higher. A pitch fits
// a clef when its staff position lies in 1 to 31; 16 is the middle. Main thread, over a track
// table the caller holds stable.
#pragma once

#include <cstdint>
#include <vector>

#include "song/instrument_lookup.h"
#include "song/track_types.h"

struct ClefPair {
  int32_t type = 0;
  int32_t shift = 0;
};

inline constexpr int32_t kClefTreble = 2;
inline constexpr int32_t kClefAlto = 5;
inline constexpr int32_t kClefTenor = 6;
inline constexpr int32_t kClefBass = 8;
inline constexpr int32_t kClefKeyboard = 12;

// The note list of staff `staff` of track `track` (list 0 for both staves while the note lists are
// merged), or null when there is none.
const TLNoteList* StaffNoteList(int32_t track, int32_t staff);

// The clef packed in one 64-bit word, the type in the low half.
uint64_t PackClefPair(ClefPair pair);
bool SameClef(ClefPair a, ClefPair b);

// One staff's clefs: the one shown now, the instrument's two, the one chosen for the present
// window of bars and the staff's home clef, chosen from all its notes at its first window (type 0
// until chosen).
struct StaffClefState {
  ClefPair current;
  ClefPair instrumentFirst;
  ClefPair instrumentSecond;
  ClefPair window;
  ClefPair home;
};

// The instrument's clefs: the first from the info (treble when it names no staff), the second
// when it names two staves; current and window cleared.
void GetInstrumentClefs(StaffClefState* state, const InstrumentClefInfo& info);

// The note indexes of the chord of `note` in the staff's note list, in list order: the note,
// then the following notes shown by the level filter that start before it ends and share its
// chord link.
std::vector<int32_t> CollectChordNotes(int32_t note, int32_t track, int32_t staff);

// True when every note of the chord of `note` fits the clef (false for clef type 0).
bool ChordFitsClef(int32_t track, int32_t staff, ClefPair clef, int32_t key, int32_t transposition,
                   int32_t note);

// The clef suggested for a written pitch and its weight (the instrument's clefs and program
// decide; type 0 when none).
ClefPair ClefScoreForPitch(int32_t staff, const StaffClefState& state, int32_t pitch, int32_t program,
                           int32_t* weight);

// The clef of one chord and the weight of its best single suggestion.
ClefPair BestClefForChord(int32_t track, int32_t staff, const StaffClefState& state, int32_t key,
                          int32_t transposition, int32_t note, int32_t program, int32_t* weight);

// The first octave clef (bass 8vb, treble 8va, bass 15mb, treble 15ma) that holds the chord,
// else treble 15ma.
ClefPair ExtremeClefForChord(int32_t track, int32_t staff, int32_t key, int32_t transposition, int32_t note);

// The clef the staff should show at notation part `part` of note `note` of its note list;
// renews the clef window (whose last bar is `*windowEnd`, all ones for none) when the note's
// bar lies past it. `program` is the instrument's General MIDI program.
ClefPair ClefForNote(StaffClefState* state, int32_t key, int32_t track, int32_t staff, int32_t transposition,
                     int32_t note, int32_t part, int32_t program, uint32_t* windowEnd);

// The last bar of the clef window that begins at the bar of part `part` of note `note`.
uint32_t ClefWindowEnd(int32_t track, int32_t staff, int32_t note, int32_t part);

// Chooses the window clef for the bars from the part's bar to `endBar` (sets the staff's home clef
// first when it has none): the clef shown while the passage from that bar (at least two bars)
// lies mostly within three ledger lines of it, home again when at most a quarter of the passage
// lies beyond home's, else treble, bass, an instrument's C clef or home, whichever leaves the
// fewest notes beyond them (the first nearest the middle of the staff on ties).
void ChooseWindowClef(StaffClefState* state, int32_t key, int32_t track, int32_t staff, int32_t transposition,
                      int32_t note, int32_t part, uint32_t endBar);

// The bar tables of the window look-ups (the chords per bar and the notes per bar of every staff
// of every track), made once so that a run of layouts over note lists that do not change between
// them no longer scans each staff from its start at every window. A staff whose list has been
// replaced or resized since is scanned again, as without the index. `BuildClefBarIndex` replaces
// any index there was; `ClearClefBarIndex` drops it (the score-build reset does too).
void BuildClefBarIndex();
void ClearClefBarIndex();

// The sum of the note counts of the track's staff note lists.
uint32_t TrackNoteTotal(int32_t track);
