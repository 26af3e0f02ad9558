// The tuplet sheet's model and opener (tuplet_dialog.h).
#include "dialogs/tuplet_dialog.h"

#include <memory>

#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "score/commands/score_create_commands.h"
#include "score/commands/score_editor.h"

using host::ui::DialogField;
using host::ui::DialogFieldKind;
using host::ui::DialogForm;

// Models the tuplet sheet and hands its choices to the score editor. Load fills the model from the
// two remembered globals, Take collects the fields, and Apply parses the text and passes count,
// ratio and bracket on. Press handles the extra button, which changes brackets without reading the
// number.
int32_t TupletNumber = 3;
uint8_t TupletBracketFlag = 1;

namespace {

std::unique_ptr<TupletDialogModel> g_TupletDialogSlot;

// The field is read from at most 7 units.
constexpr std::size_t kTupletUnits = 8;

}  // namespace

void TupletParse(const std::string& text, int* count, int* ratio) {
  std::string cut = text;
  const std::size_t colon = cut.find(':');
  *ratio = 0;
  // The ratio is read before the text is cut at the colon. For "3:2" the colon is at 1, so the
  // ratio comes from "2" with limit 8 - 1 - 1 = 6 and the count from "3". A colon at position 7 or
  // later is ignored, which also keeps this limit at 1 or more.
  if (colon != std::string::npos && colon < kTupletUnits - 1) {
    *ratio = static_cast<int>(Dialog_FieldNumber(cut.substr(colon + 1), kTupletUnits - colon - 1));
    cut.resize(colon);
  }
  *count = static_cast<int>(Dialog_FieldNumber(cut, kTupletUnits));
}

void TupletDialogModel::Load() {
  // Only the count is remembered, so after "3:2" the sheet starts with "3".
  tuplet = std::to_string(TupletNumber);
  bracket = TupletBracketFlag != 0;
}

DialogForm TupletDialogModel::Form() const {
  DialogForm form = Dialog_NewForm("TupletDialog", "Tuplet", host::ui::DialogMode::Sheet, 340);
  DialogField number =
      host::ui::DialogField_Make("tuplet", DialogFieldKind::Text, "Tuplet (e.g. 3 or 3:2)", tuplet);
  // Matches the 7 units that TupletParse reads.
  number.widthChars = 7;
  form.fields = {
      number,
      host::ui::DialogField_Make("bracket", DialogFieldKind::Check, "Bracket tuplets", bracket ? "1" : "0"),
  };
  form.buttons.push_back({kTupletApplyToAll, "Apply to All", kDialogCancelled, false});
  Dialog_AddOkCancel(form);
  return form;
}

void TupletDialogModel::Take(const DialogField& field) {
  if (field.name == "tuplet")
    tuplet = field.value;
  else if (field.name == "bracket")
    bracket = field.value == "1";
}

void TupletDialogModel::Apply() {
  int count = 0;
  int ratio = 0;
  TupletParse(tuplet, &count, &ratio);
  TupletNumber = count;
  TupletBracketFlag = bracket ? 1 : 0;
  ApplyTupletDialog(count, ratio, TupletBracketFlag);
}

// Other buttons return true and go on as usual. Here only the bracket choice is stored and
// applied; `TupletNumber` keeps its old value because Apply has not run.
bool TupletDialogModel::Press(const std::string& button) {
  if (button != kTupletApplyToAll) return true;
  TupletBracketFlag = bracket ? 1 : 0;
  if (g_Hooks.setBracketTupletsSetting) g_Hooks.setBracketTupletsSetting(bracket);
  SetAllTupletBrackets(TupletBracketFlag);
  return false;
}

void OpenTupletDialog() { Dialog_RunModel(Dialog_NewInSlot(g_TupletDialogSlot)); }

void SetTupletBracketFlag(bool bracket) { TupletBracketFlag = bracket ? 1 : 0; }

void TLResetTupletDialogForTests() {
  // The values below repeat the initial ones at the top and must change with them.
  g_TupletDialogSlot.reset();
  TupletNumber = 3;
  TupletBracketFlag = 1;
}
