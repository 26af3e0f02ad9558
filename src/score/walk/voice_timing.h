// Bar voice timing: keeping the running times of a staff's four voices in step where chords and
// rests begin together, counting the other voices full when the main voice fills the bar, and
// the played length of a tuplet. Lengths are ticks (1024 to a whole note).
//
// Global record (voice_timing.cpp): the four voice-activity flags, one set shared by every caller
// and kept between calls; a call that finds every voice time at 0 or below clears them (the
// first group of each bar). Main thread only. `ResetVoiceTimingForTests` clears them.
#pragma once

#include <cstdint>

// At a group of chords and rests that begin together: a voice that begins something while it
// was idle is brought up to the time of the sounding voices (when another voice is active),
// and the activity flags are set anew. `extra` (null: none), the caller's per-voice values kept
// beside the times, has a negative value of a voice so moved raised to 0.
void AlignVoiceTimes(int32_t times[4], const int32_t chordLengths[4], const int32_t restLengths[4],
                     int32_t extra[4]);

// When voice 0 (or else voice 1) lasts exactly `barLength` and no voice is longer, the other
// voices with positive times are counted full.
void SnapVoiceTimes(int32_t times[4], int32_t barLength);

// The played length of a tuplet of `count` notes (2 or more) written `written` ticks long: the
// time of the largest power of two below the count (at most 128); a power-of-two count takes
// one and a half times its written length.
int32_t TupletScaledValue(int32_t count, int32_t written);

// The activity flags as they stand (for tests), and their reset.
void VoiceActivityFlags(uint8_t flags[4]);
void ResetVoiceTimingForTests();
