// The add bars sheet: how many bars to insert into tracks of the song, into which tracks, and
// whether the new bars are filled with notes; runs the track editor's insert-bars operation.
//
// Global records (add_bars_dialog.cpp): `AddBarsCount` (start 2) and the sheet's slot. Main task
// only.
#pragma once

#include <cstdint>
#include <string>

#include "dialogs/dialog_model.h"
#include "dialogs/dialogs_globals.h"

// The track choices, as the scope `TLInsertBars` takes.
enum class AddBarsTracks { kCurrent = 0, kSelected = 1, kAll = 2 };

// The sheet's model (`AddBarsDialogWindowController`): opens with the current track and filling
// on; only the count is remembered.
class AddBarsDialogModel : public DialogModel {
 public:
  std::string number;
  AddBarsTracks tracks = AddBarsTracks::kCurrent;
  bool selectedEnabled = false;  // some track is selected
  bool fillWithNotes = true;

  void Load() override;
  host::ui::DialogForm Form() const override;
  void Take(const host::ui::DialogField& field) override;
  // 1..1023, else the sheet stays open without a sound.
  bool Validate() override;
  void Apply() override;
};

void OpenAddBarsDialog();

void TLResetAddBarsDialogForTests();
