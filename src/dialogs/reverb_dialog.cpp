// The reverb sheet's model and opener (reverb_dialog.h).
#include "dialogs/reverb_dialog.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "export/reverb_settings.h"

using host::ui::DialogField;
using host::ui::DialogFieldKind;
using host::ui::DialogForm;

// The level in force as percent text. `Load` refreshes it at each opening, and `Apply` does so
// after a percentage from the field was used.
std::string ReverbPercentText;

namespace {

std::unique_ptr<ReverbDialogModel> g_ReverbDialogSlot;

// The percentage field is read from at most this many units.
constexpr std::size_t kPercentUnits = 8;

const std::vector<std::string>& ChoiceTitles() {
  static const std::vector<std::string> titles = {"Dead",   "Small Room", "Large Room", "Concert Hall",
                                                  "Church", "Cathedral",  "Other (%)"};
  return titles;
}

}  // namespace

int ReverbPresetLevel(int preset) {
  const int percent = kReverbPresetPercents[static_cast<std::size_t>(preset)];
  // 16 percent gives 20.32, plus 0.5 is 20.82, cut to level 20. The preset must be 0 to 5, as it
  // indexes the table unchecked.
  return static_cast<int>(static_cast<float>(percent) * 1.27f + 0.5f);
}

std::string ReverbPercentOfLevel(int level) {
  // Adding 0.5 before the cut rounds to the nearest percent, which brings presets back to their
  // own figure: level 20 gives 15.75 and so "16".
  return std::to_string(static_cast<int>(static_cast<float>(level) * 100.0f / 127.0f + 0.5f));
}

void ReverbDialogModel::Load() {
  ReverbPercentText = ReverbPercentOfLevel(g_TLReverbLevel);
  otherValue = ReverbPercentText;
  useReverb = g_TLReverbOn != 0;
  // Starts from the percentage field, which stands unless a preset matches.
  choice = kReverbOther;
  for (int preset = 0; preset < static_cast<int>(kReverbPresetPercents.size()); ++preset) {
    // Levels are compared, not percentages, because the level is what is stored. Level 61 selects
    // the 48 percent preset, while level 60 matches none and appears as "47" in the field.
    if (ReverbPresetLevel(preset) == g_TLReverbLevel) {
      choice = preset;
      break;
    }
  }
}

DialogForm ReverbDialogModel::Form() const {
  DialogForm form = Dialog_NewForm("ReverbDialog", "Reverb", host::ui::DialogMode::Sheet, 320);
  DialogField other =
      host::ui::DialogField_Make("otherValue", DialogFieldKind::Text, "Other depth (%)", otherValue);
  other.widthChars = 5;
  other.enabled = choice == kReverbOther;
  form.fields = {
      host::ui::DialogField_Make("level", DialogFieldKind::List, "", std::to_string(choice), ChoiceTitles()),
      other,
      host::ui::DialogField_Make("useReverb", DialogFieldKind::Check, "Use reverb", useReverb ? "1" : "0"),
  };
  Dialog_AddOkCancel(form);
  return form;
}

void ReverbDialogModel::Take(const DialogField& field) {
  if (field.name == "level") {
    const int selected = std::atoi(field.value.c_str());
    // An empty value would parse as 0 and select the first preset, so it is ruled out separately.
    if (!field.value.empty() && selected >= 0 && selected <= kReverbOther) choice = selected;
  } else if (field.name == "otherValue") {
    otherValue = field.value;
  } else if (field.name == "useReverb") {
    useReverb = field.value == "1";
  }
}

void ReverbDialogModel::Apply() {
  TLSetReverbOn(useReverb);
  // `kReverbOther` equals the number of presets, so a smaller choice is a valid table index. The
  // field's text is ignored in that case.
  if (choice < kReverbOther) {
    TLSetReverbLevel(static_cast<uint8_t>(ReverbPresetLevel(choice)));
    return;
  }
  const long percent = Dialog_FieldNumber(otherValue, kPercentUnits);
  const int level = static_cast<int>(static_cast<float>(percent) * 127.0f / 100.0f + 0.5f);
  // Clamped before the cast to a byte, which would otherwise wrap. 50 percent gives level 64; 150
  // percent gives 191 and is held at 127.
  TLSetReverbLevel(static_cast<uint8_t>(std::clamp(level, 0, 127)));
  // Derived from the level instead of the typed text, so it shows the percentage after clamping
  // and rounding.
  ReverbPercentText = ReverbPercentOfLevel(g_TLReverbLevel);
}

void OpenReverbDialog() { Dialog_RunModel(Dialog_NewInSlot(g_ReverbDialogSlot)); }

void TLResetReverbDialogForTests() {
  TLResetReverbSettingsForTests();
  g_ReverbDialogSlot.reset();
  ReverbPercentText.clear();
}
