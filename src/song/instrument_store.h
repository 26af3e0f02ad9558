// The instrument store (the song's instruments by id: name, colour, size, option bits), its file
// "Instruments.dat", each track's instrument list, instrument colours and the playback gain of an
// instrument level.
//
// Global records (instrument_store.cpp, declared in song_globals.h): the 512 store slots. Built on the main
// task at start-up
// (`TLBuildInstrumentStore`, or `TLLoadInstrumentsDat` in the worker), grown by project opens,
// saved and freed at shutdown. Track lists live in the track records (song_globals.h) and change
// under the song's rules.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/drawing/rgb_colour.h"
#include "platform/text/tchar.h"
#include "song/instrument_models.h"
#include "song/instrument_slot.h"
#include "song/track_types.h"

// "Instruments.dat": version and entry count written.
inline constexpr uint16_t kTLInstrumentsDatVersion = 2;

// The byte written after an instrument colour's red, green and blue (in "Instruments.dat" and in
// the track-instrument entries of projects): the worker holds colours as 32-bit values with an
// alpha of 255 there, melograver writes 0. Readers ignore it.
uint8_t TLInstrumentColourFourthByte();
// Fills the slot of every id whose model has a name (copy of the name, default colour and size,
// option bits 0) and frees every other slot.
void TLBuildInstrumentStore();
// The id of the first slot whose name equals `name`; otherwise the name goes into the lowest free
// slot (size 0 takes that id's default size), "Instruments.dat" is rewritten keeping the names
// and the new id is returned. 65535 when the store is full or the name is empty.
uint16_t TLFindOrAddInstrument(const TCHAR* name, RGBColor colour, int32_t size, uint32_t optionBits);
// Writes "Instruments.dat" in the shared folder (write-then-rename). With `freeNames` each slot is
// emptied once written. False (the store unchanged, the old file kept) when it cannot be written;
// the open failure is reported.
bool TLSaveInstrumentStore(bool freeNames);
// The worker's start-up read of its "Instruments.dat" (versions 0..2; a newer version leaves the
// store empty; a missing file builds the store from the models). False when the file was missing.
bool TLLoadInstrumentsDat();
// Reads the store from an open "Instruments.dat" stream (from its current position): the store
// is emptied first; a newer version leaves it empty; a cut-off entry and the ones after it are not
// taken. The stream stays open.
void TLReadInstrumentStore(FILE* stream);
// True when the store slot of the id holds a name.
bool TLInstrumentHasStoreEntry(uint32_t id);
// Frees every store slot (tests, shutdown).
void TLFreeInstrumentStore();

// ---- Track instrument lists (track < 0: the current track) ----------------------------------

// The first entry of the track's list with the id (65535 is not folded), or null.
TLTrackInstrument* TLFindTrackInstrument(uint32_t id, int32_t track);
// The playback level (1/128 dB) of the first entry with the id; nothing when the list lacks it.
void TLSetTrackInstrumentLevel(uint32_t id, int32_t track, int16_t level);
// Every entry's level: `chosen` for the entries with the id, `others` for the rest.
void TLSoloTrackInstrument(uint32_t id, int32_t track, int16_t chosen, int16_t others);
bool TLIsInstrumentAbsent(uint32_t id, int32_t track);
// True when the track's entry for the id has any of the flags 0x1E.
bool TLIsTrackInstrumentLocked(uint32_t id, int32_t track);
// Position of the id in the list; 65535 when absent or the track is outside the song.
uint16_t TLTrackInstrumentIndex(uint32_t id, int32_t track);
// Adds the id (65535 means 0) with the store's name, colour, size and option bits (colour, size
// and option bits from the source track's entry when it lists the id). 1, or 0 when the list is
// full, the track is outside the song or (`withUndo`) the undo step could not be written; an id
// above 511, a free store slot or an id already listed add nothing and answer 1.
int32_t TLAddTrackInstrument(uint32_t id, bool withUndo, int32_t track, int32_t sourceTrack);
// Adds ids 0..29 in order.
void TLAddBuiltInInstruments(int32_t track);
// Removes the id (65535 means 0) from the list; later entries move up.
void TLRemoveTrackInstrument(uint32_t id, bool withUndo, int32_t track);
// The name of the current track's entry for the id of entry `position` of `track`; else the
// store's name; else "".
const TCHAR* TLGetTrackInstrumentName(int32_t position, int32_t track);
// The same for an entry of a track record (the project writer's form).
const TCHAR* TLGetTrackInstrumentName(const TLTrackInstrument* entry);

// ---- Colours and levels ---------------------------------------------------------------------

// (32,32,32) when the current track's list lacks the id, else that entry's colour.
RGBColor TLGetInstrumentColour(uint32_t id);
// The colour of the analysis' instrument; (96,96,96) without an analysis.
RGBColor TLGetNoteInstrumentColour(const TLNoteAnalysis* analysis);
// Playback gain of a level in 1/128 dB: 0 gives 1, below -7679 gives 0, else a table of 801 gains
// in quarter-dB steps over -100..+100 dB.
float TLLevelToGain(int32_t level);
