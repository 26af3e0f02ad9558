// The engine's way to the host's dialogs (host/dialog_forms.h): a dialog model fills a form of
// named controls and is run modally (sheets and modal dialogs) or shown as an ordinary window.
// The form, field, button and controller types are the host's.
//
// Main task only.
#pragma once

#include <memory>
#include <string>

#include "host/dialog_forms.h"

// Runs the dialog modally (a sheet: modal and transient for the main window) through the installed
// backend; the response of the button that ended it, or the form's close response.
// The field of `form` named `name` (forwarded to the host's form); null when it has none.
host::ui::DialogField* Dialog_FindField(host::ui::DialogForm& form, const std::string& name);

int Dialog_RunModal(host::ui::DialogForm& form, host::ui::DialogController& controller);
// Shows the dialog as an ordinary window, or brings the one of the same name to the front.
void Dialog_ShowNonModal(const host::ui::DialogForm& form,
                         std::shared_ptr<host::ui::DialogController> controller);
// Whether the non-modal dialog of that name is shown.
bool Dialog_IsShown(const std::string& name);
// Closes the non-modal dialog; nothing when it is not shown.
void Dialog_Close(const std::string& name);
// Shows the non-modal dialog's form again after the engine changed it (`update` edits the form).
void Dialog_Update(const std::string& name, void (*update)(host::ui::DialogForm& form));
