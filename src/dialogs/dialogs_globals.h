// The dialogs subsystem's process-wide records, declared together, and its one reset for tests.
#pragma once

#include <cstdint>

#include "platform/tchar.h"
#include "song/track_types.h"

// ---- The instrument chooser (instrument_chooser.cpp)

// What the next opening of the chooser names (kInstMode..., instrument_chooser.h); set by its
// caller, back to 0 after an accept.
extern int32_t InstDialogMode;
// The language of the names: 0 English, 1 German, 4 Italian (start 0; not saved).
extern int32_t InstrumentNameLanguage;
// The family whose instruments are listed; kept between openings (start 0).
extern int32_t InstDialogSection;
// The name last accepted (127 units and the terminator).
extern TCHAR ChosenInstrumentName[kTLNameUnits];

// ---- The new-recording dialog (new_song_dialog.cpp)

// Working values: the tempo (beats per minute; 0 invalid), the time signature's top (0 invalid),
// the beat code of its bottom (7 - log2(bottom)), the common-time symbol (1: common or cut time).
extern int32_t NewSongTempo;
extern int32_t NewSongSigTop;
extern int32_t NewSongBeatCode;
extern int32_t NewSongCommonTime;
// 2 after the record button.
extern int32_t NewSongResult;
// Set by the caller: the tempo may come from the performance (start 1).
extern uint8_t NewSongAllowPerformanceTempo;

// ---- The preferences window (preferences_dialog.cpp)

// The engine's request being handled (`RequestPreferencesDialog`): its code and flag.
struct PreferencesRequest {
  bool handling = false;
  int32_t code = 0;
  int32_t flag = 0;
};
extern PreferencesRequest g_PreferencesRequest;

// Puts every mutable global of the dialogs subsystem back to its start (the reverb sheet's settings, the
// slots of the about box and the rip options dialog, the instrument chooser's, the new-recording dialog's
// and the preferences window's records, and every score sheet's remembered choices and slot),
// by the subsystem's per-file resets (dialogs_reset.cpp, kept apart so that the topic headers
// it includes never reach back to this header). Main thread, nothing of the subsystem running.
void ResetDialogsGlobals();
