// The application's settings: read once at start-up from the preference store into the engine's
// globals and written back once at shutdown.
//
// Two sections, "General settings" and "Global settings", each with the shell's keys and the
// audio engine's keys, so four loaders and four savers. Start-up order: `LoadGeneralSettings`,
// `TLLoadGeneralSettings`, `LoadGlobalSettings`, `TLLoadGlobalSettings` (`Shell_LoadSettings` runs
// them after adding the sibling product's suite). Shutdown order: `SaveGlobalSettings`,
// `SaveGeneralSettings`, `TLSaveGlobalSettings`, `TLSaveGeneralSettings` (`Shell_SaveSettings`).
//
// A key that is missing or holds a value that cannot be read takes its default and leaves the
// others as stored; booleans count as set when the stored text is "True" without regard to case.
// Values out of range are corrected only where the key's rule says so.
//
// Where the values go: the engine's own globals where one exists (the song's default instrument,
// metronome, recent files, rip options, same-instrument switch, MIDI driver mode and the waveform view's
// modes; the drawing layer's transparencies, the score's tablature rhythm flag, the score MIDI output's
// three settings; the stored time signature is set on the current track, and the current track's is
// written back); every other value is held in `g_ShellSettings` (settings_record.h, declared in
// shell_globals.h). An empty "Open Directory" or "Save Directory" sends both panels, and an empty "TL Save
// Directory" the track saving, to the Documents folder's "MGS_myrecordedmusic" sub-folder, which is made
// when missing. Main task only.
#pragma once

// The loaders, in the start-up order.
void LoadGeneralSettings();
void TLLoadGeneralSettings();
void LoadGlobalSettings();
void TLLoadGlobalSettings();

// The savers. Each returns the number of keys that could not be written (the file then keeps
// what it held before each failed write).
int SaveGlobalSettings();
int SaveGeneralSettings();
int TLSaveGlobalSettings();
int TLSaveGeneralSettings();
// The setting "Bracket tuplets" (and its copy) set to `bracket`, as the tuplet sheet's Apply to
// All keeps its choice.
void SetBracketTupletsSetting(bool bracket);

// Adds the sibling product's suite, then runs the four loaders in the start-up order.
void Shell_LoadSettings();

// Runs the four savers in the shutdown order and reports a failure once (`Msg_ReportText`).
// Returns the number of keys that could not be written.
int Shell_SaveSettings();

// Puts `g_ShellSettings` back to its start.
void ResetShellSettings();
