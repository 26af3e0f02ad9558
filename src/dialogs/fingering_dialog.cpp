// The fingering sheet's model and opener (fingering_dialog.h).
#include "dialogs/fingering_dialog.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/windows/windows.h"
#include "score/commands/score_editor.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/staff/staff_stream_editor.h"
#include "score/view/score_zoom_state.h"

using host::ui::DialogField;
using host::ui::DialogFieldKind;
using host::ui::DialogForm;

namespace {

// Edits five finger values packed as 4-bit halves in the score's edited object. Load unpacks them
// into menu indices, Form shows these, Take records new choices, and Apply packs them again and
// commits. The first menu has no "none", so its index is one below the value, while the others'
// index is the value itself; Load and Apply must keep the same shift. Both pass
// g_ScoreStreamVersion, which has to match the object's layout.
std::unique_ptr<FingeringDialogModel> g_FingeringDialogSlot;

const char* const kFieldNames[5] = {"f1", "f2", "f3", "f4", "f5"};

// f1 offers the fingers 1..5; the others also "none" (0) first.
const std::vector<std::string>& Items(int finger) {
  static const std::vector<std::string> first = {"1", "2", "3", "4", "5"};
  static const std::vector<std::string> others = {"none", "1", "2", "3", "4", "5"};
  return finger == 0 ? first : others;
}

// For n = 3 the byte is 2 + 1 = 3 before version 3 and 4 from it on; n = 2 shares that byte.
std::size_t NibbleByte(int n, int version) {
  return static_cast<std::size_t>(2 + n / 2 + (version >= 3 ? 1 : 0));
}

}  // namespace

int GetFingerNibble(const uint8_t* object, int n, int version) {
  const uint8_t byte = object[NibbleByte(n, version)];
  return n % 2 == 0 ? byte & 0x0F : byte >> 4;
}

void SetFingerNibble(uint8_t* object, int n, int value, int version) {
  uint8_t& byte = object[NibbleByte(n, version)];
  const auto nibble = static_cast<uint8_t>(value & 0x0F);
  // The mask keeps the neighbouring finger: storing 3 for an odd n in 0x21 gives 0x31.
  byte = n % 2 == 0 ? static_cast<uint8_t>((byte & 0xF0) | nibble)
                    : static_cast<uint8_t>((byte & 0x0F) | nibble << 4);
}

void FingeringDialogModel::Load() {
  const uint8_t* object = ScoreEditedObject();
  for (int n = 0; n < 5; ++n) {
    const int value = object == nullptr ? 0 : GetFingerNibble(object, n, g_ScoreStreamVersion);
    // A stored 3 selects item 2 for the first finger. A stored 0 would give -1, so it is raised to
    // item 0, and Apply then writes it back as 1.
    const int item = n == 0 ? std::max(0, value - 1) : value;
    // Four bits hold up to 15 but the menus end at 5, so a stored 9 shows as "5" and is saved as 5
    // on OK.
    items[static_cast<std::size_t>(n)] = std::min(item, static_cast<int>(Items(n).size()) - 1);
  }
}

DialogForm FingeringDialogModel::Form() const {
  DialogForm form = Dialog_NewForm("FingeringDialog", "Fingering", host::ui::DialogMode::Sheet, 260);
  for (int n = 0; n < 5; ++n) {
    form.fields.push_back(
        host::ui::DialogField_Make(kFieldNames[n], DialogFieldKind::Choice, "Finger " + std::to_string(n + 1),
                                   std::to_string(items[static_cast<std::size_t>(n)]), Items(n)));
  }
  Dialog_AddOkCancel(form);
  return form;
}

void FingeringDialogModel::Take(const DialogField& field) {
  for (int n = 0; n < 5; ++n) {
    const int item = std::atoi(field.value.c_str());
    // An index outside the finger's own menu is dropped and the former choice stays; 5 is valid
    // for f2 to f5 but not for f1.
    if (field.name == kFieldNames[n] && item >= 0 && item < static_cast<int>(Items(n).size()))
      items[static_cast<std::size_t>(n)] = item;
  }
}

void FingeringDialogModel::Apply() {
  uint8_t* object = ScoreEditedObject();
  // Load shows the first entries when there is no edited object; here there is nothing to write
  // to, so nothing is committed.
  if (object == nullptr) return;
  for (int n = 0; n < 5; ++n) {
    const int item = items[static_cast<std::size_t>(n)];
    SetFingerNibble(object, n, n == 0 ? item + 1 : item, g_ScoreStreamVersion);
  }
  CommitEditedObject(!ScoreNewItemFlag(), false, true, true, false);
  Window_Invalidate(g_ScoreZoom.scoreWindow);
}

int OpenFingeringDialog() { return Dialog_RunModel(Dialog_NewInSlot(g_FingeringDialogSlot)); }

void TLResetFingeringDialogForTests() { g_FingeringDialogSlot.reset(); }
