// Transposing notes from the waveform window's keys: one note (`TransposeNote`), a frame range of
// its analysed pitch (`ScaleNotePartFrequency`), and the Up and Down commands on the selected
// notes (`WaveviewTranspose`).
//
// Global records: the current track's notes, the current selection, the edit copies of the last
// pitch edit (`g_TLEditNoteCopies`, `g_NoteEditReference`). Main thread only; the command holds the
// track lock through its note edit.
#pragma once

#include <cstdint>

struct TLNote;

// Multiplies the analysed fundamental (and harmonics) of frames first .. last - 1 of the note's
// part-0 analysis by 2^(semitones / 12); -1 for either bound: the note's own first or last frame.
// A note without analysis is left alone.
void ScaleNotePartFrequency(TLNote* note, int32_t firstFrame, int32_t lastFrame, float semitones);

// Transposes note `note` of `track` by `semitones`, cut so that its pitch stays inside the
// analysis pitch range (the note numbers of 21 Hz and 4186 Hz once the track has frames, else 24
// to 97). Shifts under 0.01 semitone, percussive notes and notes of fixed pitch are left alone.
// With `adjustJoined` the pitch curves of the notes joined to it follow (`joinOption` is their
// search direction); with `recalculate` (and no live input mode) the notes are re-sorted, the
// note's rhythm span re-transcribed and, when exactly one note of the current track is selected,
// that note played (`TLAuditionNote`).
void TransposeNote(int32_t track, int32_t note, float semitones, bool recalculate, uint8_t joinOption,
                   int32_t firstFrame = -1, int32_t lastFrame = -1, bool adjustJoined = true,
                   bool remapHarmonics = false);

// Up and Down (+1, -1 semitone) and Command-Up and Command-Down (+12, -12) on the selected notes:
// one note edit with an undo step, then the span of the transposed notes re-transcribed. Nothing
// in time-range mode, with an empty selection, while input is busy or tracks play.
void WaveviewTranspose(float semitones);
