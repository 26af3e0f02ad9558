// Score playback: the notation score from the caret, the selection or the paused position,
// written as "Temp0001" in the shared folder by the score MIDI export and played by the one MIDI
// player (audio/playback.h), with a null-event handler that follows the music: it switches to the
// page that sounds and redraws the staff band of the bar that sounds. It lives beside the export
// it writes through, above the audio subsystem whose player it shares.
//
// Global record (score_playback.cpp, declared in export_globals.h): `g_ScorePlayback`; where the
// played file starts within its page is the score's `g_ScorePlaybackStartSystem` and
// `g_ScorePlaybackStartBar` (the system and bar offsets). Main task only.
#pragma once

#include <cstdint>

struct NullEventBlock;

// Play, pause or resume the score.
void PlayPauseScore();
// Stop and forget the pause position.
void StopScorePlayback();
// With countPaused: true when a pause position is kept; else true while the MIDI player plays the
// score.
bool IsScorePlaying(bool countPaused);
// `GetScorePausePosition`: true when a pause position is kept; `seconds` gets it (from the start
// of the played file).
bool GetScorePausePosition(float* seconds);
// The follow display's null-event handler (`FollowScorePlayback`).
bool ScorePlaybackFollowTick(NullEventBlock* event, int64_t sequence);
// Redraws, for every played staff, the band of the staff row that holds `system`'s current bar.
void RedrawPlayingBar(int32_t system);

// Tests: the record back to its start.
void ResetScorePlaybackForTests();
