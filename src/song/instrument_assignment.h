// Notes by instrument and the note marks: selecting an instrument's notes, the highlight marks that
// restore a selection, the setters of a note analysis' per-frame harmonic values, and the spectral
// timbre colour of a note frame that the waveform view can draw notes in.
//
// Global records (instrument_assignment.cpp): the kept range of the timbre colour's cepstral value
// and the view's range-tracking switch. Main task (the colour: the drawing thread).
#pragma once

#include <cstdint>

#include "platform/rgb_colour.h"
#include "song/note_analysis.h"

// While set (at start), each timbre colour widens the kept range of cepstral values.
extern bool g_TLTimbreRangeTracking;
extern float g_TLTimbreRangeLow;   // -100000 = unset
extern float g_TLTimbreRangeHigh;  // -100000 = unset

// Clears the highlight bit (0x04 of the note flags byte) of every note of the track (-1: current).
void TLClearNoteMarks(int32_t track);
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
