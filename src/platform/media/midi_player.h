// The MIDI file player as the engine uses it: the host's FluidSynth player (host/midi_player.h)
// behind the platform's own functions, each forwarding to the host's function of the same name
// (midi_player.cpp). The engine above the platform calls these, never the host layer itself; the
// host's output and result kinds are still named here. Main task only.
#pragma once

#include <string>

#include "host/midi_player.h"

using MidiOutput = host::MidiOutput;
using MidiPlayResult = host::MidiPlayResult;

// An output kind is the host's type, so an unqualified call also finds the host's function of
// this name: call it as ::MidiPlayer_SetOutput.
void MidiPlayer_SetOutput(MidiOutput output, const std::string& wavePath = {});
MidiOutput MidiPlayer_GetOutput();
void MidiPlayer_SetSoundFont(const std::string& path);
bool MidiPlayer_Load(const std::string& midiPath);
MidiPlayResult MidiPlayer_Play();
void MidiPlayer_Stop();
bool MidiPlayer_IsPlaying();
double MidiPlayer_DurationSeconds();
void MidiPlayer_Release();
