// The main menu in a GTK window: menus and items made from the installed menu bar's records
// (the same reading of "MainMenu.ui" as the headless backend's), refreshed through the
// validation callback when a menu opens, and choosing an item running its action.
#include "host/gtk/gtk_menus.h"

#include <string>

#include "host/menu_bar.h"

namespace host::ui {
namespace {

// Builds GTK menu widgets from item records and sends choices back by key rather than by pointer.
// MakeItem tags each plain item with its record's id, and Refresh and OnActivate look the record
// up again through that id. Refresh runs when a submenu opens, before a key equivalent and before
// Gtk_ChooseMenuItem activates, so a decision uses the current state. Pop-up menus carry a list
// index instead and report it from an idle callback. Both kinds share g_refreshing, which mutes
// the "activate" handlers while code sets check marks.
constexpr const char* kIdKey = "melo-menu-id";

// Set while items are refreshed: setting a check item's state emits "activate", which must not
// run its action then.
bool g_refreshing = false;

// Separators and submenu parents carry no id, since MakeItem tags just the plain items; for those
// the result is empty and Refresh leaves them alone.
std::string IdOf(GtkWidget* item) {
  const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kIdKey));
  return id != nullptr ? id : "";
}

// Shows the validated state of one item: enabled, checked, title. Its enabled state.
bool Refresh(GtkWidget* widget) {
  const std::string id = IdOf(widget);
  MenuItem item;
  // An id without a record counts as disabled, so neither a key equivalent nor Gtk_ChooseMenuItem
  // runs it; the widget keeps its last look.
  if (id.empty() || !MenuBar_FindValidated(id, &item)) return false;
  g_refreshing = true;
  gtk_widget_set_sensitive(widget, item.enabled);
  if (GTK_IS_CHECK_MENU_ITEM(widget))
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), item.checked);
  if (item.title != gtk_menu_item_get_label(GTK_MENU_ITEM(widget)))
    gtk_menu_item_set_label(GTK_MENU_ITEM(widget), item.title.c_str());
  // Must be cleared before returning: Gtk_ChooseMenuItem activates the item right after this, and
  // OnActivate would drop that.
  g_refreshing = false;
  return item.enabled;
}

// A menu is about to open: every item in it shows its state now.
void OnMenuSelected(GtkMenuItem* parent, gpointer) {
  GtkWidget* menu = gtk_menu_item_get_submenu(parent);
  if (menu == nullptr) return;
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
  // One level is enough: a nested submenu's parent has its own "select" handler and refreshes its
  // items when it opens.
  for (GList* child = children; child != nullptr; child = child->next) Refresh(GTK_WIDGET(child->data));
  g_list_free(children);
}

// Reached by a click, a key equivalent and Gtk_ChooseMenuItem alike. GTK flips a check item by
// itself on activation; the next Refresh sets it back to what the record says.
void OnActivate(GtkMenuItem* widget, gpointer) {
  if (g_refreshing) return;
  MenuBar_Activate(IdOf(GTK_WIDGET(widget)));
}

// A key equivalent runs the item only when the rules enable it now.
gboolean OnCanActivateAccel(GtkWidget* widget, guint, gpointer) { return Refresh(widget) ? TRUE : FALSE; }

// Used both to register accelerators and to fill in the state of sent key events, so the two
// agree. Control with shift gives 4 | 1 = 5; no modifier gives 0.
GdkModifierType Modifiers(bool control, bool shift, bool alt) {
  unsigned mask = 0;
  if (control) mask |= GDK_CONTROL_MASK;
  if (shift) mask |= GDK_SHIFT_MASK;
  if (alt) mask |= GDK_MOD1_MASK;
  return static_cast<GdkModifierType>(mask);
}

// The order of the tests decides the kind: separator, then submenu, then plain item. A record with
// children becomes a submenu parent, and its own id, key and check state are not used. A new item
// starts enabled and unchecked until its first Refresh.
GtkWidget* MakeItem(const MenuItem& item, GtkAccelGroup* keys) {
  if (item.separator) return gtk_separator_menu_item_new();
  if (!item.children.empty()) {
    GtkWidget* widget = gtk_menu_item_new_with_label(item.title.c_str());
    GtkWidget* menu = gtk_menu_new();
    gtk_menu_set_accel_group(GTK_MENU(menu), keys);
    for (const MenuItem& child : item.children)
      gtk_menu_shell_append(GTK_MENU_SHELL(menu), MakeItem(child, keys));
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), menu);
    g_signal_connect(widget, "select", G_CALLBACK(OnMenuSelected), nullptr);
    return widget;
  }
  GtkWidget* widget = item.checkable ? gtk_check_menu_item_new_with_label(item.title.c_str())
                                     : gtk_menu_item_new_with_label(item.title.c_str());
  // The widget owns this copy of the id and frees it when it goes, so it does not depend on the
  // record's lifetime.
  g_object_set_data_full(G_OBJECT(widget), kIdKey, g_strdup(item.id.c_str()), g_free);
  g_signal_connect(widget, "activate", G_CALLBACK(OnActivate), nullptr);
  if (!item.key.empty()) {
    const guint keyval = gdk_keyval_from_name(item.key.c_str());
    // A key name GDK does not know leaves the item in the menu without a key equivalent.
    if (keyval != GDK_KEY_VoidSymbol && keyval != 0) {
      gtk_widget_add_accelerator(widget, "activate", keys, keyval,
                                 Modifiers(item.control, item.shift, item.alt), GTK_ACCEL_VISIBLE);
      // With the menu closed, the widget still has the sensitivity of its last refresh; this
      // handler brings it up to date before the key is judged.
      g_signal_connect(widget, "can-activate-accel", G_CALLBACK(OnCanActivateAccel), nullptr);
    }
  }
  return widget;
}

// Searches depth first and returns the first match. The loop ends through its condition rather
// than a return, so the child list is freed on both outcomes.
GtkWidget* FindItem(GtkWidget* shell, const std::string& id) {
  GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
  GtkWidget* found = nullptr;
  for (GList* child = children; child != nullptr && found == nullptr; child = child->next) {
    GtkWidget* widget = GTK_WIDGET(child->data);
    if (!GTK_IS_MENU_ITEM(widget)) continue;
    if (IdOf(widget) == id) {
      found = widget;
    } else if (GtkWidget* menu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(widget))) {
      found = FindItem(menu, id);
    }
  }
  g_list_free(children);
  return found;
}

// ---- Pop-up menus ----

constexpr const char* kIndexKey = "melo-popup-index";
// Holds one reference of its own, taken in Gtk_PopUpMenu and released in DestroyLater.
GtkWidget* g_popUp = nullptr;

// The index travels inside the pointer itself, so nothing needs freeing and the item's widget may
// already be gone. The handler is looked up now, not when the item was clicked.
gboolean TellChoice(gpointer index) {
  if (PopUpChoiceHandler handler = PopUpMenuChoiceHandler()) handler(GPOINTER_TO_INT(index));
  return G_SOURCE_REMOVE;
}

// The choice is told after the toolkit has finished with the menu (the handler may close it).
void OnPopUpItem(GtkMenuItem* widget, gpointer) {
  if (g_refreshing) return;
  g_idle_add(TellChoice, g_object_get_data(G_OBJECT(widget), kIndexKey));
}

// Destroying detaches the menu from GTK; the reference still held keeps the object valid until the
// unref.
gboolean DestroyLater(gpointer menu) {
  gtk_widget_destroy(GTK_WIDGET(menu));
  g_object_unref(menu);
  return G_SOURCE_REMOVE;
}

// Folds GDK's "unknown name" value into 0, the one value Gtk_PressKeys tests for.
unsigned KeyvalOf(const std::string& name) {
  const unsigned keyval = gdk_keyval_from_name(name.c_str());
  return keyval == GDK_KEY_VoidSymbol ? 0 : keyval;
}

void SendKey(GdkWindow* window, GdkEventType type, unsigned keyval, GdkModifierType state) {
  GdkEvent* event = gdk_event_new(type);
  // gdk_event_free releases the event's window, so the event needs a reference of its own.
  event->key.window = GDK_WINDOW(g_object_ref(window));
  event->key.send_event = TRUE;
  event->key.time = GDK_CURRENT_TIME;
  event->key.state = state;
  event->key.keyval = keyval;
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_window_get_display(window)), keyval,
                                        &keys, &count) &&
      count > 0) {
    // GTK matches accelerators by hardware keycode, and OnKey in gtk_ui.cpp derives the base key
    // from it, so the key value alone would not do. The first keymap entry is taken; without one
    // the keycode stays 0.
    event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    event->key.group = static_cast<guint8>(keys[0].group);
  }
  g_free(keys);
  if (GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window)))
    gdk_event_set_device(event, gdk_seat_get_keyboard(seat));
  // Handlers run before this returns, so the event can be freed straight after.
  gtk_main_do_event(event);
  gdk_event_free(event);
}

}  // namespace

bool Gtk_ChooseMenuItem(GtkWidget* bar, const std::string& id) {
  GtkWidget* item = bar != nullptr ? FindItem(bar, id) : nullptr;
  if (item == nullptr || !Refresh(item)) return false;
  gtk_menu_item_activate(GTK_MENU_ITEM(item));
  return true;
}

void Gtk_PopUpMenu(GtkWidget* over, const PopUpMenu& menu, int x, int y) {
  // Comes before the window check, so a call that cannot show a new menu still closes the old one.
  Gtk_ClosePopUpMenu();
  GdkWindow* window = over != nullptr ? gtk_widget_get_window(over) : nullptr;
  if (window == nullptr) return;
  g_popUp = gtk_menu_new();
  // A new menu has a floating reference; sinking it makes the reference ours to release.
  g_object_ref_sink(g_popUp);
  g_refreshing = true;  // setting a check mark emits "activate"
  for (std::size_t i = 0; i < menu.items.size(); ++i) {
    const PopUpMenuItem& item = menu.items[i];
    GtkWidget* widget = nullptr;
    if (item.separator) {
      widget = gtk_separator_menu_item_new();
    } else {
      widget = item.checked ? gtk_check_menu_item_new_with_label(item.title.c_str())
                            : gtk_menu_item_new_with_label(item.title.c_str());
      if (item.checked) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), TRUE);
      gtk_widget_set_sensitive(widget, item.enabled);
      // Separators count in the index: in a list of item, separator, item, the last one reports 2.
      g_object_set_data(G_OBJECT(widget), kIndexKey, GINT_TO_POINTER(static_cast<int>(i)));
      g_signal_connect(widget, "activate", G_CALLBACK(OnPopUpItem), nullptr);
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(g_popUp), widget);
  }
  g_refreshing = false;
  gtk_widget_show_all(g_popUp);
  gtk_menu_attach_to_widget(GTK_MENU(g_popUp), over, nullptr);
  const GdkRectangle at{x, y, 1, 1};
  // The press that asked for the menu; a scripted pop-up has none, so one is made for it.
  GdkEvent* trigger = gtk_get_current_event();
  // gtk_get_current_event returns a copy or null, so on either path the event belongs to this
  // function and is freed at the end.
  if (trigger == nullptr) {
    trigger = gdk_event_new(GDK_BUTTON_PRESS);
    trigger->button.window = GDK_WINDOW(g_object_ref(window));
    trigger->button.time = GDK_CURRENT_TIME;
    trigger->button.button = GDK_BUTTON_SECONDARY;
    trigger->button.x = x;
    trigger->button.y = y;
    if (GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window)))
      gdk_event_set_device(trigger, gdk_seat_get_pointer(seat));
  }
  // The menu's top left corner goes to the top left of a 1 by 1 rectangle, which is the point (x,
  // y).
  gtk_menu_popup_at_rect(GTK_MENU(g_popUp), window, &at, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST,
                         trigger);
  gdk_event_free(trigger);
}

void Gtk_ClosePopUpMenu() {
  if (g_popUp == nullptr) return;
  GtkWidget* menu = g_popUp;
  // Cleared before the popdown, so a nested call finds nothing to close and a new menu can take
  // the slot while the old one waits for DestroyLater.
  g_popUp = nullptr;
  gtk_menu_popdown(GTK_MENU(menu));
  // Destroyed once the toolkit is done with it: this may run inside the menu's own signal.
  g_idle_add(DestroyLater, menu);
}

KeyPressResult Gtk_PressKeys(GtkWidget* window, const KeyChord& chord) {
  const unsigned keyval = KeyvalOf(chord.key);
  GdkWindow* shown = window != nullptr ? gtk_widget_get_window(window) : nullptr;
  if (keyval == 0 || shown == nullptr) return KeyPressResult::Unknown;
  KeyPressResult result = KeyPressResult::Key;
  const std::string id = MenuBar_ItemWithKey(chord.key, chord.control, chord.shift, chord.alt);
  MenuItem item;
  // Judged before the key is sent, because the item's action may change its own state. The events
  // are sent even when the item is disabled.
  if (!id.empty() && MenuBar_FindValidated(id, &item))
    result = item.enabled ? KeyPressResult::MenuItem : KeyPressResult::DisabledMenuItem;
  const GdkModifierType state = Modifiers(chord.control, chord.shift, chord.alt);
  SendKey(shown, GDK_KEY_PRESS, keyval, state);
  SendKey(shown, GDK_KEY_RELEASE, keyval, state);
  return result;
}

void Gtk_FillMenuBar(GtkWidget* bar, GtkWidget* window) {
  const std::vector<MenuItem>& items = MenuBar_Installed();
  // With no menu installed, the bar keeps the items it already has.
  if (items.empty() || bar == nullptr || window == nullptr) return;
  GList* old = gtk_container_get_children(GTK_CONTAINER(bar));
  for (GList* child = old; child != nullptr; child = child->next) gtk_widget_destroy(GTK_WIDGET(child->data));
  g_list_free(old);
  GtkAccelGroup* keys = gtk_accel_group_new();
  gtk_window_add_accel_group(GTK_WINDOW(window), keys);
  g_object_unref(keys);  // the window holds it
  for (const MenuItem& item : items) gtk_menu_shell_append(GTK_MENU_SHELL(bar), MakeItem(item, keys));
  gtk_widget_show_all(bar);
}

}  // namespace host::ui
