// Import of Standard MIDI Files (format 0 and 1) into a new song: one track per track chunk with
// notes (format 1: every chunk after the first, the conductor chunk; format 0: the one chunk),
// built by the MIDI note tracker, with the file's first tempo and time signature and a bar grid
// at that tempo. Main thread.
//
// The file is read and checked whole before the song is touched (and the song is not touched while
// a recording or another opening runs: "ER_TLcapturing", "ER_TLopening"): a file that is not a MIDI file,
// a format the import does not take, a malformed or truncated file, an unsupported time
// signature or a song longer than kTLMidiMaxSongSeconds is refused with a message and leaves
// every track as it was. Later tempo and time-signature changes of the conductor chunk are
// ignored, with one warning each.
//
// Note times are the file's own times in seconds (ticks per quarter note at the first tempo, or
// SMPTE ticks); the bar grid follows the same exact tempo, and the song tempo is that tempo
// rounded to whole beats per minute.
#pragma once

#include <cstdint>

#include "platform/text/tchar.h"

// The longest song the import builds (seconds).
inline constexpr double kTLMidiMaxSongSeconds = 3.0 * 3600.0;

struct TLMidiImportResult {
  bool imported;         // the song now holds the file's tracks
  const char* errorKey;  // the message key shown when the file was refused; null on success and
                         // when the user kept the old song
};

// Opens the MIDI file at `path` into the tracks of a new song, showing a refusal through
// `Msg_Report`. This is the entry for the shell's open queue and the command line.
TLMidiImportResult TLOpenMidiFile(const TCHAR* path);

// The current track's notes, made by the MIDI note tracker, finished: sorted (chords grouped) and
// the track's rhythm transcribed; the note levels checked. Under the track lock.
void TLFinishMidiNotes();

// `TLOpenMidiFile` as the shell's open queue calls it: 1 when imported, 0 otherwise.
int32_t TLImportMidiFile(const TCHAR* path);

// Seconds of `ticks`: ticks / smpteProduct when the division is SMPTE (smpteProduct > 0), else
// ticks / ticksPerQuarter x 60 / tempoBpm.
double TLMidiTicksToSeconds(uint64_t ticks, uint32_t smpteProduct, uint32_t ticksPerQuarter, double tempoBpm);
