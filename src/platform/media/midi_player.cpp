// The MIDI file player, forwarded to the host's (midi_player.h).
#include "platform/media/midi_player.h"

// Hands every call straight to the host's player. No call takes a handle, so all callers share the
// one player. The `host::` qualifier is essential: a bare MidiPlayer_Play() inside its own wrapper
// would call itself without end.
void MidiPlayer_SetOutput(MidiOutput output, const std::string& wavePath) {
  host::MidiPlayer_SetOutput(output, wavePath);
}
MidiOutput MidiPlayer_GetOutput() { return host::MidiPlayer_GetOutput(); }
void MidiPlayer_SetSoundFont(const std::string& path) { host::MidiPlayer_SetSoundFont(path); }
bool MidiPlayer_Load(const std::string& midiPath) { return host::MidiPlayer_Load(midiPath); }
MidiPlayResult MidiPlayer_Play() { return host::MidiPlayer_Play(); }
void MidiPlayer_Stop() { host::MidiPlayer_Stop(); }
bool MidiPlayer_IsPlaying() { return host::MidiPlayer_IsPlaying(); }
double MidiPlayer_DurationSeconds() { return host::MidiPlayer_DurationSeconds(); }
void MidiPlayer_Release() { host::MidiPlayer_Release(); }
