// The score preview of the waveform window: one row per track, a note-mode track as its staves
// with the rhythm transcription's notation drawn on them. The glyph painter decides the stem
// direction of every notation part it draws and writes it into the track's notes; score
// creation reads those directions, so the create-score command runs one preview pass over the
// whole song (`ScorePreviewPass`, waveview_globals.h) before it builds the score.
//
// The records and the geometry are in preview_records.h. Main task only, under the track lock.
#pragma once

#include <cstdint>

#include "waveview/preview_records.h"

// Allocates the part list large enough for the largest count of notation parts on any staff of
// any note-mode track (at least one entry); `FreePreviewPartList` frees it.
PreviewPartList AllocPreviewPartList();
void FreePreviewPartList(PreviewPartList* list);

// The bar index in which a note starts (0 when it ends before bar 0 starts; the barline count
// when it starts after the last barline).
int32_t FindNoteStartBar(int32_t track, int32_t note);
// Fills the list with (note, part, bar) of every notation part of the staff's transcribed notes
// that pass the level filter, stably sorted by bar; returns the count (at most the capacity).
int32_t CollectStaffParts(int32_t track, int32_t staff, PreviewPartList* list);
// The earliest start among the note and the first notes of the beam group and the tuplet that
// its parts close.
float FindGroupStartTime(int32_t track, int32_t note, int32_t staff, int32_t voice);

// The barlines of the longest track mapped to the current track, the closing double barline and,
// on a track's first staff, the bar-overflow message.
void DrawPreviewBarlines(int32_t staffTop, RGBColor colour, int32_t track, int32_t staff, double songEnd,
                         const PreviewView& view, const PreviewCanvas& canvas);
// The overflow message of a track: "MGS_TLtoomanynotesinbar" or "MGS_TLtoomanyvoicesinbar" for
// the earlier of the first bar marked too full and the bar where the first note marked with too
// many voices starts; `bar` receives that bar's index. Null when there is none.
const char* ChooseOverflowMessage(int32_t track, int32_t* bar);

// Draws the staves of one note-mode track and everything on them; leaves in `clefRecords` the
// clef in effect at the view's start.
void DrawTrackStaves(int32_t track, int32_t staffX, int32_t staffEndX, int32_t rowTop, RGBColor colour,
                     StaffClefRecord* clefRecords, const PreviewView& view, const InstrumentClefInfo& clefs,
                     int32_t transposition, int32_t wholeRestStep, int32_t referenceTrack,
                     PreviewPartList* parts, const PreviewCanvas& canvas);
