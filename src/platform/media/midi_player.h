// The MIDI file player as the engine uses it: the host's FluidSynth player (host/midi_player.h)
// under the platform's names. The engine above the platform uses these, never the host layer
// itself. Main task only.
#pragma once

#include "host/midi_player.h"

using MidiOutput = host::MidiOutput;
using MidiPlayResult = host::MidiPlayResult;
using host::MidiPlayer_DurationSeconds;
using host::MidiPlayer_GetOutput;
using host::MidiPlayer_IsPlaying;
using host::MidiPlayer_Load;
using host::MidiPlayer_Play;
using host::MidiPlayer_Release;
using host::MidiPlayer_SetOutput;
using host::MidiPlayer_SetSoundFont;
using host::MidiPlayer_Stop;
