// The rip options dialog's choices that the ripping queue writes into each job, and the table of
// analysis presets they choose from (read by the dialog, which applies a preset to the
// application's analyses, and by the worker, which applies a job's preset to its own). The range
// to rip is `TLRipRangeStart`/`TLRipRangeEnd` (audio/audio_globals.h) and the reduce-threads
// choice `g_TLReduceThreads` (song/ripping_jobs.h). The record lives here, beside its reader;
// the rip options dialog sets it.
//
// Global record (rip_options.cpp, declared in song_globals.h): `RipMaxNotesChoice`, `RipDownmixToMono`; main
// thread. `TLResetRipOptionsForTests` puts them back to their start. `TLAskRipOptions` asks for them.
#pragma once

#include <array>
#include <cstdint>

// One analysis preset: the analysis' maximum-notes value (a count, or a code 0xFE00, 0xFF00,
// 0xFF01, 0xFF02), and the message keys of its name and description.
struct RipMaxNotesPreset {
  uint16_t analysisValue;
  const char* nameKey;
  const char* descriptionKey;
};
inline constexpr std::array<RipMaxNotesPreset, 7> RipMaxNotesPresets = {{
    {1, "MGS_Zuriva_MaxNotes_1", "MGS_TL_Zuriva_MaxNotes_Desc_1"},
    {0xFF00, "MGS_Zuriva_MaxNotes_5", "MGS_TL_Zuriva_MaxNotes_Desc_5"},
    {0xFF01, "MGS_Zuriva_MaxNotes_6", "MGS_TL_Zuriva_MaxNotes_Desc_6"},
    {0xFF02, "MGS_Zuriva_MaxNotes_7", "MGS_TL_Zuriva_MaxNotes_Desc_7"},
    {0, "MGS_Zuriva_MaxNotes_4", "MGS_TL_Zuriva_MaxNotes_Desc_4"},
    {12, "MGS_Zuriva_MaxNotes_3", "MGS_TL_Zuriva_MaxNotes_Desc_3"},
    {0xFE00, "MGS_Zuriva_MaxNotes_2", "MGS_TL_Zuriva_MaxNotes_Desc_2"},
}};
// The entry the rip options dialog does not list: row r shows entry r + (r >= 4 ? 1 : 0).
inline constexpr int RipHiddenPreset = 4;
// The rows listed.
inline constexpr int kRipPresetRows = 6;

// The preset entry of a listed row, and the row that shows an entry (the hidden entry and those
// after it: the row before).
int RipPresetEntryOfRow(int row);
int RipPresetRowOfEntry(int entry);
// The analysis value of a preset entry as a job's option word or the setting stores it (0 to 7;
// any entry past the table's last is read as the last).
uint16_t RipPresetValueOfChoice(uint32_t entry);

// Asks the user for the rip options (the shell's dialog, through
// `g_Hooks.ripOptionsDeclined`); true when accepted, as it is where no dialog is installed.
bool TLAskRipOptions();

// The chosen preset entry (`RipMaxNotesChoice`) and whether rips are mixed down to mono first.
void SetRipMaxNotesChoice(uint8_t entry);
void SetRipDownmixToMono(bool mono);

// Puts the rip options back to their start: preset row 0, mono on.
void TLResetRipOptionsForTests();
