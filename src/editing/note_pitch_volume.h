// The Notes menu's pitch and volume commands on the selected notes of the current track
// (quantise, flatten, slides, vibrato, volume), the Edit menu's Strip Ends of Track and the
// transposition of a whole track, with their per-note helpers. Each menu command brackets its
// work with `BeginNoteEdit`/`EndNoteEdit` (one undo step, the track lock, progress) and walks the
// current selection in selection order.
//
// Global records read and written: the current track's notes and analyses (`g_TLTracks`), the
// current selection (`g_NoteSelectionList`), the note mode (`g_WaveviewNoteMode`: 4 notes view,
// 8 pitch-bend view), the pitch range of edits (`g_TLNotePitchRange`) and the edit copies
// (`g_TLEditNoteCopies`). Main thread only; every command does nothing while input is busy.
#pragma once

#include <cstdint>

// Notes > Pitch > Quantize: over the selected notes (every note of the current track with
// `wholeTrack`) that pass the level filter and are not percussive: in notes view each note's
// frames snap to their nearest semitones and the note to its own (`QuantizeNoteFrequency`); in
// pitch-bend view the pitch-correction effect (type 2, mode `value`) is added, or removed with
// `remove`. Notes without an analysis are left. An undo step first when `storeUndo`.
void TLQuantizeSelectedNotesPitch(int32_t value, bool wholeTrack, bool storeUndo, bool remove);
// Note `note` of the current track: its analysis frames set to its semitone F (`flatten`, frames
// above 32 Hz), shifted by F / its stored frequency (`shift`), or each snapped to its own nearest
// semitone (neither); the note's frequency becomes F and its pitch the whole semitone; detuning
// is re-marked and the joints with touching notes adjusted. Nothing without an analysis.
void QuantizeNoteFrequency(int32_t note, bool flatten, bool shift);
// Notes > Pitch > Flatten, Slide Up, Slide Down, Add Vibrato: one edit effect on each selected
// note with an analysis; only in pitch-bend view (notes view: nothing, no undo step).
void TLFlattenSelectedNotesPitch();
void TLSlideSelectedNotesUp();
void TLSlideSelectedNotesDown();
void TLAddVibratoToSelectedNotes(bool wholeTrack, bool storeUndo, bool remove);
// Notes > Volume > Set to 25/50/75/100 %: each halving of the percentage is -10 dB from 32767.
void SetSelectedNotesVolume(int32_t percent);
// Scales every harmonic of note `note` so that its level becomes the percentage's target.
void SetNoteVolumePercent(int32_t note, int32_t percent);
// Notes > Volume > +-3 dB, Double (+10 dB), Halve (-10 dB).
void ChangeSelectedNotesVolume(float decibels);
// Every component amplitude of note `note` (and its level) times the gain of `decibels`, each
// limited to 32767.
void ChangeNoteVolumeDb(int32_t note, float decibels);
// Edit > Strip Ends of Track: deletes the time before the first shown note and after the last
// shown notes of the current track ("ER_TLneed1note" for a track without notes).
void TLStripEndsOfTrack();
// Moves every note of `track` (-1: current) by `semitones`, each note that would leave the pitch
// range of edits keeping its pitch: stored frequency and pitch, the analysis with every harmonic,
// inharmonicity 0, phases re-aligned.
void TransposeTrackNotes(int32_t track, int32_t semitones);
