// The song: one process-wide table of tracks with its count, the current track, the track marks
// and the track lock. Every subsystem reads and changes these records directly; whoever may run
// beside another thread holds `g_TLTrackLock` (recursive, always taken with an unbounded wait).
//
// Owner: the track store (track_table.cpp, note_list.cpp, note_operations.cpp). Other subsystems
// change tracks only through the track store's operations or under the track lock.
#pragma once

#include <cstdint>

#include "platform/tasks.h"
#include "platform/tchar.h"
#include "song/track_types.h"

// The song's tracks; slots at and above `g_TLTrackCount` are free.
extern TLTrack g_TLTracks[kTLTrackCapacity];
// Tracks in use (0 .. TLMaxTracks()).
extern uint32_t g_TLTrackCount;
// The current track; negative when there is none. A track argument of -1 means this track.
extern int32_t g_TLCurrentTrack;
// The settings the track table reads from memory (read at start-up by the settings readers):
// "TL Default Instrument" (default "Piano", 128 units with the terminator), copied into each new
// track's instrument name; "TL Metronome state" (default 1; 0, 1 or 2), which gives a new
// track's grid flags; "TL Metronome tempo" (default 120; values below 30 read as 120), the song
// tempo of a song without bar lines.
extern TCHAR g_TLDefaultInstrument[kTLNameUnits];
extern uint8_t g_TLMetronomeState;
extern int32_t g_TLMetronomeTempo;
// The song's tempo in beats per minute (default 120), stored in projects.
extern int32_t g_TLSongTempo;
// One byte per track: non-zero when the track is marked in the track list; moves with its record.
extern uint8_t g_TLTrackMarks[kTLTrackCapacity];
// When non-zero every note-list operation uses list 0 whatever list it is asked for.
extern uint8_t g_TLMergedNoteLists;
// The track lock (recursive). Take it with `Mutex_Lock(&g_TLTrackLock, kWaitForever)`.
extern MutexHandle g_TLTrackLock;

// The ten edit copies kept by the last pitch or level edit (freed by `TLFreeEditNoteCopies`).
inline constexpr int kTLEditNoteCopies = 10;
extern TLNoteAnalysis* g_TLEditNoteCopies[kTLEditNoteCopies];

// Frees every note, notation array, analysis, group and edit copy of the song and puts all the
// records above back to their start-up state (no tracks, no current track, no marks, lists not
// merged, default instrument "Piano", tempo 120). Working files are left alone. For tests and program start.
void TLResetSongForTests();

// Track-wide editing settings. The song's level threshold (0..200; 200 lets every note through; start value
// 100), saved in projects; `NotePassesLevelFilter` reads it for a threshold of -1.
extern float g_TLNoteLevelThreshold;
extern uint8_t g_TLAutoRhythmUpdate;    // on at start
extern uint8_t g_TLKeySetForAllTracks;  // set by SetKeySignatureAllTracks

// The song's one reset for tests (song_reset.cpp): `TLResetSongForTests`, the instrument models
// and store freed (none until start-up builds them), and the resets of the time base, note analysis and group
// globals, project file diagnostics, document record, ripping queue files, rip list, ripping jobs, the
// settings and rip options, the track-editing stand-ins, the waveform view's shared records and the
// song's stand-ins. Main thread, no rip running.
void ResetSongGlobals();
