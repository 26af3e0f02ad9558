// The about box's model and opener (about_dialog.h).
#include "dialogs/about_dialog.h"

#include <memory>

#include "platform/messages/message_tables.h"
#include "platform/program_info.h"
#include "platform/text/text.h"

using host::ui::DialogField;
using host::ui::DialogFieldKind;
using host::ui::DialogForm;

namespace {

// Owns the model, which stays allocated after the window closes, until the slot is reset or given
// another one.
std::unique_ptr<AboutDialogModel> g_AboutDialogSlot;

// The labels' texts are built in buffers of this many units.
constexpr int kLabelUnits = 1024;

std::u16string KeyText(const char* key) { return Dialog_KeyText(key, kLabelUnits); }

// `text` cut to the buffer's units, less its terminator.
std::string Cut(std::u16string text) {
  // Counts UTF-16 units, before the conversion: a text of 1023 units stays whole, one of 1024 or
  // more is cut to 1023, and the UTF-8 result may hold more bytes than that.
  if (text.size() >= static_cast<std::size_t>(kLabelUnits)) text.resize(kLabelUnits - 1);
  return Str_Utf16ToUtf8(text);
}

}  // namespace

void AboutDialogModel::Load() {
  // Cleared here because Form copies the flag: a value left set would ask the window to close at
  // once.
  closeAsked_ = false;
  imagePath = (Msg_ResourcesFolder() / "MelograverAboutImage.png").string();
  versionLabel = Cut(KeyText("MGS_version") + Sys_ProgramVersionText() + KeyText("MGS_spacedhyphen") +
                     Sys_BuildDateText());
  // The notice holds a non-ASCII sign in UTF-8, so it is widened before joining the UTF-16 key
  // text; Cut turns the whole back.
  copyrightLabel = Cut(Str_Utf8ToUtf16(kAboutRightsNotice) + u". " + KeyText("MGS_rightsres"));
  thirdParties = std::string("\n\n") + kAboutMp3Notice;
}

DialogForm AboutDialogModel::Form() const {
  DialogForm form = Dialog_NewForm("AboutDialog", "About Melograver", host::ui::DialogMode::Modal, 420);
  form.closeResponse = kDialogAccepted;  // any way of closing it ends the run with 1
  form.closeRequested = closeAsked_;
  form.fields = {
      host::ui::DialogField_Make("aboutImage", DialogFieldKind::Image, "", imagePath),
      host::ui::DialogField_Make("versionLabel", DialogFieldKind::Label, "", versionLabel),
      host::ui::DialogField_Make("copyrightLabel", DialogFieldKind::Label, "", copyrightLabel),
      host::ui::DialogField_Make("thirdParties", DialogFieldKind::Label, "", thirdParties),
  };
  return form;
}

void AboutDialogModel::Take(const DialogField& field) {
  // Only records the click; the window learns of it from closeRequested in the next form built.
  // Other fields change nothing.
  if (field.name == "aboutImage") closeAsked_ = true;
}

void OpenAboutDialog() { Dialog_RunModel(Dialog_NewInSlot(g_AboutDialogSlot)); }

void TLResetAboutDialogForTests() { g_AboutDialogSlot.reset(); }
