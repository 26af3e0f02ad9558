// The instrument store: the song's instruments by id (name, colour, size, option bits), the
// built-in instrument table, the names of a track's instrument entries, adding an instrument to
// a track and clearing the instrument marks of a track's notes.
//
// Not written yet: src/song/song_stand_ins.cpp defines these until it is.
#pragma once

#include <cstdint>

#include "platform/rgb_colour.h"
#include "platform/tchar.h"
#include "song/track_types.h"

// The id of the instrument of that name, added to the store when new; 0xFFFF when the store is
// full.
uint16_t TLFindOrAddInstrument(const TCHAR* name, RGBColor colour, int32_t size, uint32_t optionBits);
RGBColor TLDefaultInstrumentColour(int32_t position);
int32_t TLDefaultInstrumentSize(uint16_t id);
// True when the instrument store has an entry for the id.
bool TLInstrumentHasStoreEntry(uint16_t id);
// The name of the built-in instrument at a position of the built-in table, or null.
const TCHAR* TLBuiltInInstrumentName(int32_t position);
// The display name of an entry of a track's instrument list.
const TCHAR* TLGetTrackInstrumentName(const TLTrackInstrument* entry);
// Adds the instrument id to the track's instrument list when it is not there yet.
void TLAddTrackInstrument(int32_t track, uint16_t instrumentId);
// Clears the highlight bit (0x04 of the note flags byte) of every note of the track.
void TLClearNoteMarks(int32_t track);
