// Export of the analysed tracks as a Standard MIDI File (format 1, 256 ticks per quarter note):
// a conductor track, one track chunk per MIDI channel in use and, with a count-in, a metronome
// track. Used by the waveform window's three MIDI save commands and by the playback of tracks
// through MIDI. Main thread (or the playback caller's thread); not re-entrant.
//
// Real-time mode places notes at their analysed times on a 50 ms grid (4/4 at 120 beats per
// minute: 512 ticks per second); with pitch bends each voice of a track may get a channel of its
// own and pitch bends and key pressure follow each note's analysed pitch and level. By-bars mode
// places notes by the notated values the rhythm transcription stored in them, at the song tempo
// and the current track's time signature.
//
// The file is built in memory and written through a temporary beside it renamed over `path`: an aborted
// or failed export leaves no file behind and the file that was at `path` untouched.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/text/tchar.h"
#include "song/track_types.h"

struct NoteSelection;

// The settings the export reads.
struct TrackMidiSettings {
  // The save panel's track choice: 0 the current track, 1 the marked tracks (all visible tracks
  // when none is marked), 2 all visible tracks.
  int32_t saveTrackChoice = 0;
  // The reverb sheet's: each channel track sets controller 91 to `reverbLevel` when on.
  bool reverbOn = false;
  uint8_t reverbLevel = 40;
};

// The settings in force: `g_TLSaveTrackChoice` (song/app_settings.h), `g_TLReverbOn` and
// `g_TLReverbLevel` (export/reverb_settings.h).
TrackMidiSettings TrackMidiSettingsFromGlobals();

// Writes the MIDI file with the settings in force (`ExportTracksMidiWith`).
bool ExportTracksMidi(const TCHAR* path, bool byBars, bool pitchBends, bool forPlayback,
                      bool currentTrackOnly, const NoteSelection* selection, float countIn, float start,
                      float end);
// Writes the MIDI file with `settings`. `start` and `end` are seconds (real-time) or bar
// positions (by bars); -1 is the beginning or the end. `countIn` in bars (0 none) also writes the
// General MIDI reset and the metronome track. Refused (false, nothing written) while a file is
// being opened, and, unless by bars without pitch bends, while audio or MIDI is recorded. With no
// track included and no count-in nothing is written and the result is `forPlayback`. False when
// the file could not be written (reported) or the user aborted (Escape) it.
bool ExportTracksMidiWith(const TrackMidiSettings& settings, const TCHAR* path, bool byBars, bool pitchBends,
                          bool forPlayback, bool currentTrackOnly, const NoteSelection* selection,
                          float countIn, float start, float end);

// trunc(127 x (max(level, 1) / 32767)^0.30103 + 0.5), raised to 32 in by-bars mode, within 1..127.
int32_t AmplitudeToVelocity(bool realTime, double level);

// Gives each note of the track (with a selection, each selected note; the others get slot 0) a
// voice slot 0..15 in `exportScratch`: the lowest slot whose note ends no later than 0.0001 s
// after this note starts; slot 0, not held, when all 16 are taken. Returns the highest slot
// taken + 1 (0 without notes).
int32_t AssignVoiceSlots(int32_t track, const NoteSelection* selection);

// The indexes of the track's list-0 notes ordered by start, then end (stable).
std::vector<uint32_t> SortNotesByStart(int32_t track);

// Ticks (1024 per whole note) of the note's tied notation values (`rests` false) or of the rests
// written before it (`rests` true; a rest of n whole bars adds n x ticksPerBar). A value of shift
// s lasts 8 << s ticks, each dot adding half the previous addition. Tuplet members before the
// group's last add value x normal / actual (truncated) to the result and to `*carry`; the last
// adds the group's exact length less `*carry` and clears it.
uint32_t SumNotationTicks(const TLNote* note, bool rests, uint32_t ticksPerBar, uint32_t* carry);

// True when the note's first part has no analysis, or its analysis has instrument 0 or 65535.
bool NoteLacksInstrument(const TLNote* note);
