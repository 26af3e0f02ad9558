// The audio and track engine's start-up, once per process.
//
// Global records: none of its own; it fills the engine's records (song, audio, analysis) and
// clamps the stored device choices in `g_ShellSettings`. Main task only, before any engine
// thread exists.
#pragma once

#include <cstdint>

// Brings the engine into its initial state, in this order: the current track's partial window
// zeroed; the level tables; the engine's shared locks (each made only when it does not exist
// yet); the project's path and names emptied; the synthesis sine table and the note selections;
// the song cleared keeping nothing, unless `recovering` (a crash recovery is about to refill it);
// the MIDI input and the recording devices, with the stored device choices clamped to them; the
// MIDI port control; the MIDI-driver mode when its flag is set; the instrument models and their
// store; the recording formats.
void InitAudioEngine(bool recovering);
