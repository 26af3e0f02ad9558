// Notes struck again: where one note of a track holds a second attack of the same pitch (a key
// struck again, a tongued or bowed repeat), the level dips or decays and then jumps back up to
// the note's own loudness. The note is split there, so that repeated notes are not read as one.
//
// No global records of its own; reads and changes the current track's notes (song globals). Called
// on the wave-file open task inside the purification pass, under the track lock (recursive).
#pragma once

#include <cstdint>

// A second attack: from at least `kRestrikeDipDb` under the loudest level the note had before
// it, the level rises by `kRestrikeRiseDb` within `kRestrikeRiseSeconds` and reaches, within
// `kRestrikeReachSeconds`, at most `kRestrikeBelowPeakDb` under that loudest level.
inline constexpr float kRestrikeDipDb = 3.0f;
inline constexpr float kRestrikeRiseDb = 6.0f;
inline constexpr double kRestrikeRiseSeconds = 0.035;
inline constexpr double kRestrikeReachSeconds = 0.1;
inline constexpr float kRestrikeBelowPeakDb = 4.0f;

// The index of the first frame of a second attack in a note's frame levels (dB, `count` frames),
// or -1 when there is none. Both pieces keep at least `minimum` frames.
int32_t TLRestrikeIndex(const float* levelsDb, int32_t count, int32_t minimum, int32_t riseFrames,
                        int32_t reachFrames);
// Splits every non-percussive note of the current track at its second attacks (the pieces are
// looked at again), then re-sorts the notes.
void TLSplitNotesAtRestrikes();
