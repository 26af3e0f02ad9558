// The MIDI input as the engine uses it: the host's sequencer input (host/midi_input.h) under the
// platform's name `MidiIn`. The engine above the platform uses this, never the host layer itself.
#pragma once

#include "host/midi_input.h"

namespace MidiIn = host::midi;
