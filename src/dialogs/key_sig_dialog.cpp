// The key signature sheet's model and opener (key_sig_dialog.h).
#include "dialogs/key_sig_dialog.h"

#include <memory>

#include "dialogs/bar_rest_dialog.h"
#include "editing/track_operations.h"
#include "score/commands/score_create_commands.h"
#include "score/commands/score_editor.h"
#include "song/document_record.h"
#include "song/song_globals.h"
#include "song/undo_store.h"
#include "waveview/view_control.h"

using host::ui::DialogField;
using host::ui::DialogFieldKind;
using host::ui::DialogForm;

// The count and the kind of accidentals keep their last accepted values and fill the sheet when it
// opens again. They change only in `Apply`, so a cancelled sheet leaves them as they were.
int32_t KeySigCount = 1;
uint8_t KeySigSharps = 0;
int32_t KeySigMode = 0;

namespace {
std::unique_ptr<KeySigDialogModel> g_KeySigDialogSlot;
}  // namespace

void KeySigDialogModel::Load() {
  sharp = KeySigSharps != 0;
  number = std::to_string(KeySigCount);
}

DialogForm KeySigDialogModel::Form() const {
  DialogForm form = Dialog_NewForm("KeySigDialog", "Key Signature", host::ui::DialogMode::Sheet, 300);
  form.fields = {
      host::ui::DialogField_Make("type", DialogFieldKind::List, "", sharp ? "1" : "0", {"Flats", "Sharps"}),
  };
  for (DialogField& field : SheetNumberFields("Number of accidentals", 4, number, 0, 7))
    form.fields.push_back(std::move(field));
  Dialog_AddOkCancel(form);
  return form;
}

void KeySigDialogModel::Take(const DialogField& field) {
  if (field.name == "type" && (field.value == "0" || field.value == "1"))
    sharp = field.value == "1";
  else
    TakeSheetNumber(field, &number);
}

bool KeySigDialogModel::Validate() {
  // Tests the text as it stands in the field. `Apply` makes the same conversion without a range
  // check, so it relies on this having passed.
  const long count = Dialog_FieldNumber(number, kSheetNumberUnits);
  return count >= 0 && count <= 7;
}

void KeySigDialogModel::Apply() {
  KeySigCount = static_cast<int32_t>(Dialog_FieldNumber(number, kSheetNumberUnits));
  KeySigSharps = sharp ? 1 : 0;
  // The key as one signed number, flats below zero: 3 flats give -3 and 3 sharps give 3.
  const int key = sharp ? KeySigCount : -KeySigCount;
  if (KeySigMode == 0) {
    // The score command takes the key shifted to start at 0: 7 flats give 0, no accidentals 7, and
    // 7 sharps 14.
    CreateKeySignature(key + 7);
  } else if (KeySigMode == 1) {
    // Stored before the tracks change, so that the step holds their old key signatures.
    TLStoreUndoStep(nullptr, 0, -1);
    SetKeySignatureAllTracks(g_TLCurrentTrack, key);
    RefreshWaveview();
    SetProjectModified(0, g_TLCurrentTrack);
    KeySigMode = 0;
  }
}

// Without this, a later `OpenKeySigDialog` that sets no mode would still act on the tracks.
void KeySigDialogModel::Cancel() { KeySigMode = 0; }

void OpenKeySigDialog() { Dialog_RunModel(Dialog_NewInSlot(g_KeySigDialogSlot)); }

void RunKeySigDialog(int32_t mode) {
  KeySigMode = mode;
  OpenKeySigDialog();
}

void TLResetKeySigDialogForTests() {
  g_KeySigDialogSlot.reset();
  KeySigCount = 1;
  KeySigSharps = 0;
  KeySigMode = 0;
}
