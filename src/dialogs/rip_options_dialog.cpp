// The rip options dialog's model and opener (rip_options_dialog.h).
#include "dialogs/rip_options_dialog.h"

#include <cwchar>
#include <memory>

#include "analysis/analysis_globals.h"
#include "analysis/analysis_workers.h"
#include "audio/audio_globals.h"
#include "audio/open_wave_file.h"
#include "platform/messages/message_box.h"
#include "platform/messages/messages.h"
#include "platform/text/text.h"
#include "song/rip_options.h"
#include "song/ripping_jobs.h"
#include "song/song_globals.h"
#include "song/song_state.h"

using host::ui::DialogField;
using host::ui::DialogFieldKind;
using host::ui::DialogForm;

namespace {

std::unique_ptr<RipOptionsDialogModel> g_RipOptionsDialogSlot;
// True while the dialog runs. A second call of `OpenRipOptionsDialog` then returns before it
// touches the slot that holds the running model.
bool g_RipOptionsDialogOpen = false;

// The longest description text taken from the message table (units).
constexpr int kDescriptionUnits = 640;
// A field's text is read into a buffer of this many units, cut there.
constexpr std::size_t kFieldUnits = 128;

std::string KeyText(const char* key, int units) { return Str_Utf16ToUtf8(Dialog_KeyText(key, units)); }

// A range field: an empty text gives -1; any other the decimal number it starts with (leading
// blanks skipped, an optional sign), 0 when it starts with none.
long FieldNumber(const std::string& text) {
  std::u16string units = Str_Utf8ToUtf16(text);
  // Leaves 127 units, the buffer's size less one for a terminator.
  if (units.size() >= kFieldUnits) units.resize(kFieldUnits - 1);
  if (units.empty()) return -1;
  // Widened unit by unit, because `wcstol` needs `wchar_t`, whose size differs between platforms.
  std::wstring wide(units.begin(), units.end());
  return std::wcstol(wide.c_str(), nullptr, 10);
}

// The start or end of the range from its minutes and seconds fields (-1 when both are empty).
float RangeSeconds(const std::string& minutesText, const std::string& secondsText) {
  const long minutes = FieldNumber(minutesText);
  const long seconds = FieldNumber(secondsText);
  // The texts decide which fields count, since `FieldNumber` gives -1 for an empty one and that
  // must not enter the sum. "2" with empty seconds is 120, not 119; empty minutes with "45" is 45;
  // "1" and "30" make 90.
  if (minutesText.empty() && secondsText.empty()) return -1;
  if (secondsText.empty()) return static_cast<float>(minutes * 60);
  if (minutesText.empty()) return static_cast<float>(seconds);
  return static_cast<float>(minutes * 60 + seconds);
}

}  // namespace

void RipOptionsDialogModel::Load() {
  mono = RipDownmixToMono != 0;
  fullSpeed = !g_TLReduceThreads;
  parallel = g_TLParallelRipping;
  // The range is not restored from the last use: each load starts with blank fields, which stand
  // for the full track.
  fromM.clear();
  fromS.clear();
  toM.clear();
  toS.clear();
  // A stored choice beyond the preset table falls back to entry 0 before it is used as an index.
  const int choice = RipMaxNotesChoice < RipMaxNotesPresets.size() ? RipMaxNotesChoice : 0;
  // Rows are positions in the list shown, entries are positions in `RipMaxNotesPresets`. The two
  // helpers convert between them, and the setting stores the entry.
  row = RipPresetRowOfEntry(choice);
  SetOption();
}

// Brings the description and the engine's max-notes settings in line with the selected row. It
// runs at the end of `Load` and after a changed preset, mono or speed choice, so these settings
// are written while the dialog is open and not on OK.
void RipOptionsDialogModel::SetOption() {
  const int entry = RipPresetEntryOfRow(row);
  const RipMaxNotesPreset& preset = RipMaxNotesPresets[static_cast<std::size_t>(entry)];
  TCHAR estimate[64];
  // The last argument is 1 when rips are mixed down to mono and 2 otherwise. It is read from the
  // global setting, so `Take` has to store a new mono choice before calling this.
  Msg_FormatText(estimate, 64, u"%d secs",
                 TLEstimateRipSeconds(preset.analysisValue, RipDownmixToMono != 0 ? 1 : 2));
  description = KeyText(preset.descriptionKey, kDescriptionUnits) + Str_Utf16ToUtf8(estimate);
  // Stores the table entry, not the row, which is what `Load` expects to read back.
  SetRipMaxNotesChoice(static_cast<uint8_t>(entry));
  TLSetMaxNotesOption(preset.analysisValue, 12);
}

DialogForm RipOptionsDialogModel::Form() const {
  DialogForm form = Dialog_NewForm("RipOptionsDialog", "Rip Options", host::ui::DialogMode::Modal, 460);
  std::vector<std::string> rows;
  for (int r = 0; r < kRipPresetRows; ++r)
    rows.push_back(
        KeyText(RipMaxNotesPresets[static_cast<std::size_t>(RipPresetEntryOfRow(r))].nameKey, 256));
  DialogField presets =
      host::ui::DialogField_Make("preset", DialogFieldKind::List, "", std::to_string(row), rows);
  presets.activatesDefault = true;
  DialogField monoBox =
      host::ui::DialogField_Make("mono", DialogFieldKind::Check, "Mix stereo to mono", mono ? "1" : "0");
  // The box stays in the form but is neither shown nor enabled. The stored mono setting still
  // counts in the time estimate.
  monoBox.enabled = false;
  monoBox.shown = false;
  DialogField fullSpeedBox = host::ui::DialogField_Make("fullSpeed", DialogFieldKind::Check,
                                                        "Rip at full speed", fullSpeed ? "1" : "0");
  // The speed choice is open just when parallel ripping is off, as read in `Load`.
  fullSpeedBox.enabled = !parallel;
  form.fields = {
      presets,
      host::ui::DialogField_Make("description", DialogFieldKind::Label, "", description),
      monoBox,
      fullSpeedBox,
      host::ui::DialogField_Make("fromM", DialogFieldKind::Text, "From minutes", fromM),
      host::ui::DialogField_Make("fromS", DialogFieldKind::Text, "From seconds", fromS),
      host::ui::DialogField_Make("toM", DialogFieldKind::Text, "To minutes", toM),
      host::ui::DialogField_Make("toS", DialogFieldKind::Text, "To seconds", toS),
      host::ui::DialogField_Make("timeDescription", DialogFieldKind::Label, "",
                                 "(Leave blank for full track)"),
  };
  for (DialogField& field : form.fields)
    if (field.kind == DialogFieldKind::Text) field.widthChars = 6;
  Dialog_AddOkCancel(form);
  return form;
}

void RipOptionsDialogModel::Take(const DialogField& field) {
  if (field.name == "preset") {
    const int selected = std::atoi(field.value.c_str());
    // The empty test is needed because `atoi` turns an empty value into 0, which is a real row.
    if (field.value.empty() || selected < 0 || selected >= kRipPresetRows) return;  // no row selected
    // Choosing the same row again ends here, without rewriting the settings.
    if (selected == row) return;
    row = selected;
    SetOption();
  } else if (field.name == "mono") {
    if (mono == (field.value == "1")) return;
    mono = field.value == "1";
    // Must come before `SetOption`, whose estimate reads the stored setting and not the `mono`
    // member.
    SetRipDownmixToMono(mono);
    SetOption();
  } else if (field.name == "fullSpeed") {
    if (fullSpeed == (field.value == "1")) return;
    fullSpeed = field.value == "1";
    // The stored setting is the opposite of the box: full speed on means threads are not reduced.
    SetReduceThreads(!fullSpeed);
    SetOption();
  } else if (field.name == "fromM") {
    fromM = field.value;
  } else if (field.name == "fromS") {
    fromS = field.value;
  } else if (field.name == "toM") {
    toM = field.value;
  } else if (field.name == "toS") {
    toS = field.value;
  }
}

bool RipOptionsDialogModel::Validate() {
  const float start = RangeSeconds(fromM, fromS);
  const float end = RangeSeconds(toM, toS);
  TLSetRipRange(start, end);
  // A blank end is -1 and skips the test. Otherwise the range must last at least one second: from
  // 10 to 11 passes, from 10 to 10 is refused. A blank start is also -1, so start + 1 is 0 and an
  // end of 0 or more passes.
  if (end >= 0 && start + 1 > end) {
    ReportError(0, kRipRangeTooShort, 0);
    return false;
  }
  return true;
}

bool OpenRipOptionsDialog() {
  if (g_RipOptionsDialogOpen) return false;
  g_RipOptionsDialogOpen = true;
  RipOptionsDialogModel& model = Dialog_NewInSlot(g_RipOptionsDialogSlot);
  const bool accepted = Dialog_RunModel(model) == kDialogAccepted;
  // Cleared once the run has ended, whether accepted or cancelled; left set, it would block later
  // openings.
  g_RipOptionsDialogOpen = false;
  return accepted;
}

// Also clears the open flag, so a test can open the dialog again whatever state the previous one
// left.
void TLResetRipOptionsDialogForTests() {
  g_RipOptionsDialogSlot.reset();
  g_RipOptionsDialogOpen = false;
}
