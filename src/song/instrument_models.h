// The instrument models and the taught timbre data: for each instrument id (0..511) a model with
// its name, pitch range, feature limits and flags (30 built in), and the timbre groups and
// descriptions read from the instrument data file "idat" at start-up.
//
// Global records (instrument_models.cpp, declared in song_globals.h): the model table, the timbre group and
// description tables with their counts. Built and freed on the main task at start-up and shutdown
// (`TLInitInstruments`, `TLFreeInstruments`); read-only while anything else runs.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/drawing/rgb_colour.h"
#include "platform/text/tchar.h"
#include "song/note_analysis.h"
#include "song/track_types.h"

inline constexpr int kTLBuiltInInstruments = 30;

// Built-in ids that the code names.
inline constexpr uint16_t kTLInstrumentUnset = 0;
inline constexpr uint16_t kTLInstrumentVoice = 1;
inline constexpr uint16_t kTLInstrumentFemaleVoice = 2;
inline constexpr uint16_t kTLInstrumentGuitar = 4;
inline constexpr uint16_t kTLInstrumentBass = 7;
inline constexpr uint16_t kTLInstrumentDrums = 19;
inline constexpr uint16_t kTLInstrumentPercussion = 20;

// Model flag bits.
inline constexpr uint32_t kTLModelMonophonic = 0x01;
inline constexpr uint32_t kTLModelFreePitch = 0x02;
inline constexpr uint32_t kTLModelLongVibrato = 0x04;
inline constexpr uint32_t kTLModelVoiceLike = 0x08;
inline constexpr uint32_t kTLModelUnpitched = 0x10;
inline constexpr uint32_t kTLModelSpreadBeyondVibrato = 0x40;
inline constexpr uint32_t kTLModelInharmonic = 0x80;

struct TLInstrumentModel {
  TCHAR* name;  // owned (new[]); null = none
  uint8_t lowestPitch;
  uint8_t highestPitch;
  uint8_t extendedHighestPitch;  // notes above highestPitch up to this one count half
  float maxAttack;
  float maxVibrato;      // semitones
  float maxPitchSpread;  // semitones
  float maxTimbreChange;
  uint32_t flags;      // kTLModel* bits
  float minDuration;   // seconds
  float maxPitchRate;  // semitones per second
};

// One taught note.
struct TLTimbreGroup {
  uint8_t pitch;  // MIDI note number
  int32_t instrumentId;
  uint8_t tier;              // 1..5
  TLNoteAnalysis* analysis;  // owned; null once loaded
  TCHAR sourceName[kTLNameUnits];
  float parameter;
};

// The timbre of one analysis window: mean levels of harmonics 1..48 (entries from harmonicCount
// on are 0), their phase offsets, the inharmonicity ratio and the group it belongs to.
struct TLTimbreDescription {
  uint8_t harmonicCount;
  float levels[kTLMaxHarmonics];
  float phaseOffsets[kTLMaxHarmonics];
  float inharmonicity;
  int32_t groupIndex;
};

// Clears the model table, defines the 30 built-in models, then reads the instrument data file:
// the resource "idat" when `basePath` is null, else "<basePath>.idat".
void TLInitInstruments(const TCHAR* basePath);
// Ids of 512 and above are ignored. Puts a zero-filled model at the id (freeing the old one) and,
// when given and not empty, a copy of the name.
void TLNewInstrumentModel(uint16_t id, const TCHAR* name);
void TLDefineInstrumentModel(uint16_t id, const TCHAR* name, uint8_t lowestPitch, uint8_t highestPitch,
                             uint8_t extendedHighestPitch, uint32_t flags, float minDuration, float maxAttack,
                             float maxVibrato, float maxPitchSpread, float maxPitchRate,
                             float maxTimbreChange);
// Frees every model, timbre group (with its analysis) and description; both counts become 0.
void TLFreeInstruments();

// What reading an instrument data file came to.
enum class TLInstrumentDataRead {
  kMissing,         // no file: no timbre data
  kNewerVersion,    // version above 7: no timbre data
  kComplete,        // read to the end of the descriptions (or a description count of 0)
  kStoppedAtGroup,  // a group's analysis did not read: the groups before it stay, no descriptions
  kTruncated,       // a count or record ran past the end of the file: what read whole stays
};

// Reads the timbre data of an instrument data file (open stream at its first byte) into the
// tables, which must be empty. Every count is checked against the bytes left; group and
// description counts beyond the tables' limits keep the first 2048 / 16384 records. Group ids
// fold 2 into 1, 5 into 4 and 8 into 7. Model records are skipped.
TLInstrumentDataRead TLReadInstrumentData(FILE* stream);

// The model of an id, or null (65535 and ids above 511 have none).
const TLInstrumentModel* TLGetInstrumentModel(uint32_t id);
// The name of the built-in model at an id (0..29), or null: old projects name built-in instruments
// by this position.
const TCHAR* TLBuiltInInstrumentName(int32_t id);
// Colour of an id (8-bit components in the high bytes): the built-in table, (96,96,96) for 65535,
// (64,64,64) above 29.
RGBColor TLDefaultInstrumentColour(uint32_t id);
// 10 for "Drums", 13 for "Percussion", else 6.
int32_t TLDefaultInstrumentSize(uint32_t id);
// Position of the id in the order of the instrument buttons, or -1.
int32_t TLInstrumentOrderIndex(uint32_t id);
// The twin of an id (1-2, 4-5, 7-8, 13-14), or 0.
uint16_t TLTwinInstrument(uint32_t id);
// True for ids 3..8 ("Piano" to "Dbl Bass").
bool TLIsPluckedInstrument(uint32_t id);
