// The reverb sheet's settings, which the MIDI exports write into their files. The record lives
// here, beside its readers; the reverb sheet (dialogs) sets it.
//
// Global record (reverb_settings.cpp): `g_TLReverbOn`, `g_TLReverbLevel`; main thread.
// `TLResetReverbSettingsForTests` puts them back to their start.
#pragma once

#include <cstdint>

#include "export/export_globals.h"

// The reverb sheet's on switch and its level (0..127).
void TLSetReverbOn(bool on);
void TLSetReverbLevel(uint8_t level);

// Puts the reverb settings back to their start: off, level 40.
void TLResetReverbSettingsForTests();
