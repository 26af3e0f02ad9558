// The audio and track engine's start-up, once per process.
//
// Global records: none of its own. Main task only, before any engine thread exists.
#pragma once

// Brings the engine into its initial state: the instrument models and their store. `recovering`:
// a crash recovery is about to refill the song, so the song is not cleared.
void InitAudioEngine(bool recovering);
