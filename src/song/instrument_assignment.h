// Notes by instrument and the note marks: selecting an instrument's notes, the highlight marks that
// restore a selection, the setters of a note analysis' per-frame harmonic values, and the spectral
// timbre colour of a note frame that the waveform view can draw notes in.
//
// Global records (instrument_assignment.cpp, declared in song_globals.h): the kept range of the timbre
// colour's cepstral value and the view's range-tracking switch. Main task (the colour: the drawing thread).
#pragma once

#include <cstdint>

#include "platform/drawing/rgb_colour.h"
#include "song/note_analysis.h"

// Gives the selected notes of the current track the instrument (0: clears it, as 65535): the
// selection is cut to its time range, the first candidate of each note gets the id with score 1,
// and the notes move into the instrument's track (made when there is none), unless the current
// track is the only one and a capture track. `teachTier` is -1 (no teaching).
void TLAssignInstrument(uint32_t id, int32_t teachTier);
// Assigns the last assigned instrument again (nothing when there is none) and redraws.
void TLAssignLastInstrument();
// Clears the instrument of the selected notes and redraws.
void TLUnsetInstrument();
// Clears the highlight bit (0x04 of the note flags byte) of every note of the track (-1: current).
void TLClearNoteMarks(int32_t track);
// Marks (kTLNoteFlagHighlight) the notes of track `track` (-1: the current one) at the `count`
// indexes of `notes`, skipping indexes past its notes.
void TLMarkNotes(int32_t track, const uint32_t* notes, uint32_t count);
// Adds every note of the current track whose highlight bit is set to the selection.
void TLSelectMarkedNotes();
// Empties the selection unless the Command key is down, then selects every note of the current
// track whose analysis has that instrument (0: notes without instrument).
void TLSelectInstrumentNotes(uint32_t id);
// Frequency (Hz) of mel band edge m of 41 bands between 50 and 8000 Hz.
double TLMelBandEdge(int32_t m);
// Red from the cepstral shape, green from the spread around the centroid, blue from the share of
// harmonics 2..4: white outside the note, black for a percussive or silent frame.
RGBColor TLGetTimbreColour(const TLNoteAnalysis* analysis, int32_t frame);
