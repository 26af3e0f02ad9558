// The instrument set-up sheet's model and opener, and its back ends on the score document
// (instrument_setup_dialog.h).
#include "dialogs/instrument_setup_dialog.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "platform/text/text.h"
#include "platform/windows/windows.h"
#include "score/files/score_undo.h"
#include "score/pages/page_items.h"
#include "score/pointer/score_mouse_editing.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/staff/staff_instrument.h"
#include "score/staff/staff_stream_editor.h"
#include "score/theory/staff_respelling.h"
#include "score/view/score_view.h"
#include "score/view/score_zoom_state.h"

using host::ui::DialogField;
using host::ui::DialogFieldKind;
using host::ui::DialogForm;

// The row that a rename or a new staff applies to, counted from 0, so its slot is one higher. A
// value equal to the number of staves stands for a staff still to be created. It has to be set
// before the chooser runs, since `RenameInstrumentStaff` gets only a name and takes the row from
// here.
int32_t InstSetupCurrentRow = 0;

namespace {

std::unique_ptr<InstSetupDialogModel> g_InstSetupDialogSlot;

// The chooser's mode that renames a staff or names a new one (kInstModeStaff of the chooser, which
// this sheet reaches through the engine hooks: the chooser calls back into this sheet).
constexpr int32_t kChooserStaffMode = 0;

// Staff slots run from 1 to 64.
constexpr int kMaxStaffSlots = 64;

// `g_StaffCount` is one past the last slot in use, because slot 0 holds no listed staff: a value
// of 4 means slots 1 to 3, so 3 staves. A count of 0 gives 0, not -1.
int StaffCount() { return std::max(0, g_StaffCount - 1); }

// Walks the stream object by object and stops at the first one that is not a layout mark. A stream
// of length 0 counts as empty.
bool StaffIsEmpty(int slot) {
  const StaffStream& stream = g_ScoreDocument.staves[slot];
  for (int32_t at = 0; at < stream.length;) {
    if (!IsLayoutMark(stream.bytes[at])) return false;
    const int length = ScoreObjectLength(stream.bytes + at);
    // A length of 0 or less would keep the walk from advancing. Such a stream counts as not empty,
    // which also keeps the staff from being deleted by the sheet.
    if (length <= 0) return false;
    at += length;
  }
  return true;
}

void RedrawScore() {
  RebuildObjectBoxes();
  Window_Invalidate(g_ScoreZoom.scoreWindow);
}

DialogField Button(const char* name, const char* title, bool enabled) {
  DialogField field = host::ui::DialogField_Make(name, DialogFieldKind::Button, title, "");
  field.enabled = enabled;
  return field;
}

}  // namespace

void RenameInstrumentStaff(const TCHAR* name) {
  // Taken before anything changes, so that undo brings back the old name, the old note spelling
  // and the old staff count together.
  SaveScoreUndoState();
  const int row = InstSetupCurrentRow;
  const int slot = row + 1;
  if (slot < g_StaffCount) {
    if (g_RewriteNotes) {
      // Stays 0, no transposition, unless the lookup writes another value.
      int8_t transposition = 0;
      LookupScoreStaffInstrument(name, &transposition, slot, nullptr, nullptr, nullptr);
      RespellStaffFrom(slot, 0, true, true, transposition, kRespellKeep, kRespellKeep, kRespellKeep);
    }
    SetScoreStaffName(slot, name);
  } else if (row == StaffCount() && row < kMaxStaffSlots) {
    // With 3 staves `g_StaffCount` is 4 and the new row is 3: the staff gets slot 4 and the count
    // becomes 5. The count is raised first, so the slot is already in use when it is named and
    // initialised.
    g_StaffCount = row + 2;
    SetScoreStaffName(slot, name);
    InitNewStaffDescriptor(slot);
  } else {
    return;
  }
  SetScoreSavedState(0);
  RedrawScore();
}

int MoveInstrumentStaff(int from, int target) {
  // Works on row numbers and returns the new current row without storing it; the caller has to
  // write it to `InstSetupCurrentRow`.
  const int count = StaffCount();
  target = std::clamp(target, 0, count);
  // Putting a name before itself or before the row that follows it changes nothing: row 2 stays
  // where it is for targets 2 and 3.
  if (from < 0 || from >= count || target == from || target == from + 1) return -1;
  // Taking the name out shifts the later rows up by one, so a downward target drops by one: row 1
  // put before row 3 ends at row 2.
  const int to = target > from ? target - 1 : target;
  // Take the name of row from out and put it back before row `to` (slots are rows + 1).
  MoveScoreStaffName(from, to);
  // Keeps the current row on the same staff name. When row 1 moves to row 3, a current row of 1
  // becomes 3, while 2 and 3 become 1 and 2; rows outside that span keep their number.
  int current = InstSetupCurrentRow;
  if (current == from)
    current = to;
  else if (from < to && current > from && current <= to)
    --current;
  else if (to < from && current >= to && current < from)
    ++current;
  return current;
}

void DeleteInstrumentStaff(int slot) {
  // Slot 0 and slots past the last staff are refused before a snapshot is stored. Whether the
  // staff is empty is not checked here; `DeleteInstrument` does that before calling.
  if (slot < 1 || slot >= g_StaffCount) return;
  SaveScoreUndoState();
  RemoveScoreStaff(slot);
}

void InstSetupDialogModel::Load() {
  InstSetupCurrentRow = 0;
  // Opened by a double-click on a staff name: that staff's row (its slot less 1).
  const int pageRow = ScoreHotspotCode - 4;
  // Code 4 is the first staff row on the page. The index is held below both the row count and the
  // array's size, and any other code leaves row 0 current.
  if (pageRow >= 0 && pageRow < std::min(g_ScoreStaffRows.count, kMaxStaffRowsOnPage))
    InstSetupCurrentRow = g_ScoreStaffRows.rows[pageRow].slot - 1;
  MakeRows();
}

void InstSetupDialogModel::MakeRows() {
  rows.clear();
  const std::string staff = Str_Utf16ToUtf8(Dialog_KeyText("INST_STAVE", 256));
  for (int slot = 1; slot < g_StaffCount; ++slot) {
    const std::u16string name = g_ScoreDocument.staffNames[slot];
    // A staff without a name is listed by the generic word and its slot number, so slot 3 ends in
    // " 3".
    rows.push_back(name.empty() ? staff + " " + std::to_string(slot) : Str_Utf16ToUtf8(name));
  }
  const int count = static_cast<int>(rows.size());
  // A current row outside the list selects the first row instead, without changing
  // `InstSetupCurrentRow`. This happens when the chooser for a new staff is cancelled: with 3
  // staves the current row is 3, but the rows end at 2.
  selected =
      count == 0 ? -1 : (InstSetupCurrentRow >= 0 && InstSetupCurrentRow < count ? InstSetupCurrentRow : 0);
}

DialogForm InstSetupDialogModel::Form() const {
  DialogForm form = Dialog_NewForm("InstSetupDialog", "Staves", host::ui::DialogMode::Sheet, 380);
  const int count = static_cast<int>(rows.size());
  const bool one = selected >= 0 && selected < count;
  // The emptiness test reads the staff's stream, so it must come after the check that a row is
  // selected.
  const bool empty = one && StaffIsEmpty(selected + 1);
  const bool up = one && selected > 0;
  const bool down = one && selected < count - 1;
  form.fields = {
      host::ui::DialogField_Make("tableView", DialogFieldKind::List, "", std::to_string(selected), rows),
      Button("rename", "Rename...", one),
      Button("newInstrument", "New Staff...", g_StaffCount <= kMaxStaffSlots),
      Button("deleteInstrument", "Delete", empty),
      Button("top", "To Top", up),
      Button("upMore", "Up 4", up),
      Button("up", "Up", up),
      Button("down", "Down", down),
      Button("downMore", "Down 4", down),
      Button("bottom", "To Bottom", down),
  };
  form.buttons.push_back({kInstSetupClose, "Close", kDialogCancelled, true});
  return form;
}

void InstSetupDialogModel::Take(const DialogField& field) {
  if (field.name == "tableView") {
    // An empty value means that no row is selected; `atoi` alone would turn it into row 0.
    selected = field.value.empty() ? -1 : std::atoi(field.value.c_str());
    return;
  }
  static const std::pair<const char*, int> kMoves[] = {
      {"top", kMoveTop},   {"upMore", kMoveUpMore},     {"up", kMoveUp},
      {"down", kMoveDown}, {"downMore", kMoveDownMore}, {"bottom", kMoveBottom}};
  for (const auto& [name, delta] : kMoves)
    if (field.name == name) Move(delta);
  if (field.name == "rename")
    Rename();
  else if (field.name == "newInstrument")
    NewInstrument();
  else if (field.name == "deleteInstrument")
    DeleteInstrument();
}

void InstSetupDialogModel::Move(int delta) {
  const int count = static_cast<int>(rows.size());
  if (selected < 0 || selected >= count) return;
  // The sum is made in a wider type so that no delta can overflow, then clamped to the list. With
  // 5 rows and row 1 selected, Down 4 gives 1 + 5 = 6, clamped to 5, which puts the name last.
  const int target =
      static_cast<int>(std::clamp<long long>(static_cast<long long>(selected) + delta, 0, count));
  // The moved staff stays selected: it becomes the current row before the move, which it follows.
  InstSetupCurrentRow = selected;
  const int current = MoveInstrumentStaff(selected, target);
  // Nothing moved, so the rows and the score need no rebuild.
  if (current < 0) return;
  InstSetupCurrentRow = current;
  MakeRows();
  RedrawScore();
}

void InstSetupDialogModel::Rename() {
  if (selected < 0 || selected >= static_cast<int>(rows.size())) return;
  // The chooser's accept renames the staff of this row, so it must be set first. The rows are
  // rebuilt afterwards whether or not the chooser was accepted.
  InstSetupCurrentRow = selected;
  g_Hooks.runInstrumentChooser(kChooserStaffMode);
  MakeRows();
}

void InstSetupDialogModel::NewInstrument() {
  // A count of 64 still leaves slot 64 free, so only a larger count is refused. The row set below
  // is the one after the last staff, which makes `RenameInstrumentStaff` create a staff instead of
  // renaming one.
  if (g_StaffCount > kMaxStaffSlots) return;
  InstSetupCurrentRow = StaffCount();
  g_Hooks.runInstrumentChooser(kChooserStaffMode);
  MakeRows();
}

void InstSetupDialogModel::DeleteInstrument() {
  if (selected < 0 || selected >= static_cast<int>(rows.size())) return;
  InstSetupCurrentRow = selected;
  // Repeats the test that enables the button, because `DeleteInstrumentStaff` would remove a staff
  // with notes as well.
  if (!StaffIsEmpty(selected + 1)) return;
  DeleteInstrumentStaff(selected + 1);
  // The current row keeps its number, so the staff that moved up into the place is selected, or
  // the first row when the last staff was deleted.
  MakeRows();
  RedrawScore();
}

void OpenInstSetupDialog() { Dialog_RunModel(Dialog_NewInSlot(g_InstSetupDialogSlot)); }

void TLResetInstSetupDialogForTests() {
  g_InstSetupDialogSlot.reset();
  InstSetupCurrentRow = 0;
}
