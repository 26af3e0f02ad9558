// The reverb sheet: the reverb depth the MIDI writers put into the files they write, as one of
// six room presets or another percentage, and whether reverb is used at all.
//
// Global records: the sheet's slot (reverb_dialog.cpp); the engine values it edits are
// `g_TLReverbOn` and `g_TLReverbLevel` (export/reverb_settings.h), and the percent text
// `ReverbPercentText`. Main task only.
#pragma once

#include <array>
#include <string>

#include "dialogs/dialog_model.h"
#include "dialogs/dialogs_globals.h"

// The presets' depths in percent: dead, small room, large room, concert hall, church, cathedral.
inline constexpr std::array<int, 6> kReverbPresetPercents = {0, 16, 32, 48, 64, 80};
// The choice that is no preset: the percentage field.
inline constexpr int kReverbOther = 6;

// The level (0..127) of a preset's percentage: percent x 1.27 rounded half up.
int ReverbPresetLevel(int preset);
// The level as the percent text shows it: "%d" of level x 100 / 127 + 0.5, truncated.
std::string ReverbPercentOfLevel(int level);

// The sheet's model (`ReverbDialogWindowController`).
class ReverbDialogModel : public DialogModel {
 public:
  int choice = kReverbOther;  // 0..5 a preset, kReverbOther the percentage field
  std::string otherValue;     // the percentage field's text
  bool useReverb = true;

  void Load() override;
  host::ui::DialogForm Form() const override;
  void Take(const host::ui::DialogField& field) override;
  void Apply() override;
};

// Opens the sheet over the main window (Play > Reverb).
void OpenReverbDialog();

// Forgets the slot and the percent text and puts the reverb settings back to their start (the
// tests' reset).
void TLResetReverbDialogForTests();
