// The rip options record that the ripping queue reads (rip_options.h), with its start values, and
// the asking for them.
#include "song/rip_options.h"

#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "song/song_globals.h"

uint8_t RipMaxNotesChoice = 0;
uint8_t RipDownmixToMono = 1;

void SetRipMaxNotesChoice(uint8_t entry) { RipMaxNotesChoice = entry; }

void SetRipDownmixToMono(bool mono) { RipDownmixToMono = mono ? 1 : 0; }

void TLResetRipOptionsForTests() {
  RipMaxNotesChoice = 0;
  RipDownmixToMono = 1;
}

int RipPresetEntryOfRow(int row) { return row >= RipHiddenPreset ? row + 1 : row; }

int RipPresetRowOfEntry(int entry) { return entry >= RipHiddenPreset ? entry - 1 : entry; }

uint16_t RipPresetValueOfChoice(uint32_t entry) {
  return RipMaxNotesPresets[entry < RipMaxNotesPresets.size() ? entry : RipMaxNotesPresets.size() - 1]
      .analysisValue;
}

bool TLAskRipOptions() { return g_Hooks.ripOptionsDeclined() == 0; }
