// The GTK file choosers of the open and save panels, with the save panel's format pop-up and
// option buttons.
#include "host/gtk/gtk_file_panels.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/host_globals.h"
#include "host/platform_calls.h"

namespace host::ui {
namespace {

// A pattern that matches the extension in any letter case ("*.[mM][iI][dD]").
std::string AnyCasePattern(const std::string& extension) {
  // Characters other than letters are copied as they stand, so "mp3" becomes "*.[mM][pP]3". An
  // empty extension leaves "*.", which matches only names that end in a dot.
  std::string pattern = "*.";
  for (char c : extension) {
    // std::isalpha and its kin are undefined for negative values, which a plain char can hold for
    // bytes above 127.
    const unsigned char u = static_cast<unsigned char>(c);
    if (std::isalpha(u) != 0) {
      pattern +=
          std::string("[") + static_cast<char>(std::tolower(u)) + static_cast<char>(std::toupper(u)) + "]";
    } else {
      pattern += c;
    }
  }
  return pattern;
}

// One filter that accepts a file matching any of the formats; with no formats it has no pattern
// and accepts nothing. The filter comes back with a floating reference, which the chooser takes
// over when it is set or added, so callers don't release it.
GtkFileFilter* FilterOf(const std::vector<PanelFormat>& formats, const std::string& name) {
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, name.c_str());
  for (const PanelFormat& format : formats)
    gtk_file_filter_add_pattern(filter, AnyCasePattern(format.extension).c_str());
  return filter;
}

// GTK hands over both the list and its strings: each string is copied, then freed, and the list
// nodes go last. No selection gives a null list and so an empty result.
std::vector<std::string> ChosenPaths(GtkFileChooser* chooser) {
  std::vector<std::string> paths;
  GSList* files = gtk_file_chooser_get_filenames(chooser);
  for (GSList* item = files; item != nullptr; item = item->next) {
    paths.emplace_back(static_cast<char*>(item->data));
    g_free(item->data);
  }
  g_slist_free(files);
  return paths;
}

// The save panel's accessory view: the option buttons above the "Format:" pop-up, kept in step
// with the panel's owner.
struct AccessoryView {
  // The widgets here are borrowed from the dialog's widget tree and the request from the caller.
  // Signal handlers hold this struct's address, so it must neither move nor go away before the
  // dialog is destroyed.
  GtkWidget* chooser = nullptr;
  const FilePanelRequest* request = nullptr;
  // Stays null when no accessory is built, which the save panel later reads as format 0.
  GtkWidget* popup = nullptr;
  std::map<std::string, GtkWidget*> buttons;
  bool refreshing = false;  // the buttons are being set from the owner: not the user's clicks
};

// Shows the owner's button states and the name field and filter of the chosen format.
void Refresh(AccessoryView& view) {
  // gtk_toggle_button_set_active emits "toggled" before it returns, so without this flag each
  // button changed here would be sent back to the client as a press.
  view.refreshing = true;
  for (const PanelOption& option : view.request->client->Options()) {
    const auto found = view.buttons.find(option.name);
    // Buttons are made once, so an option the client lists only later has none and is passed over.
    if (found == view.buttons.end()) continue;
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(found->second), option.on);
    gtk_widget_set_sensitive(found->second, option.enabled);
  }
  view.refreshing = false;
}

// Runs for the user's choice and for the first selection made by Gtk_RunSavePanel. The client is
// told first, so that the name and the option states read back afterwards belong to the new
// format.
void OnFormatChanged(GtkComboBox* popup, gpointer data) {
  auto& view = *static_cast<AccessoryView*>(data);
  const int index = gtk_combo_box_get_active(popup);
  // GTK reports -1 when no row is active, which must not be used as an index.
  if (index < 0) return;
  view.request->client->SelectFormat(index);
  // Relies on the pop-up's rows being the request's formats in the same order.
  const PanelFormat& format = view.request->formats[static_cast<std::size_t>(index)];
  gtk_file_chooser_set_filter(GTK_FILE_CHOOSER(view.chooser), FilterOf({format}, format.title));
  const std::string name = view.request->client->NameField();
  // An empty name from the client leaves what the user has typed.
  if (!name.empty()) gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(view.chooser), name.c_str());
  Refresh(view);
}

// Passes a click to the client, then shows all options again, since one press may change others.
// With radio buttons A on and B clicked, "toggled" comes for both: A going off is dropped and only
// B is sent, with true. Check buttons are sent both ways.
void OnOptionToggled(GtkToggleButton* button, gpointer data) {
  auto& view = *static_cast<AccessoryView*>(data);
  if (view.refreshing) return;
  const bool on = gtk_toggle_button_get_active(button) != 0;
  const char* name = static_cast<const char*>(g_object_get_data(G_OBJECT(button), "option"));
  // A radio button going off is the other half of another one going on.
  if (GTK_IS_RADIO_BUTTON(button) && !on) return;
  view.request->client->PressOption(name, on);
  Refresh(view);
}

// The option view's interface file ("Resources/ui/<view>.ui": "view", "optionButtons",
// "formatPopUp"), or the same built in code when the file is missing. The buttons go into
// "optionButtons", named after their outlets. Null pointers out when not found.
GtkWidget* LoadViewFile(const std::string& name, GtkWidget** optionButtons, GtkWidget** popup) {
  if (name.empty()) return nullptr;
  const std::filesystem::path file = g_PlatformCalls.resourcesFolder() / "ui" / (name + ".ui");
  GtkBuilder* builder = gtk_builder_new();
  GtkWidget* view = nullptr;
  // A zero return covers a missing file and one that can't be parsed alike; both lead to the
  // layout built in code.
  if (gtk_builder_add_from_file(builder, file.c_str(), nullptr) != 0) {
    GObject* box = gtk_builder_get_object(builder, "view");
    GObject* buttons = gtk_builder_get_object(builder, "optionButtons");
    GObject* combo = gtk_builder_get_object(builder, "formatPopUp");
    if (box != nullptr && buttons != nullptr && combo != nullptr && GTK_IS_COMBO_BOX_TEXT(combo)) {
      view = GTK_WIDGET(box);
      // The builder drops its own references below, so this one keeps the view and its children
      // alive for the caller.
      g_object_ref(view);
      *optionButtons = GTK_WIDGET(buttons);
      *popup = GTK_WIDGET(combo);
    }
  }
  g_object_unref(builder);
  return view;
}

// The accessory view with one reference owned by the caller.
GtkWidget* BuildAccessory(AccessoryView& view) {
  GtkWidget* options = nullptr;
  GtkWidget* box = LoadViewFile(view.request->optionView, &options, &view.popup);
  if (box == nullptr) {
    box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    g_object_ref_sink(box);  // owned as the file's view is
    options = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    gtk_box_pack_start(GTK_BOX(box), options, FALSE, FALSE, 0);
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_box_pack_start(GTK_BOX(row), gtk_label_new("Format:"), FALSE, FALSE, 0);
    view.popup = gtk_combo_box_text_new();
    gtk_box_pack_start(GTK_BOX(row), view.popup, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), row, FALSE, FALSE, 0);
  }
  // The first radio button made for each group name; later choices of that group join it, which
  // makes them exclude each other.
  std::map<std::string, GtkWidget*> groupLeaders;
  for (const PanelOption& option : view.request->client->Options()) {
    GtkWidget* button = nullptr;
    if (option.kind == PanelOptionKind::kChoice) {
      // Indexing adds a null entry for a group not met before, so its first choice starts a new
      // radio group and is recorded as the leader.
      GtkWidget* leader = groupLeaders[option.group];
      button = leader == nullptr ? gtk_radio_button_new_with_label(nullptr, option.label.c_str())
                                 : gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(leader),
                                                                               option.label.c_str());
      if (leader == nullptr) groupLeaders[option.group] = button;
    } else {
      button = gtk_check_button_new_with_label(option.label.c_str());
    }
    gtk_widget_set_name(button, option.name.c_str());
    // The button holds its own copy of the name, freed with it, so the handler doesn't depend on
    // the option outliving this loop.
    g_object_set_data_full(G_OBJECT(button), "option", g_strdup(option.name.c_str()), g_free);
    g_signal_connect(button, "toggled", G_CALLBACK(OnOptionToggled), &view);
    view.buttons[option.name] = button;
    gtk_box_pack_start(GTK_BOX(options), button, FALSE, FALSE, 0);
  }
  for (const PanelFormat& format : view.request->formats) {
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(view.popup), format.title.c_str());
  }
  gtk_widget_show_all(box);
  return box;
}

}  // namespace

FilePanelResult Gtk_RunSavePanel(const FilePanelRequest& request) {
  // A queued answer is used up before any widget is made, so scripted runs show no chooser.
  if (Headless_QueuedPanelAnswers() > 0) return Headless_AnswerPanel(request);
  GtkWidget* dialog = gtk_file_chooser_dialog_new("Save", nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel",
                                                  GTK_RESPONSE_CANCEL, "_Save", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_create_folders(chooser, TRUE);
  if (!request.folder.empty()) gtk_file_chooser_set_current_folder(chooser, request.folder.c_str());
  if (request.client != nullptr && !request.client->NameField().empty()) {
    gtk_file_chooser_set_current_name(chooser, request.client->NameField().c_str());
  }
  AccessoryView view;
  view.chooser = dialog;
  view.request = &request;
  // The accessory needs a client, as its building and its handlers call it unchecked. Otherwise
  // the formats become the chooser's own list of filters, and the result's format index stays 0.
  if (request.formatPopup && request.client != nullptr) {
    GtkWidget* accessory = BuildAccessory(view);  // one reference, ours
    gtk_file_chooser_set_extra_widget(chooser, accessory);
    // The chooser holds its own reference by now.
    g_object_unref(accessory);
    g_signal_connect(view.popup, "changed", G_CALLBACK(OnFormatChanged), &view);
    // Done after connecting, so that this selection runs OnFormatChanged and sets the first
    // filter, name and button states.
    gtk_combo_box_set_active(GTK_COMBO_BOX(view.popup), 0);
  } else if (!request.formats.empty()) {
    for (const PanelFormat& format : request.formats)
      gtk_file_chooser_add_filter(chooser, FilterOf({format}, format.title));
  }
  FilePanelResult result;
  // Blocks in a nested main loop, during which the handlers use the local view.
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    result.paths = ChosenPaths(chooser);
    result.ok = !result.paths.empty();
    // With no active row the index is -1, raised to 0 here.
    result.formatIndex =
        view.popup != nullptr ? std::max(0, gtk_combo_box_get_active(GTK_COMBO_BOX(view.popup))) : 0;
  }
  // Only after the paths and the pop-up have been read, since both belong to the dialog.
  gtk_widget_destroy(dialog);
  return result;
}

namespace {

// Takes ownership of the callback allocated by Gtk_ShowOpenPanel and frees it on return.
// Cancelling or closing the window also arrives here, and the callback then gets a result without
// paths. The dialog is destroyed before the callback runs, so the panel is gone by then; the
// result holds copies.
void OnOpenResponse(GtkDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<std::function<void(const FilePanelResult&)>> done(
      static_cast<std::function<void(const FilePanelResult&)>*>(data));
  FilePanelResult result;
  if (response == GTK_RESPONSE_ACCEPT) {
    result.paths = ChosenPaths(GTK_FILE_CHOOSER(dialog));
    result.ok = !result.paths.empty();
  }
  gtk_widget_destroy(GTK_WIDGET(dialog));
  (*done)(result);
}

}  // namespace

// Returns while the panel is still up, and the callback runs later from the main loop. With a
// queued answer it runs before this function returns, so callers must cope with both.
void Gtk_ShowOpenPanel(const FilePanelRequest& request, std::function<void(const FilePanelResult&)> done) {
  if (Headless_QueuedPanelAnswers() > 0) {
    done(Headless_AnswerPanel(request));
    return;
  }
  GtkWidget* dialog = gtk_file_chooser_dialog_new("Open", nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
                                                  GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, TRUE);
  if (!request.folder.empty()) gtk_file_chooser_set_current_folder(chooser, request.folder.c_str());
  // All formats share one filter here, unlike the save panel's one for each.
  gtk_file_chooser_set_filter(chooser, FilterOf(request.formats, "Documents"));
  // Floating above the program's windows, as a utility panel.
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  // The callback moves to the heap because this call ends before the response comes.
  g_signal_connect(dialog, "response", G_CALLBACK(OnOpenResponse),
                   new std::function<void(const FilePanelResult&)>(std::move(done)));
  gtk_widget_show(dialog);
}

}  // namespace host::ui
