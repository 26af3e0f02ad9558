// The main menu in a GTK window: menus and items made from the installed menu bar's records
// (the same reading of "MainMenu.ui" as the headless backend's), refreshed through the
// validation callback when a menu opens, and choosing an item running its action.
#include "host/gtk/gtk_menus.h"

#include <string>

#include "host/menu_bar.h"

namespace host::ui {
namespace {

constexpr const char* kIdKey = "melo-menu-id";

// Set while items are refreshed: setting a check item's state emits "activate", which must not
// run its action then.
bool g_refreshing = false;

std::string IdOf(GtkWidget* item) {
  const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kIdKey));
  return id != nullptr ? id : "";
}

// Shows the validated state of one item: enabled, checked, title. Its enabled state.
bool Refresh(GtkWidget* widget) {
  const std::string id = IdOf(widget);
  MenuItem item;
  if (id.empty() || !MenuBar_FindValidated(id, &item)) return false;
  g_refreshing = true;
  gtk_widget_set_sensitive(widget, item.enabled);
  if (GTK_IS_CHECK_MENU_ITEM(widget))
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), item.checked);
  if (item.title != gtk_menu_item_get_label(GTK_MENU_ITEM(widget)))
    gtk_menu_item_set_label(GTK_MENU_ITEM(widget), item.title.c_str());
  g_refreshing = false;
  return item.enabled;
}

// A menu is about to open: every item in it shows its state now.
void OnMenuSelected(GtkMenuItem* parent, gpointer) {
  GtkWidget* menu = gtk_menu_item_get_submenu(parent);
  if (menu == nullptr) return;
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
  for (GList* child = children; child != nullptr; child = child->next) Refresh(GTK_WIDGET(child->data));
  g_list_free(children);
}

void OnActivate(GtkMenuItem* widget, gpointer) {
  if (g_refreshing) return;
  MenuBar_Activate(IdOf(GTK_WIDGET(widget)));
}

// A key equivalent runs the item only when the rules enable it now.
gboolean OnCanActivateAccel(GtkWidget* widget, guint, gpointer) { return Refresh(widget) ? TRUE : FALSE; }

GdkModifierType Modifiers(const MenuItem& item) {
  unsigned mask = 0;
  if (item.control) mask |= GDK_CONTROL_MASK;
  if (item.shift) mask |= GDK_SHIFT_MASK;
  if (item.alt) mask |= GDK_MOD1_MASK;
  return static_cast<GdkModifierType>(mask);
}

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
  g_object_set_data_full(G_OBJECT(widget), kIdKey, g_strdup(item.id.c_str()), g_free);
  g_signal_connect(widget, "activate", G_CALLBACK(OnActivate), nullptr);
  if (!item.key.empty()) {
    const guint keyval = gdk_keyval_from_name(item.key.c_str());
    if (keyval != GDK_KEY_VoidSymbol && keyval != 0) {
      gtk_widget_add_accelerator(widget, "activate", keys, keyval, Modifiers(item), GTK_ACCEL_VISIBLE);
      g_signal_connect(widget, "can-activate-accel", G_CALLBACK(OnCanActivateAccel), nullptr);
    }
  }
  return widget;
}

}  // namespace

void Gtk_FillMenuBar(GtkWidget* bar, GtkWidget* window) {
  const std::vector<MenuItem>& items = MenuBar_Installed();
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
