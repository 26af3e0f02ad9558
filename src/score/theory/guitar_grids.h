// Guitar chords as frets per string, and their re-fingering after a transposition.
//
// `CGuitarGrid` holds one chord of a chord diagram (six strings: the guitar frame of a chord
// item) and `CGuitarTabStaffChord` one chord of a TAB staff (4 or 6 strings). `RefingerGrid`
// shifts the chord by some semitones, drops notes that ran off the neck, tries moving the shape
// across strings, chooses a base fret, drops notes beyond the hand span and puts dropped notes
// back on unused inner strings, always keeping the shape of lowest cost.
//
// Strings are counted from the lowest (0). Internal errors (a string index outside the grid, a
// frame value of 8 or more, a negative fret where none may remain, a full dropped list, a TAB
// chord not of 4 or 6 strings) throw `CNiffWriterError` (score/walk/niff_writer_error.h). Main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "score/theory/note_arithmetic.h"

inline constexpr int kGridMaxStrings = 6;
inline constexpr int kGridHighestPitch = 48;  // 24 semitones above the highest open string
inline constexpr int kGridHandSpan = 5;       // frets

// Open-string pitch of string i (0..5), semitones above the lowest string: 0, 5, 10, 15, 19, 24.
int OpenStringPitch(int string);

class CGuitarGrid {
 public:
  explicit CGuitarGrid(int stringCount);
  CGuitarGrid(const CGuitarGrid& other);
  CGuitarGrid& operator=(const CGuitarGrid& other);
  virtual ~CGuitarGrid() = default;

  virtual CGuitarGrid* Clone() const;
  // Writes the chord into a chord item's guitar frame with `baseFret` (frets relative to it).
  virtual void WriteToObject(uint8_t* object, int baseFret, int staffNumber);
  // Reads a chord item's guitar frame as absolute frets.
  virtual void ReadFromObject(const uint8_t* object);

  int32_t stringCount;
  std::vector<int32_t> frets;    // per string; may leave the neck while re-fingering
  std::vector<uint8_t> played;   // 1 when the string is played
  std::vector<int32_t> dropped;  // pitches taken off strings, capacity stringCount
  int32_t droppedCount = 0;
  bool valid = true;
};

class CGuitarTabStaffChord : public CGuitarGrid {
 public:
  explicit CGuitarTabStaffChord(int stringCount);

  CGuitarGrid* Clone() const override;
  // Rewrites the TAB chord at `object` in staff stream `staffNumber` with one head per played
  // string; the stream grows or shrinks and later page offsets move. A chord with no played
  // string keeps its heads and is marked (byte 4 bits 0-1 = 1).
  void WriteToObject(uint8_t* object, int baseFret, int staffNumber) override;
  // Reads the heads (string in bits 5-7, fret in bits 0-4); a marked chord is not valid.
  void ReadFromObject(const uint8_t* object) override;
};

// ---- Grid operations --------------------------------------------------------------------------

int StringPitch(const CGuitarGrid& g, int string);  // fret + open pitch
bool IsFretted(const CGuitarGrid& g, int string);   // played and not open
int PlayedCount(const CGuitarGrid& g);
int FirstPlayed(const CGuitarGrid& g);  // -1 when none
int LastPlayed(const CGuitarGrid& g);   // -1 when none
int GapCount(const CGuitarGrid& g);     // unplayed strings between the first and the last played
bool HasNegativeFret(const CGuitarGrid& g);
// 5 x mean fret + 2 x squared deviations + 20 x count, over the fretted strings (0 when none).
double SpreadCost(const CGuitarGrid& g);
// 100 x gaps + 60 x (dropped + 1) / (played + 1) + 20 x dropped + spread cost.
double GridCost(const CGuitarGrid& g);

void ShiftPlayed(CGuitarGrid& g, int semitones);
void ShiftFretted(CGuitarGrid& g, int semitones);
// Played strings whose pitch left 0..48 become unplayed; their notes are not kept.
void DropUnplayable(CGuitarGrid& g);
void DropString(CGuitarGrid& g, int string);
void SetStringPitch(CGuitarGrid& g, int string, int pitch);
void RemoveDropped(CGuitarGrid& g, int index);
// Moves every note `offset` strings higher (negative: lower), keeping its pitch; notes pushed off
// the grid are dropped.
void ShiftStrings(CGuitarGrid& g, int offset);
// 0..15: hi - 5 when that is below lo, else lo - 1, over the fretted strings.
int BaseFret(const CGuitarGrid& g);
// Drops every played string above base + 5.
void DropBeyondSpan(CGuitarGrid& g, int base);
// The cheapest shape of the chord moved across strings.
CGuitarGrid BestStringOffset(const CGuitarGrid& g);
// Puts dropped notes back on inner empty strings where they land open or within the span.
CGuitarGrid MergeDropped(const CGuitarGrid& g, const CGuitarGrid& best, int base);
// Re-fingers the grid in place after a move by `semitones`; returns the base fret (0..15).
int RefingerGrid(CGuitarGrid& g, int semitones);

// The guitar frame of a chord item, moved by the interval's semitones and re-fingered, written
// back with the new base fret.
void TransposeChordItemGrid(uint8_t* object, const CInterval& interval, int staffNumber);
// A TAB chord of `lineCount` strings (4 or 6) in staff stream `staffNumber`, moved and
// re-fingered, rewritten in its stream (the stream may be reallocated: callers find the chord
// again by its offset). A marked chord (byte 4 bits 0-1 = 1) is left as it is.
void TransposeTabChord(uint8_t* object, const CInterval& interval, int lineCount, int staffNumber);
