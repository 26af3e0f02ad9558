// The one MIDI file player of the process: FluidSynth's file player with a General MIDI SoundFont
// (FluidR3_GM when installed, else TimGM6mb), sounding through ALSA, written to a WAV file
// (FluidSynth's file renderer), or nowhere (null). Without a device the player still "plays": its
// position runs on the engine's clock (host/clock.h) for the file's duration, so a follow display
// moves at real time and the end is seen when the music would have ended.
//
// The file output renders the whole file at once, when playing starts, to a temporary beside it and renames
// it over the path (16-bit stereo, 44,100 Hz); the play then lasts the file's duration on the
// clock, like the null output.
//
// Global records (midi_player.cpp): the output choice, the SoundFont path and the one player.
// Main task only.
#pragma once

#include <string>

namespace host {

enum class MidiOutput { kAlsa, kFile, kNull };

// Where the player sounds from the next `MidiPlayer_Play` on; `wavePath` (UTF-8) for kFile. The
// null output until a program chooses (the windowed program chooses ALSA).
void MidiPlayer_SetOutput(MidiOutput output, const std::string& wavePath = {});
MidiOutput MidiPlayer_GetOutput();

// The SoundFont loaded by the next `MidiPlayer_Load` (empty: the installed default). The path
// the player uses: the one set, else FluidR3_GM, else TimGM6mb; empty when none is installed.
void MidiPlayer_SetSoundFont(const std::string& path);
std::string MidiPlayer_SoundFontPath();

// Releases the previous player and loads the Standard MIDI File at `midiPath` (UTF-8). False
// when FluidSynth cannot read it or no SoundFont loads (the ALSA and file outputs need one).
bool MidiPlayer_Load(const std::string& midiPath);

enum class MidiPlayResult {
  kPlaying,   // sounding (ALSA) or written to the file
  kNoDevice,  // nothing sounds (null output, or ALSA refused); the clock runs as if it played
  kFailed,    // nothing loaded, or the file could not be written
};
// Starts the loaded file from its beginning.
MidiPlayResult MidiPlayer_Play();
// Stops at once; the loaded file stays loaded.
void MidiPlayer_Stop();
// True from a successful play until the music ends (by the clock without a device) or a stop.
bool MidiPlayer_IsPlaying();
// The loaded file's duration in seconds (0 when none is loaded).
double MidiPlayer_DurationSeconds();
// Releases everything (tests; the output choice and SoundFont are kept).
void MidiPlayer_Release();

}  // namespace host
