// The symbol picker's model and opener (symbol_dialog.h).
#include "dialogs/symbol_dialog.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "score/commands/score_create_commands.h"
#include "score/commands/score_editor.h"

using host::ui::DialogField;
using host::ui::DialogFieldKind;
using host::ui::DialogForm;

namespace {
// Lists the titles of kSymbolRows in one sheet; the picked row's index goes from the form through
// Take() and the range check to Apply(), which hands that row's code to the score editor.
std::unique_ptr<SymbolDialogModel> g_SymbolDialogSlot;
}  // namespace

DialogForm SymbolDialogModel::Form() const {
  DialogForm form = Dialog_NewForm("SymbolDialog", "Symbol", host::ui::DialogMode::Sheet, 280);
  std::vector<std::string> titles;
  for (const SymbolRow& symbol : kSymbolRows) titles.emplace_back(symbol.title);
  form.fields = {Dialog_PickerList(titles, row)};
  Dialog_AddOkCancel(form);
  return form;
}

void SymbolDialogModel::Take(const DialogField& field) {
  if (field.name == "tableView") row = field.value.empty() ? -1 : std::atoi(field.value.c_str());
}

// The row indexes the table unchecked, so Validate() must have accepted it first; an empty pick
// leaves -1 there.
void SymbolDialogModel::Apply() { ApplySymbolDialog(kSymbolRows[static_cast<std::size_t>(row)].code); }

void OpenSymbolDialog() { Dialog_RunModel(Dialog_NewInSlot(g_SymbolDialogSlot)); }

void TLResetSymbolDialogForTests() { g_SymbolDialogSlot.reset(); }
