// The performance view's vertical axis: the spelling table, staff positions of notes, the
// frequency scale, and the mappings between frequency, note number, staff position and y in the
// staff form (diatonic staff positions), the logarithmic form and the fade between them; note
// names; the vertical extent of a note and of a note number's row.
//
// y values are pixels of the frequency axis measured from its top (FrequencyOriginY added),
// growing downwards. Note numbers are MIDI numbers (60 = middle C). Main task only.
#pragma once

#include <cstdint>

#include "platform/text/tchar.h"
#include "song/track_types.h"

// One semitone of the octave from C: letter, step (1 when the next semitone lies on the next
// letter) and accidental (1 sharp, -1 flat, 0 natural).
struct SpellingEntry {
  char letter;
  uint8_t step;
  int8_t accidental;
};
// In the header: the staff tables, which both programs link, spell with it too.
inline constexpr SpellingEntry SpellingTable[12] = {
    {'C', 0, 0}, {'C', 1, 1}, {'D', 1, 0}, {'E', 0, -1}, {'E', 1, 0},  {'F', 0, 0},
    {'F', 1, 1}, {'G', 0, 0}, {'G', 1, 1}, {'A', 1, 0},  {'B', 0, -1}, {'B', 1, 0},
};

// The result of `ComputeFrequencyScale`.
struct FrequencyScale {
  int32_t height;          // 120 .. 65536
  float lowestFrequency;   // Hz, on a note
  float highestFrequency;  // Hz, on a note
  float pixelsPerLogUnit;  // height / (ln highest - ln lowest)
  float logOfLowest;       // ln lowest
  uint8_t lowPosition;     // staff position of the lowest note
  uint8_t highPosition;    // staff position of the highest note
  int8_t accidental;       // scratch: the last position look-up's accidental
  float deviation;         // scratch: the last position look-up's deviation
};

// Staff position (7 per octave, C of octave 0 = 0; note 60 = 35) of a note spelled with the
// table rotated by `offset` semitones (offsets from -24 up; others wrap by octaves). The
// accidental goes to `accidental` when given.
uint8_t StaffPositionOfNote(uint8_t note, int32_t offset, int8_t* accidental);
// The nearest note m of a frequency (returned), its staff position and accidental, and the
// deviation in semitones from m. Frequencies of 0 Hz or less give note 0, deviation 0.
uint8_t FrequencyToStaffPosition(int32_t offset, float frequency, uint8_t* position, int8_t* accidental,
                                 float* deviation);
// H + FrequencyOriginY - H x (position - L) / (P - L), integers.
int32_t StaffPositionToY(int32_t position, int32_t height, int32_t low, int32_t high);
// The y of a note's staff position (its accidental unused); `offsetFromBottom` receives the
// unrounded distance from the bottom when given.
int32_t StaffNoteToY(uint8_t note, int32_t offset, int32_t height, int32_t low, int32_t high,
                     float* offsetFromBottom = nullptr);
// The y of a frequency on the staff form, moving linearly between neighbouring semitones. Looks
// the frequency up in (and stores it into) the y cache unless `skipLookup`; the cache is keyed
// by the scale (height, low and high position) and the spelling offset.
int32_t StaffFrequencyToY(int32_t offset, int32_t height, int32_t low, int32_t high, bool skipLookup,
                          float frequency);
// The frequency whose staff-form y is y, by bisection between lowest and highest.
float StaffYToFrequency(int32_t y, int32_t offset, int32_t height, int32_t low, int32_t high, float lowest,
                        float highest);
// The log form: -1 for 0 Hz (and below).
int32_t LogFrequencyToY(int32_t height, float frequency, float pixelsPerLogUnit, float logOfLowest);
int32_t LogNoteToY(int32_t note, int32_t height, float pixelsPerLogUnit, float logOfLowest);
float LogYToFrequency(int32_t y, int32_t height, float pixelsPerLogUnit, float logOfLowest);
// By `ScaleMode`: the staff form, the log form, their integer mean while both bits are set, or 0.
int32_t FrequencyToY(int32_t offset, int32_t height, int32_t low, int32_t high, float frequency,
                     float pixelsPerLogUnit, float logOfLowest);
int32_t NoteToY(int32_t note, int32_t offset, int32_t height, int32_t low, int32_t high,
                float pixelsPerLogUnit, float logOfLowest);
// The staff form while its bit is set (also during a fade), else the log form, else 0.
float FrequencyAtY(int32_t y, int32_t offset, int32_t height, int32_t low, int32_t high, float lowest,
                   float highest, float pixelsPerLogUnit, float logOfLowest);

// The frequency scale of the performance view. A track without a usable frequency range (no
// frames: 0 Hz, or a range that is empty) falls back to 30 .. 4434 Hz.
void ComputeFrequencyScale(FrequencyScale* scale);

// The y cache of the staff form: emptied (tests, and whenever the program starts).
void ResetStaffYCache();

// The name of note + offset into `out` (at least 8 units; at most 8 written with the
// terminator): the spelling table's letter and "#" or "b" when a table is given, else one of
// "C", "C#/Db", ...; followed by the octave (note 60 = "C4") when asked. Empty for a negative
// note.
void FormatNoteName(int32_t note, int32_t offset, TCHAR* out, bool withOctave, const SpellingEntry* table);

// The vertical span of part `part` of a note between times t0 and t1: `lower` the larger y.
void GetNoteVerticalExtent(const TLNote* note, int32_t part, int32_t* lower, int32_t* upper, int32_t offset,
                           float t0, float t1, float pixelsPerLogUnit, float logOfLowest, int32_t height,
                           int32_t low, int32_t high);

// The vertical span of a note number's row on the frequency axis of the current scale mode. The
// staff form spells with the current track's display transposition: the negated transposition
// of its instrument, as the paint pass uses it.
void GetPitchRowExtent(uint8_t note, int32_t* upper, int32_t* lower);

// The height of the performance pane: content height - status bar - the preview pane (0 for a
// song of one pitch-bend track).
int32_t PerformanceViewHeight();
// The preview pane's height: 0 for a song of exactly one track shown as a pitch contour.
int32_t ScorePreviewHeight();
