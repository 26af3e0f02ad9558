// Purification of a transcribed track: notes are split where the pitch steps
// and where a re-attack raises the level, silent parts are trimmed, and every
// note is rated by how far its loudest overlapping neighbour masks it (the
// rating feeds the display's level filter).
//
// Main thread, under the track lock (taken by `TLPurifyTrackNotes` and
// `TLPurifyAudio`, recursive for the rest).
#pragma once

#include <atomic>
#include <cstdint>

// Whether `TLPurifyAudio` runs its extra pass: `g_TLPurifyExtraPass` (analysis_globals.h).

// Splits the current track's non-percussive notes at pitch steps and at
// re-attacks (7 dB over all harmonics, 14 dB over the fourth harmonic on),
// visiting the new pieces too, then re-sorts.
void TLSplitNotesAtChanges();
// 0 when the note is at least as loud as every overlapping neighbour (within a
// window of at least 0.2 s), else how far below the loudest one it lies, 30 dB
// and more giving 1.
float TLNoteMaskingDepth(int32_t track, int32_t note);
// The note level threshold that the rating sets (of the filter's full scale of 200): a note
// rated more than half the scale, 15 dB or more under its loudest neighbour, is hidden.
inline constexpr float kTLMaskedNoteThreshold = 100.0f;
// True when the note is a drum hit: its level falls at once from the peak of its first 0.035 s,
// 3 dB by 0.035 s after the peak and on at 120 dB a second to 0.1 s after it (to its end when it
// ends sooner, which must be at least 0.06 s after the peak), without holding on the way. A
// pitched note holds or decays slowly before it is let go. False for a note without analysis.
bool TLNoteIsDrumHit(int32_t track, int32_t note);
// True when the note is a harmonic of a note that sounds through it: its frequency lies within 0.3
// semitone of the 2nd to 8th harmonic of that note's, it starts with that note or after it (or
// a moment before it, below), and
// - starting at least 0.1 s after that note's attack and ending with it at the latest, it is
//   shorter than 0.1 s and quieter, or it ends with it (within 0.05 s) 6 dB or more under it: a
//   partial of a held note heard on its own for a moment or swelling (a reed's or a bow's); or,
//   at most half again as loud as that note, it brings no attack: the level at its frequency,
//   summed over the partials of the track's notes there, rises less than 3 dB from the 0.05 s
//   before its onset to the 0.05 s from it, or less than 8 dB unless a note of its pitch ends
//   there (a partial of a held organ chord or choir, swelling as its ranks or voices beat); where
//   the level there decays before its onset, as a struck string's partial does (falling by 3 dB or
//   more from 0.3 to 0.1 s before it, rising no more than 1 dB from one 0.05 s to the next), it
//   rises less than 3 dB to the louder of the 0.05 s from its onset and the next 0.05 s;
// - starting with its attack (up to 0.1 s after it) at its octave or twelfth, it ends with it
//   (within 0.05 s) and that note's level is at least a third of its own: the strong second or
//   third harmonic of a reed or a bright timbre (a much quieter note under it is no played one);
//   at most twice as loud, it may end up to 0.1 s apart, and a twelfth at least as loud as that
//   note may be found up to 0.025 s before it;
// - at its 4th to 8th harmonic, found with its attack (from 0.05 s before it to 0.1 s after), it
//   is at most half as loud and ends with it (within 0.12 s) or dies away within 0.3 s (ending with
//   that note at the latest): the high partial of a struck bar or string.
// A played note at a harmonic of a held one starts or ends on its own. False for a note without
// analysis.
bool TLNoteIsInnerHarmonic(int32_t track, int32_t note);
// Rates the notes of the track (-1: current) that end from 1 s before the first
// unrated note on (and before `limitSeconds` when it is above 0): rating byte =
// depth x 255 (255 for a drum hit, an inner harmonic, a string ringing on, `TLNoteIsRingingOn`, or
// the ghost of a note struck again, `TLNoteIsRestrikeGhost`),
// rated bit set. Sets the note level threshold
// to `kTLMaskedNoteThreshold` and returns it; a track with option bit 0x10 is left
// alone and `limitSeconds` returned.
float TLRateMaskedNotes(int32_t track, float limitSeconds);
// The clean-up pass over the current track: fits the frame count, splits the notes at pitch steps
// and re-attacks (the extra pass, while `g_TLPurifyExtraPass` is on), trims silent harmonics, keeps the
// pre-edit fundamentals in the detected series, refreshes every note's part-0 summary (clearing bit 0 of its
// flag byte), trims the quiet tails
// (`TLTrimNoteEnds`) and rates the masked notes. Shows the busy pointer and a progress text
// ("MGS_TLPurifyingAudio"), under the track lock. True.
bool TLPurifyAudio();
// Turns the extra pass of `TLPurifyAudio` on or off (`g_TLPurifyExtraPass`).
void TLSetPurifyExtraPass(bool on);
