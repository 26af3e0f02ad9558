// The host's main menu as data: reading a GtkBuilder menu bar with GLib's markup parser, the
// installed items with their callbacks, and choosing an item as a person does.
#include "host/menu_bar.h"

#include <glib.h>

#include <cctype>
#include <cstring>
#include <utility>

#include "host/ui.h"

namespace host::ui {
namespace {

// Holds the one installed menu bar and fills a menu bar from a GtkBuilder file. The GLib parser
// calls StartElement, Text and EndElement in document order, and all three share one ReadState, so
// an item gets its children, title and key while its object element is open. MenuBar_Install then
// puts the finished tree and both callbacks into the single state that the other functions read.
// Validation for display or choosing works on copies, so the installed items keep the values they
// were installed with; only MenuBar_Validate changes an item in place, and that item is the
// caller's.
struct MenuBarState {
  std::vector<MenuItem> items;
  MenuValidate validate;
  MenuActivate activate;
};

// Built on first use, so it does not depend on the order in which static objects of different
// files are initialised.
MenuBarState& State() {
  static MenuBarState state;
  return state;
}

// The reader's place in the file: the items open from the bar down; the property being read.
struct ReadState {
  std::string barId;
  bool inBar = false;
  int barDepth = 0;  // open "object" elements inside the bar, the bar's own included
  std::vector<MenuItem> bar;
  // Each open object: the item it made (null for a GtkMenu, which only holds its items).
  std::vector<MenuItem*> open;
  std::string property;  // the name of the "property" element being read, "" outside one
  bool found = false;
};

// The arrays run in parallel and end at a null name. The returned string belongs to the parser and
// lasts only for the callback, so callers copy it into a std::string when they keep it.
const char* Attribute(const gchar** names, const gchar** values, const char* wanted) {
  for (int i = 0; names[i] != nullptr; ++i) {
    if (std::strcmp(names[i], wanted) == 0) return values[i];
  }
  return nullptr;
}

// The item that new children go into: the innermost open item.
std::vector<MenuItem>* ChildList(ReadState& read) {
  // Null entries (the bar itself, a GtkMenu) are passed over, so an item inside a GtkMenu lands in
  // the item that owns that menu. With only null entries open, the item goes to the top level.
  for (auto it = read.open.rbegin(); it != read.open.rend(); ++it) {
    if (*it != nullptr) return &(*it)->children;
  }
  return &read.bar;
}

// Objects before the wanted bar are ignored. Inside it, each object pushes exactly one entry on
// `open` and adds one to `barDepth`, which EndElement undoes; keep the two in step, or later
// titles and keys go to the wrong item.
void StartElement(GMarkupParseContext*, const gchar* element, const gchar** names, const gchar** values,
                  gpointer data, GError**) {
  auto& read = *static_cast<ReadState*>(data);
  const std::string name = element;
  if (name == "object") {
    const char* cls = Attribute(names, values, "class");
    const char* id = Attribute(names, values, "id");
    if (!read.inBar) {
      if (cls != nullptr && std::strcmp(cls, "GtkMenuBar") == 0 && id != nullptr && read.barId == id) {
        read.inBar = true;
        read.found = true;
        read.barDepth = 1;
        // The bar has no item of its own; the null keeps the stack as deep as `barDepth`.
        read.open.push_back(nullptr);
      }
      return;
    }
    ++read.barDepth;
    const std::string kind = cls != nullptr ? cls : "";
    if (kind == "GtkMenu") {
      // The id of the GtkMenu is dropped here; the menu is known by the id of the item that holds
      // it.
      read.open.push_back(nullptr);
      return;
    }
    std::vector<MenuItem>* list = ChildList(read);
    MenuItem item;
    item.id = id != nullptr ? id : "";
    item.checkable = kind == "GtkCheckMenuItem" || kind == "GtkRadioMenuItem";
    item.separator = kind == "GtkSeparatorMenuItem";
    list->push_back(std::move(item));
    // The pointer stays good while the item is open, because new items then go into its own
    // children or deeper. Its siblings' vector grows, and may move its elements, only after
    // EndElement has popped this pointer.
    read.open.push_back(&list->back());
  } else if (read.inBar && name == "property") {
    const char* property = Attribute(names, values, "name");
    read.property = property != nullptr ? property : "";
  } else if (read.inBar && name == "accelerator" && !read.open.empty() && read.open.back() != nullptr) {
    MenuItem& item = *read.open.back();
    const char* key = Attribute(names, values, "key");
    const char* modifiers = Attribute(names, values, "modifiers");
    item.key = key != nullptr ? key : "";
    const std::string mods = modifiers != nullptr ? modifiers : "";
    // The masks are searched as substrings, so "GDK_CONTROL_MASK | GDK_SHIFT_MASK" sets control
    // and shift whatever the order or spacing. Other masks are ignored.
    item.control = mods.find("GDK_CONTROL_MASK") != std::string::npos;
    item.shift = mods.find("GDK_SHIFT_MASK") != std::string::npos;
    item.alt = mods.find("GDK_MOD1_MASK") != std::string::npos;
  }
}

void EndElement(GMarkupParseContext*, const gchar* element, gpointer data, GError**) {
  auto& read = *static_cast<ReadState*>(data);
  if (!read.inBar) return;
  if (std::strcmp(element, "property") == 0) {
    read.property.clear();
  } else if (std::strcmp(element, "object") == 0) {
    read.open.pop_back();
    // For a bar holding an item, its GtkMenu and an item in that, the depth goes 1, 2, 3, 4 and
    // back to 0 at the bar's own end tag, after which the rest of the file is skipped.
    if (--read.barDepth == 0) read.inBar = false;
  }
}

// Appends because the parser may deliver one label in several pieces; `text` is not
// null-terminated, so `length` must be used. Whitespace between elements is dropped, since
// `property` is empty there.
void Text(GMarkupParseContext*, const gchar* text, gsize length, gpointer data, GError**) {
  auto& read = *static_cast<ReadState*>(data);
  if (!read.inBar || read.property != "label" || read.open.empty() || read.open.back() == nullptr) return;
  read.open.back()->title.append(text, length);
}

// Depth-first, so the first match in menu order wins. An item with children is searched but never
// returned itself, even when its id matches.
MenuItem* FindIn(std::vector<MenuItem>& items, const std::string& id) {
  for (MenuItem& item : items) {
    if (item.separator) continue;
    if (item.children.empty() && item.id == id) return &item;
    if (MenuItem* found = FindIn(item.children, id)) return found;
  }
  return nullptr;
}

// Only leaf items reach the validator; a menu's own title and state stay as they are.
void ValidateAll(std::vector<MenuItem>& items) {
  for (MenuItem& item : items) {
    if (item.separator) continue;
    if (item.children.empty()) {
      MenuBar_Validate(item);
    } else {
      ValidateAll(item.children);
    }
  }
}

}  // namespace

// On failure `bar` is left untouched and `error` is set. A bar that is found but empty counts as
// success.
bool MenuBar_ReadFile(const std::filesystem::path& file, const std::string& barId, std::vector<MenuItem>* bar,
                      std::string* error) {
  gchar* contents = nullptr;
  gsize length = 0;
  GError* failure = nullptr;
  if (!g_file_get_contents(file.c_str(), &contents, &length, &failure)) {
    *error = failure->message;
    g_error_free(failure);
    return false;
  }
  ReadState read;
  read.barId = barId;
  GMarkupParser parser = {StartElement, EndElement, Text, nullptr, nullptr};
  GMarkupParseContext* context = g_markup_parse_context_new(&parser, G_MARKUP_DEFAULT_FLAGS, &read, nullptr);
  // The second call reports a document that stops before its elements are closed. It runs only if
  // the first succeeded, so `failure` is set at most once.
  const bool parsed =
      g_markup_parse_context_parse(context, contents, static_cast<gssize>(length), &failure) &&
      g_markup_parse_context_end_parse(context, &failure);
  g_markup_parse_context_free(context);
  g_free(contents);
  if (!parsed) {
    *error = failure->message;
    g_error_free(failure);
    return false;
  }
  if (!read.found) {
    *error = "no menu bar \"" + barId + "\"";
    return false;
  }
  *bar = std::move(read.bar);
  return true;
}

void MenuBar_Install(std::vector<MenuItem> bar, MenuValidate validate, MenuActivate activate) {
  MenuBarState& state = State();
  state.items = std::move(bar);
  state.validate = std::move(validate);
  state.activate = std::move(activate);
  // Comes last, so a backend that asks for the installed items during this call already gets the
  // new ones.
  CurrentBackend().MenuBarChanged();
}

// Drops the items and both callbacks, without a call to the backend.
void MenuBar_Clear() { State() = MenuBarState{}; }

std::vector<MenuItem> MenuBar_Items() {
  std::vector<MenuItem> items = State().items;
  ValidateAll(items);
  return items;
}

bool MenuBar_FindValidated(const std::string& id, MenuItem* item) {
  const MenuItem* found = FindIn(State().items, id);
  if (found == nullptr) return false;
  *item = *found;
  MenuBar_Validate(*item);
  return true;
}

bool MenuBar_Choose(const std::string& id) {
  MenuItem item;
  // `enabled` is read after validation, so the answer reflects the program's state now. With no
  // validator it keeps its installed value, true by default.
  if (!MenuBar_FindValidated(id, &item) || !item.enabled) return false;
  MenuBar_Activate(id);
  return true;
}

void MenuBar_Validate(MenuItem& item) {
  if (State().validate) State().validate(item);
}

void MenuBar_Activate(const std::string& id) {
  // A copy: the action may install another menu bar.
  const MenuActivate activate = State().activate;
  if (activate) activate(id);
}

// A reference to the live record: the next install or clear changes what it refers to.
const std::vector<MenuItem>& MenuBar_Installed() { return State().items; }

namespace {

// Only single-character names ignore case: "o" equals "O", but "f11" does not equal "F11".
bool SameKeyName(const std::string& a, const std::string& b) {
  if (a.size() == 1 && b.size() == 1)
    return std::tolower(static_cast<unsigned char>(a[0])) == std::tolower(static_cast<unsigned char>(b[0]));
  return a == b;
}

// Modifiers must match exactly, so Control+Shift+O does not find an item with Control+O. A key set
// on an item with children is ignored.
const MenuItem* FindByKey(const std::vector<MenuItem>& items, const std::string& key, bool control,
                          bool shift, bool alt) {
  for (const MenuItem& item : items) {
    if (!item.children.empty()) {
      if (const MenuItem* found = FindByKey(item.children, key, control, shift, alt)) return found;
    } else if (!item.key.empty() && SameKeyName(item.key, key) && item.control == control &&
               item.shift == shift && item.alt == alt) {
      return &item;
    }
  }
  return nullptr;
}

}  // namespace

// Looks at the items as installed, so a disabled item is found too; MenuBar_Choose is what checks
// `enabled`.
std::string MenuBar_ItemWithKey(const std::string& key, bool control, bool shift, bool alt) {
  const MenuItem* found = FindByKey(State().items, key, control, shift, alt);
  return found != nullptr ? found->id : std::string();
}

}  // namespace host::ui
