// The dialogs subsystem's process-wide records, declared together, and its one reset for tests.
#pragma once

#include <cstdint>
#include <string>

#include "platform/text/tchar.h"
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

// ---- Add bars dialog (add_bars_dialog.cpp, add_bars_dialog.h)

extern int32_t AddBarsCount;

// ---- Bar rest dialog (bar_rest_dialog.cpp, bar_rest_dialog.h)

extern int32_t BarRestLastCount;

// ---- Chord diagram dialog (chord_diagram_dialog.cpp, chord_diagram_dialog.h)

inline constexpr int kGuitarFrameBytes = 7;
extern uint8_t g_ChordGuitarFrame[kGuitarFrameBytes];

// ---- Chord diagram view (chord_diagram_view.cpp, chord_diagram_view.h)

struct ChordDiagramMetrics;  // chord_diagram_view.h
extern ChordDiagramMetrics g_ChordDiagramMetrics;

// ---- Clef dialog (clef_dialog.cpp, clef_dialog.h)

extern int32_t ClefLastRow;

// ---- Find replace dialog (find_replace_dialog.cpp, find_replace_dialog.h)

struct FindReplaceSettings;  // find_replace_dialog.h
extern FindReplaceSettings g_FindReplace;

// ---- Instrument setup dialog (instrument_setup_dialog.cpp, instrument_setup_dialog.h)

// The row of the staff that the next rename or creation is for; row r is staff slot r + 1.
extern int32_t InstSetupCurrentRow;

// ---- Key sig dialog (key_sig_dialog.cpp, key_sig_dialog.h)

extern int32_t KeySigCount;
extern uint8_t KeySigSharps;
extern int32_t KeySigMode;

// ---- Reverb dialog (reverb_dialog.cpp, reverb_dialog.h)

// The level as a percent, as the sheet last wrote it.
extern std::string ReverbPercentText;

// ---- Time sig dialog (time_sig_dialog.cpp, time_sig_dialog.h)

extern int32_t TimeSigForTracksFlag;
extern uint8_t TimeSigInvisible;

// ---- Transpose dialog (transpose_dialog.cpp, transpose_dialog.h)

extern int32_t TransposeDiatonic;
extern int32_t TransposeChromatic;
extern uint8_t TransposeDown;
extern uint8_t TransposeKeySigs;
extern int32_t TransposeTrackMode;

// ---- Tuplet dialog (tuplet_dialog.cpp, tuplet_dialog.h)

extern int32_t TupletNumber;
extern uint8_t TupletBracketFlag;

// Puts every mutable global of the dialogs subsystem back to its start (the reverb sheet's settings, the
// slots of the about box and the rip options dialog, the instrument chooser's, the new-recording dialog's
// and the preferences window's records, and every score sheet's remembered choices and slot),
// by the subsystem's per-file resets (dialogs_reset.cpp, kept apart so that the topic headers
// it includes never reach back to this header). Main thread, nothing of the subsystem running.
void ResetDialogsGlobals();
