// The preferences window as a dialog of named controls ("TLPreferencesDialog")
// on three tabs, its one model for the whole run, and its opener
// `OpenPreferencesDialog`. Every change is taken at once; closing the window is
// the model's close (preferences_dialog.h).
#include <cstdlib>
#include <memory>
#include <string>

#include "dialogs/dialog_model.h"
#include "dialogs/dialog_texts.h"
#include "dialogs/dialogs_globals.h"
#include "dialogs/preferences_dialog.h"
#include "platform/text/text.h"
#include "platform/windows/dialog_windows.h"
#include "song/app_settings.h"
#include "song/song_globals.h"

namespace {

using host::ui::DialogField;
using host::ui::DialogFieldKind;
using host::ui::DialogForm;

constexpr const char* kFormName = "TLPreferencesDialog";
// Engine requests with codes below this one need the "Quick Prefs" setting.
constexpr int32_t kQuickRequestLimit = 10;
// The Close button's name (the scripted user's word for it); its press ends the window, whose
// closing is the close.
constexpr const char* kCloseButton = "done";

class PreferencesModel : public DialogModel {
 public:
  void Load() override { Prefs_Show(&state_); }

  DialogForm Form() const override {
    DialogForm form = Dialog_Form(kFormName, "Preferences", host::ui::DialogMode::NonModal, 440);
    DialogField source = Dialog_Field("recordingDevices", DialogFieldKind::Choice,
                                      "Record from:", std::to_string(state_.selectedSource));
    for (const std::u16string& item : state_.sourceItems) source.rows.push_back(Str_Utf16ToUtf8(item));
    source.enabled = state_.sourceEnabled;
    source.tab = "Devices";
    form.fields.push_back(source);
    DialogField meter =
        Dialog_Field("inputLevelMeter", DialogFieldKind::Check, "Show the input level meter while recording",
                     state_.inputLevelMeter ? "1" : "0");
    meter.tab = "Devices";
    form.fields.push_back(meter);
    DialogField drag = Dialog_Field("dragPaper", DialogFieldKind::Choice,
                                    "Move the score page by:", state_.cmdDragging ? "1" : "0");
    drag.rows = {"Dragging", "Dragging with Ctrl held down"};
    drag.tab = "Editing";
    form.fields.push_back(drag);
    DialogField autosave =
        Dialog_Field("autoSavePeriod", DialogFieldKind::Text,
                     "Save a backup of the project every (minutes):", Str_Utf16ToUtf8(state_.autoSavePeriod));
    autosave.widthChars = 5;
    autosave.tab = "Advanced";
    form.fields.push_back(autosave);
    // Changes are taken as they are made: the one button closes the window as its close box does.
    form.buttons.push_back({kCloseButton, "Close", kDialogCancelled, false});
    return form;
  }

  void Take(const DialogField& field) override {
    if (field.name == "recordingDevices") {
      const int item = std::atoi(field.value.c_str());
      if (item != state_.selectedSource) Prefs_ChooseSource(&state_, item);
    } else if (field.name == "inputLevelMeter") {
      Prefs_SetInputLevelMeter(&state_, field.value == "1");
    } else if (field.name == "dragPaper") {
      Prefs_SetDragging(&state_, field.value == "1");
    } else if (field.name == "autoSavePeriod") {
      Prefs_SetAutoSaveText(&state_, Str_Utf8ToUtf16(field.value));
    }
  }

  // Changes are applied as they are made; closing the window (however it is
  // closed) is the close.
  void Apply() override { Prefs_Close(&state_); }
  void Cancel() override { Prefs_Close(&state_); }

  PreferencesDialog* State() { return &state_; }

 private:
  PreferencesDialog state_;
};

std::shared_ptr<PreferencesModel> g_PreferencesModel;

}  // namespace

void OpenPreferencesDialog() {
  if (g_PreferencesModel == nullptr) g_PreferencesModel = std::make_shared<PreferencesModel>();
  g_PreferencesModel->Load();
  if (Dialog_IsShown(kFormName)) {
    Dialog_Update(kFormName, [](DialogForm& form) { form = g_PreferencesModel->Form(); });
  }
  Dialog_ShowNonModal(g_PreferencesModel->Form(), g_PreferencesModel);
}

PreferencesDialog* Prefs_Window() {
  return g_PreferencesModel != nullptr ? g_PreferencesModel->State() : nullptr;
}

void Prefs_ResetWindowForTests() { g_PreferencesModel.reset(); }

bool RequestPreferencesDialog(int32_t code, int32_t flag) {
  if (code < kQuickRequestLimit && !g_TLPreferences.quickPrefs) return false;
  if (g_PreferencesRequest.handling) return false;
  g_PreferencesRequest.handling = true;
  g_PreferencesRequest.code = code;
  g_PreferencesRequest.flag = flag;
  OpenPreferencesDialog();
  g_PreferencesRequest.code = 0;
  g_PreferencesRequest.handling = false;
  return code == 0;
}
