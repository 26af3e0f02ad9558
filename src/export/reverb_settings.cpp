// The reverb settings record that the MIDI exports read (reverb_settings.h), with its start values.
#include "export/reverb_settings.h"

uint8_t g_TLReverbOn = 0;
uint8_t g_TLReverbLevel = 40;

void TLSetReverbOn(bool on) { g_TLReverbOn = on ? 1 : 0; }

void TLSetReverbLevel(uint8_t level) { g_TLReverbLevel = level; }

void TLResetReverbSettingsForTests() {
  g_TLReverbOn = 0;
  g_TLReverbLevel = 40;
}
