// The instrument chooser as a dialog of named controls ("InstDialog") and its
// opener `OpenInstDialog`: the model of instrument_chooser.h behind the form.
#include <memory>
#include <string>

#include "dialogs/dialog_model.h"
#include "dialogs/dialog_texts.h"
#include "dialogs/dialogs_globals.h"
#include "dialogs/instrument_chooser.h"
#include "platform/text/text.h"

namespace {

using host::ui::DialogField;
using host::ui::DialogFieldKind;
using host::ui::DialogForm;

// The language radios as one choice, in this order, and the languages they
// stand for.
constexpr int kLanguages[] = {0, 1, 4};

std::string Utf8(const std::u16string& text) { return Str_Utf16ToUtf8(text); }

std::vector<std::string> Rows(const std::vector<std::u16string>& texts) {
  std::vector<std::string> rows;
  for (const std::u16string& text : texts) rows.push_back(Utf8(text));
  return rows;
}

// Turns a language code into the position of its radio: code 4 is found at row 2. A code that is
// not in the table gives row 0, the same fallback `InstChooser_SetLanguage` makes for an unknown
// language.
int LanguageRow(int language) {
  for (int row = 0; row < 3; ++row) {
    if (kLanguages[row] == language) return row;
  }
  return 0;
}

// `state_` is the only copy of what the window shows. `Form` rebuilds every field from it, `Take`
// passes user changes to the chooser functions that update it, and `Apply` hands it to
// `InstChooser_Accept`.
class InstDialogModel : public DialogModel {
 public:
  void Load() override { InstChooser_Load(&state_); }

  DialogForm Form() const override {
    DialogForm form = Dialog_Form("InstDialog", "Instrument", host::ui::DialogMode::Modal, 460);
    // The field's value is the radio's row, not the language code, so Italian (4) is sent as "2".
    // `Take` turns the row back through `kLanguages`.
    DialogField language = Dialog_Field("language", DialogFieldKind::Choice,
                                        "Names in:", std::to_string(LanguageRow(state_.language)));
    language.rows = {"English", "German", "Italian"};
    form.fields.push_back(language);
    DialogField sections = Dialog_Field("sectionTableView", DialogFieldKind::List, "Family",
                                        std::to_string(state_.selectedSection));
    sections.rows = Rows(state_.sectionRows);
    form.fields.push_back(sections);
    DialogField instruments = Dialog_Field("instrumentTableView", DialogFieldKind::List, "Instrument",
                                           std::to_string(state_.selectedInstrument));
    instruments.rows = Rows(state_.instrumentRows);
    form.fields.push_back(instruments);
    DialogField name = Dialog_Field("name", DialogFieldKind::Text, "Name:", Utf8(state_.name));
    name.widthChars = 32;
    form.fields.push_back(name);
    DialogField box =
        Dialog_Field("setAsDefault", DialogFieldKind::Check, "Use this instrument for every new track",
                     state_.setAsDefault ? "1" : "0");
    box.shown = box.enabled = state_.setAsDefaultShown;
    form.fields.push_back(box);
    form.buttons.push_back({kDialogCancel, Utf8(state_.cancelTitle), kDialogCancelled, false});
    form.buttons.push_back({kDialogOk, Utf8(state_.acceptTitle), kDialogAccepted, true});
    return form;
  }

  void Take(const DialogField& field) override {
    // Parsed before the field is known. Text that is not a number gives 0, which does no harm
    // because the name and check box branches do not use `row`.
    const int row = std::atoi(field.value.c_str());
    if (field.name == "language") {
      const int language = kLanguages[row >= 0 && row < 3 ? row : 0];
      // Only a real change may go through: setting the language rebuilds both lists and selects
      // the first family, so repeating the current one would lose the user's place.
      if (language != state_.language) InstChooser_SetLanguage(&state_, language);
    } else if (field.name == "sectionTableView") {
      if (row != state_.selectedSection) InstChooser_SelectSection(&state_, row);
    } else if (field.name == "instrumentTableView") {
      // Selecting a row copies its name into the name field, so a repeat of the selected row is
      // dropped to keep a name the user has typed since.
      if (row != state_.selectedInstrument) InstChooser_SelectInstrument(&state_, row);
    } else if (field.name == "name") {
      state_.name = Str_Utf8ToUtf16(field.value);
    } else if (field.name == "setAsDefault") {
      state_.setAsDefault = field.value == "1";
    }
  }

  void Apply() override { InstChooser_Accept(&state_); }

 private:
  InstrumentChooser state_;
};

std::unique_ptr<InstDialogModel> g_InstDialogSlot;

}  // namespace

bool OpenInstDialog() {
  InstDialogModel& model = Dialog_NewInSlot(g_InstDialogSlot);
  return Dialog_RunModel(model) == kDialogAccepted;
}

bool RunInstrumentChooser(int32_t mode) {
  // The mode must be stored before the dialog opens, because loading picks the name and the button
  // titles by it.
  InstDialogMode = mode;
  return OpenInstDialog();
}
