// The host's main menu: a generic menu bar as data. Its items (id, title, key equivalent,
// children) are read from an interface file's GtkMenuBar; the program installs them with two
// callbacks: one that validates an item (its enabled and checked states and its title) before
// its menu shows, one run when an item is chosen. The headless backend keeps the items as
// records (`MenuBar_Items`, `MenuBar_Choose`); the GTK backend shows them as its window's menu
// bar (gtk/gtk_menus.cpp).
//
// Global record (menu_bar.cpp): the installed items and the two callbacks. Main task only.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace host::ui {

// One item of the menu bar; an item with children is a menu (its own id names the menu, never
// an action).
struct MenuItem {
  std::string id;     // the action name for an item, the menu's name for a menu
  std::string title;  // UTF-8
  // Key equivalent: a GDK key name ("o", "comma", "F11"; empty for none) and its modifiers.
  std::string key;
  bool control = false;
  bool shift = false;
  bool alt = false;
  bool checkable = false;  // shows a check mark when `checked`
  bool separator = false;  // a separator line (no id, title or action)
  bool enabled = true;
  bool checked = false;
  std::vector<MenuItem> children;
};

// Sets the item's `enabled`, `checked` and `title` from the program's state.
using MenuValidate = std::function<void(MenuItem& item)>;
// Runs the action of the chosen item (its id).
using MenuActivate = std::function<void(const std::string& id)>;

// Reads the menu bar object `barId` of a GtkBuilder file: its menus and items in order, titles,
// key equivalents ("accelerator" elements), check items and separators. False with a reason in
// `error` when the file cannot be read or holds no such bar.
bool MenuBar_ReadFile(const std::filesystem::path& file, const std::string& barId, std::vector<MenuItem>* bar,
                      std::string* error);

// Installs the menu bar and its callbacks (replacing any installed before) and tells the backend.
void MenuBar_Install(std::vector<MenuItem> bar, MenuValidate validate, MenuActivate activate);
// Takes the menu bar away (tests).
void MenuBar_Clear();

// The installed items, each menu's items validated now as they are before their menu shows.
std::vector<MenuItem> MenuBar_Items();
// Validates one item by id (a copy; false when no item has that id).
bool MenuBar_FindValidated(const std::string& id, MenuItem* item);
// Chooses the item as a person does: validates it, and runs its action only when it is enabled.
// False when there is no such item or it is disabled.
bool MenuBar_Choose(const std::string& id);

// For backends: validates the item in place (nothing when no validation is installed).
void MenuBar_Validate(MenuItem& item);
// For backends: runs the action of the item `id` without validating it again.
void MenuBar_Activate(const std::string& id);
// For backends: the installed items as installed (not validated).
const std::vector<MenuItem>& MenuBar_Installed();

// The id of the installed menu's item whose key equivalent is `key` (a GDK key name; letters
// match in either case) with exactly these modifiers; empty when no item has it.
std::string MenuBar_ItemWithKey(const std::string& key, bool control, bool shift, bool alt);

}  // namespace host::ui
