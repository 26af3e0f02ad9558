// The export subsystem's process-wide records, declared together (each defined in the file named in
// its section, its type in that file's header), and its one reset for tests. Where score playback
// starts and its rhythm style are the score's records (score/score_globals.h).
#pragma once

#include <cstdint>

// ---- Score MIDI export (score_midi_export.cpp)
// The espressivo level the Play menu chose (-1..3).
extern int8_t g_PlayEspressivo;
// The settings of the score's MIDI output: "One voice per MIDI track", "Optimise MIDI for
// playback" and "Playback Ignores repeats", read at start-up and written at quit by the shell's
// settings, read by every export (`ScoreMidiOptionsFromSettings`). Main thread.
struct ScoreMidiSettings {
  bool oneVoicePerTrack = false;
  bool optimise = true;
  bool ignoreRepeats = false;
};
extern ScoreMidiSettings g_ScoreMidiSettings;

// ---- Score playback (score_playback.cpp)
// The play buttons' states: 0 stopped, 1 paused, 2 playing.
struct ScorePlaybackRecord {
  float pausePosition = -1;  // seconds from the start of the played file; -1 none
  int32_t startClock = 0;    // Time_Centiseconds when the player started
  int32_t startPage = 0;     // page (from 1) on which the played file starts
  int32_t shownSystem = -1;  // system and bar shown as sounding; -1 none
  int32_t shownBar = -1;
  uint8_t staffPlayFlags[65] = {};  // per staff slot: 1 played (slot 0 holds no staff)
  int32_t button = 0;               // the score window's play button
};
extern ScorePlaybackRecord g_ScorePlayback;

// ---- Reverb settings (reverb_settings.cpp, reverb_settings.h)

// The reverb sheet's on switch and its level (0..127).
extern uint8_t g_TLReverbOn;
extern uint8_t g_TLReverbLevel;

// Puts every mutable global of the export subsystem back to its start (the staff abbreviation cache,
// the reverb settings, the Play menu's espressivo, the MIDI output settings and score playback), by the
// subsystem's per-file resets (export_reset.cpp, kept apart so that the topic headers it includes never reach
// back to this header). Main thread, nothing of the subsystem running.
void ResetExportGlobals();
