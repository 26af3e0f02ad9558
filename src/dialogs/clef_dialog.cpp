// The clef picker's model and opener (clef_dialog.h).
#include "dialogs/clef_dialog.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "score/commands/score_create_commands.h"
#include "score/score_globals.h"
#include "score/theory/staff_respelling.h"

using host::ui::DialogField;
using host::ui::DialogFieldKind;
using host::ui::DialogForm;

// Lets the user pick a clef from a fixed table and has the score editor create it. A list position
// stands for the clef throughout, from the caret lookup to CreateClef, so the table's order
// matters.
int32_t ClefLastRow = 0;

namespace {
std::unique_ptr<ClefDialogModel> g_ClefDialogSlot;
}  // namespace

void ClefDialogModel::Load() {
  int32_t atCaret = -1;
  GetSelectedClefRow(&atCaret);
  // A row outside the table, such as the initial -1, leaves the last row in place. A valid one is
  // remembered even if the sheet is cancelled.
  if (atCaret >= 0 && atCaret < static_cast<int>(kClefPickerRows.size())) ClefLastRow = atCaret;
  row = ClefLastRow;
  rewriteNotes = g_RewriteNotes;
}

DialogForm ClefDialogModel::Form() const {
  DialogForm form = Dialog_NewForm("ClefDialog", "Clef", host::ui::DialogMode::Sheet, 300);
  std::vector<std::string> titles;
  for (const ClefRow& clef : kClefPickerRows) titles.emplace_back(clef.title);
  form.fields = {
      Dialog_PickerList(titles, row),
      host::ui::DialogField_Make("rewriteNotes", DialogFieldKind::Check, "Rewrite the following notes",
                                 rewriteNotes ? "1" : "0"),
  };
  Dialog_AddOkCancel(form);
  return form;
}

void ClefDialogModel::Take(const DialogField& field) {
  // An empty value means no selection; the resulting -1 makes Validate refuse OK.
  if (field.name == "tableView")
    row = field.value.empty() ? -1 : std::atoi(field.value.c_str());
  else if (field.name == "rewriteNotes")
    rewriteNotes = field.value == "1";
}

void ClefDialogModel::Apply() {
  ClefLastRow = row;
  // Set first, so the option already holds the user's choice while CreateClef runs.
  SetRewriteNotes(rewriteNotes);
  CreateClef(row);
}

void OpenClefDialog() { Dialog_RunModel(Dialog_NewInSlot(g_ClefDialogSlot)); }

void TLResetClefDialogForTests() {
  g_ClefDialogSlot.reset();
  ClefLastRow = 0;
}
