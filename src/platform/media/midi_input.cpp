// The MIDI input, forwarded to the host's (midi_input.h).
#include "platform/media/midi_input.h"

namespace MidiIn {

// Hands every call straight to `host::midi` and returns the host's result as it came, keeping no
// state. MidiInput_Open gives the input through `out`, and the other calls take that pointer until
// MidiInput_Close.
int MidiInput_Open(const char* clientName, MidiNoteCallback callback, void* user, MidiInput** out) {
  return host::midi::MidiInput_Open(clientName, callback, user, out);
}
std::string MidiInput_Address(const MidiInput* input) { return host::midi::MidiInput_Address(input); }
int MidiInput_Connect(MidiInput* input, const std::string& source) {
  return host::midi::MidiInput_Connect(input, source);
}
void MidiInput_Disconnect(MidiInput* input, const std::string& source) {
  host::midi::MidiInput_Disconnect(input, source);
}
void MidiInput_Close(MidiInput* input) { host::midi::MidiInput_Close(input); }

}  // namespace MidiIn
