// The transpose sheet: transposes by a diatonic interval with a chromatic alteration, up or
// down, the staves of the score or, when the sheet was opened for the tracks, the tracks of the
// song; and `TransposeWithReader`, the transposing score walk over one staff.
//
// Global records (transpose_dialog.cpp): the remembered choices `TransposeDiatonic` (start 7),
// `TransposeChromatic` (start 1), `TransposeDown` (start 0), `TransposeKeySigs` (start 1);
// `TransposeTrackMode` (1: the sheet acts on the tracks; set by the opener's caller when the
// waveform window is visible, read once when the sheet loads) and the sheet's slot. Main task
// only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/dialog_model.h"
#include "dialogs/dialogs_globals.h"

// The interval of the sheet's choices: (steps, 1 - chromatic) upward, (-steps, chromatic - 1)
// downward.
void TransposeInterval(bool down, int diatonic, int chromatic, int* steps, int* alteration);

// Runs the transposing walker (chord symbols, diagrams and TAB chords) over staff `staff`
// (0-based; stream staff + 1) with the pass flag; a walk that fails shows "ER_transpose".
void TransposeWithReader(bool down, int staff, int diatonic, int chromatic, bool pass);

// The track transposition: every note of `track` by the interval of `diatonic` steps and the
// chromatic index `chromatic` (IntervalSemitones' quality), down when `down` is set; with
// `transposeKeys` the track's key signature moves along the circle of fifths by the same
// interval. Inside an edit that holds `g_TLTrackLock`; the caller stores the undo step.
void TransposeTrackByDialogInterval(bool down, bool transposeKeys, int32_t track, int32_t diatonic,
                                    int32_t chromatic);

// The sheet's model (`TransposeDialogWindowController`).
class TransposeDialogModel : public DialogModel {
 public:
  bool trackMode = false;  // fixed at load
  std::vector<std::string> scopeItems;
  int scope = 0;
  int diatonic = 7;
  int chromatic = 1;
  bool down = false;
  bool keySigs = true;

  void Load() override;
  host::ui::DialogForm Form() const override;
  void Take(const host::ui::DialogField& field) override;
  // `TransposeDlgOK`: false (after a beep) for a staff beyond the score's last.
  bool Validate() override;
  void Apply() override {}
};

void OpenTransposeDialog();
// Runs the sheet with `TransposeTrackMode` set to `trackMode` (1: the tracks, 0: the score).
void RunTransposeDialog(int32_t trackMode);

void TLResetTransposeDialogForTests();
