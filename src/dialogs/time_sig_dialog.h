// The time signature sheet: one of seven fixed metres or a custom one from two pop-ups, set in
// the score at the caret or, when the sheet was opened for the tracks, on every track of the song.
//
// Global records (time_sig_dialog.cpp): `TimeSigForTracksFlag` (1 when the sheet acts on the
// tracks; set by the opener's caller, cleared whenever the sheet ends), `TimeSigInvisible` (start
// 0) and the sheet's slot. Main task only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/dialog_model.h"
#include "dialogs/dialogs_globals.h"

// The radios, in the nib's order: common time, cut time, 2/2, 2/4, 3/4, 4/4, 6/8, custom.
enum class TimeSigRadio { kCommon, kCut, k22, k24, k34, k44, k68, kCustom };

// A radio's metre: numerator, denominator code (7 - log2 denominator), symbol flag.
struct TimeSigMetre {
  int numerator;
  int code;
  int symbol;
};
inline constexpr std::array<TimeSigMetre, 7> kTimeSigMetres = {{
    {4, 5, 1},
    {2, 6, 1},
    {2, 6, 0},
    {2, 5, 0},
    {3, 5, 0},
    {4, 5, 0},
    {6, 4, 0},
}};

// The custom pop-ups' items.
const std::vector<std::string>& TimeSigTopItems();
const std::vector<std::string>& TimeSigBottomItems();

// The radio that shows a metre (numerator, denominator code, symbol flag); kCustom when none does.
TimeSigRadio TimeSigRadioOf(int numerator, int code, int symbol);

// The sheet's model (`TimeSigDialogWindowController`).
class TimeSigDialogModel : public DialogModel {
 public:
  TimeSigRadio radio = TimeSigRadio::kCustom;
  int top = 0;     // the item chosen in sigTop (index)
  int bottom = 0;  // the item chosen in sigBottom (index)
  bool invisible = false;
  bool waveform = false;  // fixed at load

  void Load() override;
  host::ui::DialogForm Form() const override;
  void Take(const host::ui::DialogField& field) override;
  // A custom metre out of range beeps and keeps the sheet open.
  bool Validate() override;
  void Apply() override;
  void Cancel() override;
};

void OpenTimeSigDialog();
// Runs the sheet with `TimeSigForTracksFlag` set to `forTracks` (1: the tracks, 0: the score).
void RunTimeSigDialog(int32_t forTracks);

void TLResetTimeSigDialogForTests();
