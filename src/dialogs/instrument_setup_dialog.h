// The instrument set-up sheet of the score: lists the staves by name and renames a staff, adds
// one, deletes an empty one and moves staff names up and down the list; names are chosen in the
// instrument chooser, which calls `RenameInstrumentStaff` on accept. Moving and deleting act at
// once: the sheet has only a Close button.
//
// Global records (instrument_setup_dialog.cpp): `InstSetupCurrentRow`, shared with the instrument
// chooser, and the sheet's slot. Main task only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/dialog_model.h"
#include "dialogs/dialogs_globals.h"
#include "platform/text/tchar.h"

// The sheet's own button names.
inline constexpr const char* kInstSetupClose = "close";

// The row deltas of the move buttons: top, up more, up, down, down more, bottom. The downward
// ones are one more than the rows moved (the target is the row before which the name is put).
inline constexpr int kMoveTop = -999999;
inline constexpr int kMoveUpMore = -4;
inline constexpr int kMoveUp = -1;
inline constexpr int kMoveDown = 2;
inline constexpr int kMoveDownMore = 5;
inline constexpr int kMoveBottom = 999999;

// The sheet's model (`InstSetupDialogWindowController`).
class InstSetupDialogModel : public DialogModel {
 public:
  std::vector<std::string> rows;
  int selected = -1;  // the selected row, -1 none

  void Load() override;
  host::ui::DialogForm Form() const override;
  // A row selected, or a button field pressed (the sheet's actions).
  void Take(const host::ui::DialogField& field) override;
  void Apply() override {}

  // `makeInstSetupDlg`: the rows of the staves, the current row selected.
  void MakeRows();
  // `move:` with a row delta.
  void Move(int delta);
  void Rename();
  void NewInstrument();
  void DeleteInstrument();
};

// Opens the instrument set-up sheet over the score window.
void OpenInstSetupDialog();

// Renames the staff of `InstSetupCurrentRow`, or creates it when that row is the row after the
// last staff (the instrument chooser's accept in mode 0). One score undo snapshot; with the
// rewrite-notes option the staff's notes are re-spelled for the new instrument's transposition
// first.
void RenameInstrumentStaff(const TCHAR* name);
// Moves the staff name of row `from` so that it stands before row `target` (0 .. staff count);
// only the names change places. The new current row, or -1 when nothing moves.
int MoveInstrumentStaff(int from, int target);
// Removes the staff of slot `slot` from the score (one undo snapshot): its stream is compacted to
// its layout marks and kept beyond the staves in use; the later staves move up one slot.
void DeleteInstrumentStaff(int slot);

void TLResetInstSetupDialogForTests();
