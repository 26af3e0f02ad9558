// The MIDI input: the stand-in for the platform's MIDI input port. A MIDI input is a client of the
// ALSA sequencer with one port that other clients may write to and connect to (a keyboard's port
// is connected to it, or a program sends to it); note-on and note-off events that reach the port
// are handed to the note callback on the input's own reader thread, in arrival order. A note-on of
// velocity 0 is a note-off. No sequencer (no /dev/snd/seq): the open fails with
// `kMidiNoSequencer`.
//
// Global records: none. An input is opened, connected and closed from one thread at a time (the
// engine's main thread); the callback runs on the reader thread and must not close the input.
#pragma once

#include <cstdint>
#include <string>

namespace host::midi {

inline constexpr int kMidiOk = 0;
inline constexpr int kMidiNoSequencer = -1;  // the sequencer cannot be opened
inline constexpr int kMidiFailed = -2;       // a port, a connection or the reader thread failed
inline constexpr int kMidiNoSource = -3;     // the source address names no port

struct MidiNoteEvent {
  bool on = false;   // a key goes down (else up)
  int key = 0;       // 0..127
  int velocity = 0;  // 0..127 (0 for a key going up)
};

using MidiNoteCallback = void (*)(void* user, const MidiNoteEvent& event);

struct MidiInput;  // opaque

// Opens a sequencer client named `clientName` with one input port and starts its reader thread.
// `*out` is the input on `kMidiOk`, null otherwise.
int MidiInput_Open(const char* clientName, MidiNoteCallback callback, void* user, MidiInput** out);
// The input port's sequencer address, "client:port".
std::string MidiInput_Address(const MidiInput* input);
// Connects the port `source` ("client:port", as the device list names it) to the input: a status.
int MidiInput_Connect(MidiInput* input, const std::string& source);
// Removes that connection (nothing when there is none).
void MidiInput_Disconnect(MidiInput* input, const std::string& source);
// Stops the reader thread and closes the client. Null does nothing.
void MidiInput_Close(MidiInput* input);

}  // namespace host::midi
