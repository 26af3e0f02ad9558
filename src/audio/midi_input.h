// The MIDI input and MIDI recording. The MIDI input is the program's own sequencer port
// (platform/media/midi_input.h), open from the engine's start to its shutdown: a keyboard or a program
// connected to it plays notes in, and the keys it holds are known. A MIDI recording (the record
// command with a MIDI source chosen, recording_devices.h) connects the chosen source to the port
// and turns what is played into notes of a track through the MIDI note tracker
// (midi_note_tracker.h), note by note as the keys go down and up.
//
// Global records (midi_input.cpp): the open input, the held keys (written on the input's reader
// thread, atomic) and the running MIDI recording (its source and start clock), with the flag
// `g_TLRecordingMidi` (song/audio_records.h). Main task, except the reader thread's posting.
#pragma once

#include <cstdint>
#include <string>

// Opens the MIDI input (a previous one is closed first) and makes the MIDI recorder when there is
// none. 0, or 1 when the input cannot be opened (no sequencer).
int32_t TLCreateMidiInput();
// Stops a MIDI recording that runs, then closes the MIDI input. Nothing when none is open.
void TLFreeMidiInput();
// The MIDI input's sequencer address ("client:port"), empty when none is open.
std::string TLMidiInputAddress();
// The keys held on the MIDI input: `keys[k]` is 1 while key k (0..127) is down, else 0.
void GetMidiInputKeys(uint8_t keys[128]);

// Starts a MIDI recording from the chosen MIDI source: the source connected to the input, an
// undo step, a new track (into the current one only when it holds no audio and no new track is
// asked for) named "MGS_TLTrack", the tracker emptied, the clock started. 0, or 1 when refused:
// "ER_TLnomidiinput" when the input is not open or the source cannot be connected.
int32_t TLStartMidiRecording(bool newTrack);
// One key on the MIDI input while a MIDI recording runs: the note of that key begins or ends
// `clockMs` (`Time_Milliseconds`) into the recording. Nothing when no MIDI recording runs.
void TLMidiInputNote(bool on, int32_t key, int32_t velocity, int32_t clockMs);
// Stops a MIDI recording: MIDI playback stopped, the source disconnected, the notes of the keys
// still held ended at the stop, the flag cleared, the track's notes sorted and its rhythm
// transcribed, the project backup saved in the application mode and the project marked changed.
// With no MIDI recording running only the flag is cleared. 0.
int32_t TLStopMidiRecording();
