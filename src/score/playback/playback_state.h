// What is in force at a position of the score: per staff the clef, key, dynamic, note-length
// percentage and program, and the time signature, tempo and rhythm style; the tempo list of
// tempo and rhythm-style texts; the conversion of a beat tempo to quarter notes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "score/score_document.h"

struct StaffPlaybackState {
  uint8_t clef = 1;  // clef type as the clef object stores it (1 treble)
  uint8_t clefOctave = 0;
  uint8_t keyCount = 0;
  bool keySharps = false;
  uint8_t dynamic = 66;  // velocity
  uint8_t lengthPercent = 100;
  int16_t program = -1;  // -1: the staff's own instrument
};

struct ScorePlaybackState {
  int32_t numerator = 4;
  int32_t code = 5;  // denominator code: 5 a quarter
  bool invisible = false;
  int64_t tempo = 100;  // quarter notes per minute
  uint8_t rhythmStyle = 0;
  StaffPlaybackState staves[kScoreStreamCount];
};

// Ticks of a bar of numerator N and denominator code K (denominator 128 >> K).
inline int32_t BarTicks(int numerator, int code) { return (numerator << code) * 8; }

// The tempo of a score without tempo texts, in beats per minute.
inline constexpr int32_t kDefaultScoreTempo = 100;

// `bpm` beats of a time signature (numerator, denominator code; 5 a quarter) in quarter notes
// per minute: a beat is one denominator unit, or three in compound time (numerator 6, 9, 12 ...).
double BeatTempoToQuarterTempo(double bpm, int numerator, int code);

// Tempo and rhythm-style entries at ticks: a tempo (quarter notes per minute, from 6), a rhythm
// style (0..5, not a percentage) or a percentage of the tempo before it. Equal entries are kept
// once; at most 1,024.
struct TempoEntry {
  int32_t tick = 0;
  int64_t value = 0;
  bool percentage = false;
  bool IsRhythmStyle() const { return !percentage && value >= 0 && value <= 5; }
};
class TempoList {
 public:
  static constexpr size_t kCapacity = 1024;
  void Add(int32_t tick, int64_t value, bool percentage);
  void SortByTick();  // stable
  std::vector<TempoEntry>& Entries() { return m_entries; }
  const std::vector<TempoEntry>& Entries() const { return m_entries; }

 private:
  std::vector<TempoEntry> m_entries;
};

// Adds the playback meaning of a Tempo text (style 23: a metronome mark, else a dictionary
// tempo or tempo percentage) or an Expression text (style 21 with a swing-style word) read from
// `item` to `list` at `tick`. False when the text adds nothing.
bool AddTempoTextEntry(const uint8_t* item, int version, int32_t tick, TempoList* list);

// Reads the staves of `document` (null: the open score) from their starts up to `positions[j]`
// (stream offset per staff slot j = 1 .. staff count - 1; slot 0 is not read) and fills `out`
// with what is in force there. A clef, key or time signature that no item before the position
// gives is taken from the first such item after it, before the staff's next bar line. The time
// signature is the latest one (system, then bar) of all staves; texts before the positions give
// the dynamics, note lengths, programs, tempo and rhythm style. Returns the page number of the
// position in staff 1 (1-based).
int32_t GetPlaybackStateAt(const ScoreDocument* document, const int32_t* positions, ScorePlaybackState* out);

// The rhythm style that score playback starts with (`g_PlayRhythmStyle`, 0..5).
void SetPlayRhythmStyle(uint8_t style);
// Holds another starting rhythm style for its lifetime, then puts the one before it back.
class ScopedPlayRhythmStyle {
 public:
  explicit ScopedPlayRhythmStyle(uint8_t style);
  ~ScopedPlayRhythmStyle();
  ScopedPlayRhythmStyle(const ScopedPlayRhythmStyle&) = delete;
  ScopedPlayRhythmStyle& operator=(const ScopedPlayRhythmStyle&) = delete;

 private:
  uint8_t m_saved;
};

// The ticks of the bars of the system that holds `position` of staff `staff` (with `before`, the
// system ends before the position are counted; else those up to it), measured on the first other
// staff (slot order) that has content in that system. Visible time signatures there update
// `*numerator` and `*code` (and `*invisible`); a start repeat before the system's first chord or
// rest is no bar; on the page's playback start system only bars from the playback start bar
// count. 0 when no staff has content there.
int32_t GetBarStartTicks(const ScoreDocument* document, int staff, int32_t position, bool before,
                         int* numerator, int* code, bool* invisible);
