// The MIDI input as the engine uses it: the host's sequencer input (host/midi_input.h) behind the
// platform's own functions in `MidiIn`, each forwarding to the host's function of the same name
// (midi_input.cpp). The engine above the platform calls these, never the host layer itself; the
// host's event and port types and result codes are still named here.
#pragma once

#include <string>

#include "host/midi_input.h"

namespace MidiIn {

using host::midi::kMidiFailed;
using host::midi::kMidiNoSequencer;
using host::midi::kMidiNoSource;
using host::midi::kMidiOk;
using host::midi::MidiInput;
using host::midi::MidiNoteCallback;
using host::midi::MidiNoteEvent;

int MidiInput_Open(const char* clientName, MidiNoteCallback callback, void* user, MidiInput** out);
std::string MidiInput_Address(const MidiInput* input);
int MidiInput_Connect(MidiInput* input, const std::string& source);
void MidiInput_Disconnect(MidiInput* input, const std::string& source);
void MidiInput_Close(MidiInput* input);

}  // namespace MidiIn
