// The add bars sheet's model and opener (add_bars_dialog.h).
#include "dialogs/add_bars_dialog.h"

#include <cstdlib>
#include <memory>

#include "dialogs/bar_rest_dialog.h"
#include "editing/bar_insertion.h"
#include "song/song_globals.h"

using host::ui::DialogField;
using host::ui::DialogFieldKind;
using host::ui::DialogForm;

// The count last applied. It outlives the model, so the next opening starts from it.
int32_t AddBarsCount = 2;

namespace {
std::unique_ptr<AddBarsDialogModel> g_AddBarsDialogSlot;
}  // namespace

// Only the count carries over from the last applied run; the track choice and the fill option
// return to their defaults at each load.
void AddBarsDialogModel::Load() {
  number = std::to_string(AddBarsCount);
  selectedEnabled = false;
  for (uint32_t t = 0; t < g_TLTrackCount; ++t)
    if (g_TLTrackMarks[t] != 0) selectedEnabled = true;
  tracks = AddBarsTracks::kCurrent;
  fillWithNotes = true;
}

DialogForm AddBarsDialogModel::Form() const {
  DialogForm form = Dialog_NewForm("AddBarsDialog", "Insert Bars", host::ui::DialogMode::Sheet, 300);
  // The selected-tracks row is offered only when a track is selected.
  std::vector<std::string> rows = {"Current track", "Selected tracks", "All tracks"};
  // The row is relabelled, not removed, because row numbers are cast to AddBarsTracks: without it,
  // "All tracks" would move from row 2 to row 1.
  if (!selectedEnabled) rows[1] += " (none selected)";
  form.fields = SheetNumberFields("Number of bars", 6, number, 1, 1023);
  form.fields.push_back(host::ui::DialogField_Make("track", DialogFieldKind::List, "",
                                                   std::to_string(static_cast<int>(tracks)), rows));
  form.fields.push_back(host::ui::DialogField_Make("fillWithNotes", DialogFieldKind::Check, "Fill with notes",
                                                   fillWithNotes ? "1" : "0"));
  Dialog_AddOkCancel(form);
  return form;
}

void AddBarsDialogModel::Take(const DialogField& field) {
  if (TakeSheetNumber(field, &number)) return;
  if (field.name == "track") {
    const int row = std::atoi(field.value.c_str());
    // The empty test is needed because atoi gives 0 for an empty text, which would pass as the
    // first row.
    if (field.value.empty() || row < 0 || row > 2) return;
    // A refused choice leaves `tracks` as it was, so the next form shows the earlier row again.
    if (row == static_cast<int>(AddBarsTracks::kSelected) && !selectedEnabled) return;
    tracks = static_cast<AddBarsTracks>(row);
  } else if (field.name == "fillWithNotes") {
    fillWithNotes = field.value == "1";
  }
}

bool AddBarsDialogModel::Validate() {
  // The same limits as the field in Form: 1 and 1023 pass, 0 and 1024 fail.
  const long count = Dialog_FieldNumber(number, kSheetNumberUnits);
  return count >= 1 && count <= 1023;
}

void AddBarsDialogModel::Apply() {
  // No range check is made here, so Validate must have passed first.
  AddBarsCount = static_cast<int32_t>(Dialog_FieldNumber(number, kSheetNumberUnits));
  TLInsertBars(AddBarsCount, static_cast<int32_t>(tracks), fillWithNotes);
}

void OpenAddBarsDialog() { Dialog_RunModel(Dialog_NewInSlot(g_AddBarsDialogSlot)); }

// The count is reset as well, since dropping the model alone would leave the last applied value
// for the next load.
void TLResetAddBarsDialogForTests() {
  g_AddBarsDialogSlot.reset();
  AddBarsCount = 2;
}
