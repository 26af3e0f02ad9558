// The engine's way to the host's dialogs (dialog_windows.h).
#include "platform/windows/dialog_windows.h"

#include <utility>

#include "host/dialog_runs.h"
#include "host/ui.h"

// Passes the engine's dialog calls on to the host's user interface and keeps no state of its own,
// so whether a dialog is shown is asked of the host by name.
int Dialog_RunModal(host::ui::DialogForm& form, host::ui::DialogController& controller) {
  return host::ui::RunModalDialog(form, controller);
}

void Dialog_ShowNonModal(const host::ui::DialogForm& form,
                         std::shared_ptr<host::ui::DialogController> controller) {
  host::ui::ShowNonModalDialog(form, std::move(controller));
}

bool Dialog_IsShown(const std::string& name) { return host::ui::FindShownDialog(name) != nullptr; }

void Dialog_Close(const std::string& name) { host::ui::CloseNonModalDialog(name); }

host::ui::DialogField* Dialog_FindField(host::ui::DialogForm& form, const std::string& name) {
  return form.Find(name);
}

void Dialog_Update(const std::string& name, void (*update)(host::ui::DialogForm& form)) {
  host::ui::ShownDialog* shown = host::ui::FindShownDialog(name);
  if (shown == nullptr) return;
  // The edit goes into the form that the shown dialog holds, so the refresh has to come after it.
  update(shown->form);
  host::ui::RefreshNonModalDialog(name);
}
