// The status window and its alerts, forwarded to the host's GTK status window and UI backend.
#include "platform/windows/status_window.h"

#include <utility>

bool StatusWindow_Open(const host::ui::StatusWindowLook& look, std::function<void()> closeAsked) {
  return host::ui::Gtk_OpenStatusWindow(look, std::move(closeAsked));
}

void StatusWindow_SetText(const std::u16string& text) { host::ui::Gtk_SetStatusWindowText(text); }

void StatusWindow_SetProgress(int percent) { host::ui::Gtk_SetStatusWindowProgress(percent); }

void StatusWindow_Close() { host::ui::Gtk_CloseStatusWindow(); }

int StatusWindow_RunAlert(const host::ui::Alert& alert) { return host::ui::RunAlert(alert); }
