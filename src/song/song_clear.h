// The song's reset: `ClearSong` empties the song (every track or one) and what depends on it,
// `StartNewSong` is its guarded front end for the user's commands, with the working-file and
// frame-count helpers they use and the hook the engine calls when an input run ends.
//
// Global records: none of its own. Writes the track store, the waveform view's shared records
// and the document record (song_globals.h); reaches the recording, the score builder, the
// waveform window and the discard questions through `g_Hooks`. `ClearSong` may be called
// from any task (it holds `g_TLTrackLock` over the reset); `StartNewSong` asks its questions only
// on the main task.
#pragma once

#include <cstdint>

// Empties the song. `track` below 0: every track (`TLRemoveAllTracks`); 0..32: that track only
// (its notes and analyses freed, the other tracks' notes and working files untouched); a track
// outside the table clears no notes. Always: the recording buffers released, the frame counts
// cleared, no track selected, current track 0, the pointer and playback state reset. Unless
// `keepEditState`: the undo store, the note selection with its time range and the project's path
// and names emptied, the waveform view's scrolls zeroed and its
// window told. Unless either keep flag is set, the working files are deleted (of every slot when
// all tracks are cleared, of that track's slot when one is). `unused` is ignored.
void ClearSong(bool keepWorkingFiles, bool keepEditState, int32_t unused, int32_t track);

// The user's "new song": cancels a waveview drag (with the pointer's drag), stops playback and, on the main
// task only, asks the waveform window (`ConfirmDiscardUnsavedWave`) and, with `askAboutScore`, the score
// window (`DiscardScore`) whether their unsaved work may go, each when its window exists. False
// when either refuses (the song is then untouched); else clears every track, keeping the working
// files when `keepWorkingFiles`, and gives true. From another task it never asks.
bool StartNewSong(bool askAboutScore, bool keepWorkingFiles);

// Zeroes the analysis frame count and the partial window of every track slot (`all`) or of the
// current track.
void ClearTrackFrameCounts(bool all);

// Deletes the "fw" and "ssk" working files of track slots 0 to 32 and "TL.wav" and "TEMP.fw" in
// the shared folder, each when it exists.
void DeleteWorkingFiles();

// Called by the engine when an input run ends or fails to start; nothing to do in this program.
void InputSessionEndedHook();

// The application input mode: neither a plug-in host nor the MIDI driver feeds the engine. It is
// also the rhythm-follow setting: note edits re-transcribe the rhythm only in this mode.
bool TLInApplicationMode();
