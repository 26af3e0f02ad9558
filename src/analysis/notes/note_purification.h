// Purification of a transcribed track: notes are split where the pitch steps
// and where a re-attack raises the level, silent parts are trimmed, and every
// note is rated by how far its loudest overlapping neighbour masks it (the
// rating feeds the display's level filter).
//
// Main thread, under the track lock (taken by `TLPurifyTrackNotes` and
// `TLPurifyAudio`, recursive for the rest).
#pragma once

#include <cstdint>

// Splits the current track's non-percussive notes at pitch steps and at
// re-attacks (7 dB over all harmonics, 14 dB over the fourth harmonic on),
// visiting the new pieces too, then re-sorts.
void TLSplitNotesAtChanges();
// 0 when the note is at least as loud as every overlapping neighbour (within a
// window of at least 0.2 s), else how far below the loudest one it lies, 30 dB
// and more giving 1.
float TLNoteMaskingDepth(int32_t track, int32_t note);
// Rates the notes of the track (-1: current) that end from 1 s before the first
// unrated note on (and before `limitSeconds` when it is above 0): rating byte =
// depth x 255, rated bit set. Sets the note level threshold to 130 and returns
// it; a track with option bit 0x10 is left alone and `limitSeconds` returned.
float TLRateMaskedNotes(int32_t track, float limitSeconds);
// The clean-up pass over the current track: fits the frame count, splits the notes at pitch steps
// and re-attacks, trims silent harmonics, keeps the pre-edit fundamentals in the detected series,
// refreshes every note's part-0 summary (clearing bit 0 of its flag byte), trims the quiet tails
// (`TLTrimNoteEnds`) and rates the masked notes. Shows the busy pointer and a progress text
// ("MGS_TLPurifyingAudio"), under the track lock. True.
bool TLPurifyAudio();
