// The GTK 3 backend: windows, alerts, drawing, scrollbars, pointer, keys, clicks and drops.
#include "host/gtk/gtk_ui.h"

#include <gtk/gtk.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/cairo_draw.h"
#include "host/file_drops.h"
#include "host/gtk/gtk_dialogs.h"
#include "host/gtk/gtk_file_panels.h"
#include "host/gtk/gtk_menus.h"
#include "host/gtk/gtk_print.h"
#include "host/gtk/gtk_window_commands.h"
#include "host/host_globals.h"
#include "host/main_loop.h"
#include "host/menu_bar.h"
#include "host/platform_calls.h"

namespace host::ui {
namespace {

// The widgets of one engine window.
struct GtkWindowParts {
  std::intptr_t handle = 0;
  GtkWidget* window = nullptr;
  GtkWidget* content = nullptr;
  GtkWidget* menuBar = nullptr;  // null for a window without the main menu
  GtkAdjustment* hAdjustment = nullptr;
  GtkAdjustment* vAdjustment = nullptr;
  gulong hChanged = 0;
  gulong vChanged = 0;
  // What the widgets show now, so that a record's change is applied once and a move the user
  // made is not applied back.
  int left = 0, top = 0, width = 0, height = 0;
  bool visible = false;
  bool drawn = false;  // the content was drawn on the screen at least once
  std::u16string title;
  // A framed window (its interface file has a "content_area" overlay): the widgets placed over
  // the content by name, where they go, its toolbars' items, and the content size reported last.
  GtkWidget* overlay = nullptr;
  std::map<std::string, GtkWidget*> areaWidgets;
  std::map<GtkWidget*, FrameArea> areaOf;
  std::map<std::string, std::map<std::string, GtkWidget*>> toolbarItems;
  std::vector<std::unique_ptr<struct ToolbarItemRef>> itemRefs;
  int reportedWidth = -1, reportedHeight = -1;
  // Where the pointer was last brought in the content, and whether the last press was taken by
  // a child window's view.
  std::int32_t pointerX = 0, pointerY = 0;
  bool pressInChild = false;
};

// What a toolbar item's press names; for a scroller of the frame, `identifier` is its name.
struct ToolbarItemRef {
  std::intptr_t handle = 0;
  std::string toolbar;
  std::string identifier;
};

std::map<std::intptr_t, GtkWindowParts*>& Parts() {
  static std::map<std::intptr_t, GtkWindowParts*> parts;
  return parts;
}

GtkWindowParts* Find(std::intptr_t handle) {
  auto found = Parts().find(handle);
  return found == Parts().end() ? nullptr : found->second;
}

std::string Utf8(const std::u16string& text) { return g_PlatformCalls.utf16ToUtf8(text); }

// ---- Signals ------------------------------------------------------------------------------------

gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer data) {
  auto* parts = static_cast<GtkWindowParts*>(data);
  parts->drawn = true;
  draw::CairoContext context(cr);
  return g_PlatformCalls.drawWindow(parts->handle, &context, gtk_widget_get_allocated_width(widget),
                                    gtk_widget_get_allocated_height(widget))
             ? TRUE
             : FALSE;
}

gboolean OnConfigure(GtkWidget* widget, GdkEventConfigure*, gpointer data) {
  auto* parts = static_cast<GtkWindowParts*>(data);
  WindowView w;
  if (!g_PlatformCalls.findWindow(parts->handle, &w)) return FALSE;
  int x = 0, y = 0, width = 0, height = 0;
  gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
  gtk_window_get_size(GTK_WINDOW(widget), &width, &height);
  parts->left = x;
  parts->top = y;
  parts->width = width;
  parts->height = height;
  // The window manager draws the title bar: the content starts at the reported position.
  g_PlatformCalls.noteWindowFrame(parts->handle, x, y - w.titleBar, width, height + w.titleBar);
  return FALSE;
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
  const std::intptr_t handle = static_cast<GtkWindowParts*>(data)->handle;
  // Refused (the user kept unsaved work): the window stays open.
  if (CloseRequestHandler mayClose = WindowCloseRequestHandler(); mayClose != nullptr && !mayClose(handle))
    return TRUE;
  g_PlatformCalls.closeWindow(handle);
  return TRUE;  // the window table destroys the widgets
}

void OnScrolled(GtkAdjustment* adjustment, gpointer data) {
  auto* parts = static_cast<GtkWindowParts*>(data);
  const double range = gtk_adjustment_get_upper(adjustment) - gtk_adjustment_get_page_size(adjustment);
  const double fraction = range > 0 ? gtk_adjustment_get_value(adjustment) / range : 0;
  g_PlatformCalls.scrollToFraction(parts->handle, adjustment == parts->vAdjustment, fraction);
}

void OnDropReceived(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* selection, guint,
                    guint time, gpointer) {
  bool taken = false;
  if (gchar** uris = gtk_selection_data_get_uris(selection)) {
    const std::vector<std::string> addresses(uris, uris + g_strv_length(uris));
    g_strfreev(uris);
    taken = DropUris(addresses);
  }
  gtk_drag_finish(context, taken, FALSE, time);
}

std::int32_t Coord(double value) { return static_cast<std::int32_t>(std::lround(value)); }

// The unmodified key value of a key event (the key's position).
guint BaseKeyvalOf(GdkEventKey* event) {
  guint base = event->keyval;
  gdk_keymap_translate_keyboard_state(gdk_keymap_get_for_display(gdk_display_get_default()),
                                      event->hardware_keycode, static_cast<GdkModifierType>(0), 0, &base,
                                      nullptr, nullptr, nullptr);
  return base;
}

gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer data) {
  const guint base = BaseKeyvalOf(event);
  const int code = Gtk_VirtualKeyCode(base);
  if (code >= 0) g_PlatformCalls.setKeyState(code, event->type == GDK_KEY_PRESS);
  if (event->type != GDK_KEY_PRESS || code < 0) return FALSE;
  // A menu's key equivalent is the menu's (its accelerator runs it); any other key goes to the
  // window's view.
  const char* name = gdk_keyval_name(gdk_keyval_to_lower(base));
  const bool control = (event->state & GDK_CONTROL_MASK) != 0;
  const bool shift = (event->state & GDK_SHIFT_MASK) != 0;
  const bool alt = (event->state & GDK_MOD1_MASK) != 0;
  if (name != nullptr && !MenuBar_ItemWithKey(name, control, shift, alt).empty()) return FALSE;
  const gunichar character = gdk_keyval_to_unicode(base);
  g_PlatformCalls.keyDown(static_cast<GtkWindowParts*>(data)->handle, code,
                          character <= 0xFFFF ? static_cast<char16_t>(character) : 0);
  return FALSE;
}

// The wheel: smooth deltas as they come, a notch as three steps; positive dy towards the top.
gboolean OnScroll(GtkWidget*, GdkEventScroll* event, gpointer data) {
  double dx = 0, dy = 0;
  switch (event->direction) {
    case GDK_SCROLL_SMOOTH:
      dx = -event->delta_x;
      dy = -event->delta_y;
      break;
    case GDK_SCROLL_UP:
      dy = 3;
      break;
    case GDK_SCROLL_DOWN:
      dy = -3;
      break;
    case GDK_SCROLL_LEFT:
      dx = 3;
      break;
    case GDK_SCROLL_RIGHT:
      dx = -3;
      break;
  }
  g_PlatformCalls.scrollWheel(static_cast<GtkWindowParts*>(data)->handle, Coord(event->x), Coord(event->y),
                              dx, dy);
  return FALSE;
}

gboolean OnFocusOut(GtkWidget*, GdkEvent*, gpointer) {
  g_PlatformCalls.releaseAllKeys();
  return FALSE;
}

// A window came back from being iconified.
gboolean OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  if ((event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) != 0 &&
      (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) == 0)
    g_PlatformCalls.windowDeminiaturized(static_cast<GtkWindowParts*>(data)->handle);
  return FALSE;
}

// Whether the program is the one in front: one of its windows is the desktop's active window.
// Told once a change has settled (focus moving between two of its windows is no change); the
// program starts out in front.
bool g_applicationActive = true;
bool g_activeCheckQueued = false;

gboolean CheckApplicationActive(gpointer) {
  g_activeCheckQueued = false;
  bool active = false;
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w != nullptr; w = w->next)
    active = active || gtk_window_is_active(GTK_WINDOW(w->data));
  g_list_free(windows);
  if (active != g_applicationActive) {
    g_applicationActive = active;
    g_PlatformCalls.applicationActiveChanged(active);
  }
  return G_SOURCE_REMOVE;
}

void OnActiveChanged(GObject*, GParamSpec*, gpointer) {
  if (g_activeCheckQueued) return;
  g_activeCheckQueued = true;
  g_idle_add(CheckApplicationActive, nullptr);
}

// The pointer comes to (x, y) of the window's content: the view of a child window under it takes
// it in its own coordinates, else the window notes it. A press and a release bring the pointer
// as a motion does, so that whatever reads the pointer sees where the button acted. True when a
// child window's view took it.
bool PointerTo(GtkWindowParts* parts, std::int32_t x, std::int32_t y) {
  parts->pointerX = x;
  parts->pointerY = y;
  if (g_PlatformCalls.pointerMoved(parts->handle, x, y)) return true;
  g_PlatformCalls.storePointerPosition(static_cast<std::int16_t>(y), static_cast<std::int16_t>(x));
  g_PlatformCalls.setPointerWindow(parts->handle);
  return false;
}

gboolean OnButtonPress(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* parts = static_cast<GtkWindowParts*>(data);
  const std::intptr_t handle = parts->handle;
  const std::int32_t x = Coord(event->x);
  const std::int32_t y = Coord(event->y);
  parts->pressInChild = PointerTo(parts, x, y);
  ViewClick click = ViewClick::SelectSingle;
  if (event->type == GDK_2BUTTON_PRESS) {
    click = ViewClick::SelectDouble;
  } else if (event->type == GDK_BUTTON_PRESS) {
    g_PlatformCalls.viewButtonDown(handle, x, y);
    click = event->button == 3 ? ViewClick::AdjustSingle : ViewClick::SelectSingle;
  } else {
    return FALSE;
  }
  g_PlatformCalls.dispatchClick(handle, x, y, click);
  return TRUE;
}

// The engine's tooltip of the view under the pointer; none when the window gives none there.
gboolean OnQueryToolTip(GtkWidget*, gint x, gint y, gboolean, GtkTooltip* tooltip, gpointer data) {
  const std::string text = g_PlatformCalls.toolTipAt(static_cast<GtkWindowParts*>(data)->handle, x, y);
  if (text.empty()) return FALSE;
  gtk_tooltip_set_text(tooltip, text.c_str());
  return TRUE;
}

gboolean OnMotion(GtkWidget*, GdkEventMotion* event, gpointer data) {
  auto* parts = static_cast<GtkWindowParts*>(data);
  const std::int32_t x = Coord(event->x);
  const std::int32_t y = Coord(event->y);
  const bool held = (event->state & (GDK_BUTTON1_MASK | GDK_BUTTON3_MASK)) != 0;
  if (held && parts->pressInChild) {
    // The press is a child window's view's: the view follows the pointer over it, and the window
    // around it takes no part (its pointer and drag stay the view's).
    parts->pointerX = x;
    parts->pointerY = y;
    g_PlatformCalls.pointerMoved(parts->handle, x, y);
    return FALSE;
  }
  if (PointerTo(parts, x, y)) return FALSE;  // a child window's view took it
  if (held) g_PlatformCalls.pointerDragged(parts->handle, x, y);
  return FALSE;
}

gboolean OnButtonRelease(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* parts = static_cast<GtkWindowParts*>(data);
  const std::int32_t x = Coord(event->x);
  const std::int32_t y = Coord(event->y);
  // The place of the release is the drag's last: a pointer that jumped there and let go (its
  // motions merged into one) still ends the drag where the button came up.
  if (x != parts->pointerX || y != parts->pointerY) {
    if (parts->pressInChild) {
      g_PlatformCalls.pointerMoved(parts->handle, x, y);
    } else if (!PointerTo(parts, x, y)) {
      g_PlatformCalls.pointerDragged(parts->handle, x, y);
    }
  }
  parts->pressInChild = false;
  g_PlatformCalls.buttonUp(parts->handle);
  return TRUE;
}

// The pointer entering the content arrives where it crossed, as a motion there; leaving it, the
// window has the pointer no more (the engine then empties what the pointer was over).
gboolean OnEnter(GtkWidget*, GdkEventCrossing* event, gpointer data) {
  PointerTo(static_cast<GtkWindowParts*>(data), Coord(event->x), Coord(event->y));
  return FALSE;
}

gboolean OnLeave(GtkWidget*, GdkEventCrossing*, gpointer) {
  g_PlatformCalls.setPointerWindow(0);
  return FALSE;
}

// ---- Framed windows -------------------------------------------------------------------------------

gboolean OnChildPosition(GtkOverlay*, GtkWidget* widget, GdkRectangle* allocation, gpointer data) {
  auto* parts = static_cast<GtkWindowParts*>(data);
  auto found = parts->areaOf.find(widget);
  if (found == parts->areaOf.end()) return FALSE;
  GtkRequisition minimum;
  gtk_widget_get_preferred_size(widget, &minimum, nullptr);
  const FrameArea& area = found->second;
  *allocation = {area.x, area.y, std::max(area.width, minimum.width), std::max(area.height, minimum.height)};
  return TRUE;
}

struct PendingResize {
  std::intptr_t handle;
  int width;
  int height;
};

gboolean ReportResize(gpointer data) {
  const PendingResize pending = *static_cast<PendingResize*>(data);
  delete static_cast<PendingResize*>(data);
  if (ContentResizedHandler handler = FrameContentResizedHandler();
      handler != nullptr && Find(pending.handle))
    handler(pending.handle, pending.width, pending.height);
  return G_SOURCE_REMOVE;
}

// The content area got a new size: the window's owner lays it out again, after this layout pass.
void OnContentAllocated(GtkWidget*, GdkRectangle* allocation, gpointer data) {
  auto* parts = static_cast<GtkWindowParts*>(data);
  if (allocation->width == parts->reportedWidth && allocation->height == parts->reportedHeight) return;
  parts->reportedWidth = allocation->width;
  parts->reportedHeight = allocation->height;
  g_idle_add(ReportResize, new PendingResize{parts->handle, allocation->width, allocation->height});
}

void OnToolbarItemClicked(GtkToolButton*, gpointer data) {
  const auto* item = static_cast<const ToolbarItemRef*>(data);
  if (ToolbarItemHandler handler = FrameToolbarItemHandler())
    handler(item->handle, item->toolbar, item->identifier);
}

// A person worked a scroller that the frame's owner keeps: the owner is told the part (and where
// the knob went) and sets the scroller itself, so the toolkit leaves it.
gboolean OnFrameScrollerChange(GtkRange* range, GtkScrollType scroll, gdouble value, gpointer data) {
  const auto* ref = static_cast<const ToolbarItemRef*>(data);
  ScrollerPart part = ScrollerPart::None;
  switch (scroll) {
    case GTK_SCROLL_PAGE_BACKWARD:
    case GTK_SCROLL_PAGE_UP:
      part = ScrollerPart::DecrementPage;
      break;
    case GTK_SCROLL_PAGE_FORWARD:
    case GTK_SCROLL_PAGE_DOWN:
      part = ScrollerPart::IncrementPage;
      break;
    case GTK_SCROLL_STEP_BACKWARD:
    case GTK_SCROLL_STEP_UP:
      part = ScrollerPart::DecrementLine;
      break;
    case GTK_SCROLL_STEP_FORWARD:
    case GTK_SCROLL_STEP_DOWN:
      part = ScrollerPart::IncrementLine;
      break;
    case GTK_SCROLL_JUMP:  // the knob dragged, or the slot clicked where the knob jumps to
    case GTK_SCROLL_START:
    case GTK_SCROLL_END:
      part = ScrollerPart::Knob;
      break;
    default:
      break;
  }
  GtkAdjustment* adjustment = gtk_range_get_adjustment(range);
  const double room = gtk_adjustment_get_upper(adjustment) - gtk_adjustment_get_page_size(adjustment);
  const double fraction = scroll == GTK_SCROLL_START ? 0
                          : scroll == GTK_SCROLL_END ? 1
                          : room > 0                 ? std::clamp(value / room, 0.0, 1.0)
                                                     : 0;
  g_PlatformCalls.frameScrollerAction(ref->handle, ref->identifier, part, fraction);
  return TRUE;
}

// Takes the toolbar's items by their names and connects their presses.
void AddToolbar(GtkWindowParts* parts, const std::string& name, GtkWidget* toolbar) {
  std::map<std::string, GtkWidget*>& items = parts->toolbarItems[name];
  GList* children = gtk_container_get_children(GTK_CONTAINER(toolbar));
  for (GList* child = children; child != nullptr; child = child->next) {
    GtkWidget* item = GTK_WIDGET(child->data);
    const char* identifier = gtk_buildable_get_name(GTK_BUILDABLE(item));
    if (identifier == nullptr) continue;
    items[identifier] = item;
    if (!GTK_IS_TOOL_BUTTON(item)) continue;
    auto ref = std::make_unique<ToolbarItemRef>(ToolbarItemRef{parts->handle, name, identifier});
    g_signal_connect(item, "clicked", G_CALLBACK(OnToolbarItemClicked), ref.get());
    parts->itemRefs.push_back(std::move(ref));
  }
  g_list_free(children);
}

// Places a widget over the content area under an area's name.
void AddArea(GtkWindowParts* parts, const std::string& name, GtkWidget* widget) {
  if (widget == nullptr) return;
  if (gtk_widget_get_parent(widget) == nullptr) gtk_overlay_add_overlay(GTK_OVERLAY(parts->overlay), widget);
  gtk_widget_set_no_show_all(widget, TRUE);  // shown only when the layout shows it
  parts->areaWidgets[name] = widget;
  parts->areaOf[widget] = FrameArea{name};
}

// The object `id` of the interface file `nib`, taken out of its window for placing elsewhere;
// null when the file or the object is missing.
GtkWidget* TakeFromFile(const std::string& nib, const char* id) {
  const std::filesystem::path file = g_PlatformCalls.resourcesFolder() / "ui" / (nib + ".ui");
  GtkBuilder* builder = gtk_builder_new();
  GtkWidget* taken = nullptr;
  if (gtk_builder_add_from_file(builder, file.c_str(), nullptr) != 0) {
    if (GObject* object = gtk_builder_get_object(builder, id); object != nullptr && GTK_IS_WIDGET(object)) {
      taken = GTK_WIDGET(object);
      g_object_ref(taken);
      if (GtkWidget* parent = gtk_widget_get_parent(taken))
        gtk_container_remove(GTK_CONTAINER(parent), taken);
      if (GObject* window = gtk_builder_get_object(builder, "window");
          window != nullptr && GTK_IS_WIDGET(window))
        gtk_widget_destroy(GTK_WIDGET(window));
    }
  }
  g_object_unref(builder);
  return taken;
}

// The frame of a window whose interface file has the overlay "content_area": the scrollers and
// toolbar of its own file, the sidebar's split view and the document windows' toolbars from
// theirs. The two document windows share the time and vertical scrolling of the window.
void BuildFrame(GtkBuilder* builder, GtkWindowParts* parts) {
  parts->overlay = GTK_WIDGET(gtk_builder_get_object(builder, "content_area"));
  g_signal_connect(parts->overlay, "get-child-position", G_CALLBACK(OnChildPosition), parts);
  g_signal_connect(parts->content, "size-allocate", G_CALLBACK(OnContentAllocated), parts);
  for (const char* name :
       {"outputVerticalScroller", "outputHorizontalScroller", "performanceScroller", "scorePreviewScroller",
        "waveviewScroller", "scannedVerticalScroller", "scannedHorizontalScroller"}) {
    AddArea(parts, name, GTK_WIDGET(gtk_builder_get_object(builder, name)));
  }
  if (GObject* toolbar = gtk_builder_get_object(builder, "toolbar"))
    AddToolbar(parts, "toolbar", GTK_WIDGET(toolbar));
  if (GtkWidget* splitView = TakeFromFile("ViewPagesWindow", "splitView")) {
    AddArea(parts, "sidebar", splitView);
    g_object_unref(splitView);  // the overlay holds it
  }
  // The sidebar's scrollers, beside the lists that the engine paints in the content.
  for (const char* name : {"scansScroller", "scoresScroller"}) {
    GtkWidget* scroller = TakeFromFile("ViewPagesWindow", name);
    if (scroller == nullptr) continue;
    AddArea(parts, name, scroller);
    g_object_unref(scroller);
    gtk_adjustment_configure(gtk_range_get_adjustment(GTK_RANGE(scroller)), 0, 0, 1, 0.02, 1, 1);
    auto ref = std::make_unique<ToolbarItemRef>(ToolbarItemRef{parts->handle, "sidebar", name});
    g_signal_connect(scroller, "change-value", G_CALLBACK(OnFrameScrollerChange), ref.get());
    parts->itemRefs.push_back(std::move(ref));
  }
  for (auto [name, nib] : {std::pair{"score", "OutputWindow"}, std::pair{"waveview", "WaveviewWindow"}}) {
    GtkWidget* toolbar = TakeFromFile(nib, "toolbar");
    if (toolbar == nullptr) continue;
    AddToolbar(parts, name, toolbar);
    AddArea(parts, name, toolbar);
    g_object_unref(toolbar);
  }
}

// Shows a framed window's new layout: each area's place and visibility, each toolbar item's.
void ApplyFrame(GtkWindowParts* parts, const FrameLayout& layout) {
  if (parts->overlay == nullptr) return;
  for (const FrameArea& area : layout.areas) {
    auto found = parts->areaWidgets.find(area.name);
    if (found == parts->areaWidgets.end()) continue;
    parts->areaOf[found->second] = area;
    gtk_widget_set_visible(found->second, area.shown);
  }
  for (const FrameToolbar& toolbar : layout.toolbars) {
    auto items = parts->toolbarItems.find(toolbar.name);
    if (items == parts->toolbarItems.end()) continue;
    for (const FrameToolbarItem& item : toolbar.items) {
      auto widget = items->second.find(item.identifier);
      if (widget == items->second.end()) continue;
      gtk_widget_set_visible(widget->second, item.shown);
      // Separators and the flexible space have no action and stay as they are.
      if (!GTK_IS_TOOL_BUTTON(widget->second)) continue;
      gtk_widget_set_sensitive(widget->second, item.enabled);
      if (!item.label.empty()) gtk_tool_button_set_label(GTK_TOOL_BUTTON(widget->second), item.label.c_str());
    }
  }
  gtk_widget_queue_resize(parts->overlay);
}

// ---- Building -----------------------------------------------------------------------------------

// The window from its interface file, or null when there is none (or it lacks the objects).
bool BuildFromFile(const std::string& nib, GtkWindowParts* parts, GtkWidget** hscroll, GtkWidget** vscroll) {
  if (nib.empty()) return false;
  const std::filesystem::path file = g_PlatformCalls.resourcesFolder() / "ui" / (nib + ".ui");
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return false;
  GtkBuilder* builder = gtk_builder_new();
  GError* failure = nullptr;
  if (gtk_builder_add_from_file(builder, file.c_str(), &failure) == 0) {
    std::fprintf(stderr, "%s: %s\n", file.c_str(), failure->message);
    g_error_free(failure);
    g_object_unref(builder);
    return false;
  }
  parts->window = GTK_WIDGET(gtk_builder_get_object(builder, "window"));
  parts->content = GTK_WIDGET(gtk_builder_get_object(builder, "content"));
  *hscroll = GTK_WIDGET(gtk_builder_get_object(builder, "hscroll"));
  *vscroll = GTK_WIDGET(gtk_builder_get_object(builder, "vscroll"));
  if (gtk_builder_get_object(builder, "content_area") != nullptr && parts->content != nullptr) {
    // A framed window: the waveform window's time and performance scrollers are the window's;
    // the score window's two share their scrolling.
    *hscroll = GTK_WIDGET(gtk_builder_get_object(builder, "waveviewScroller"));
    *vscroll = GTK_WIDGET(gtk_builder_get_object(builder, "performanceScroller"));
    if (*hscroll != nullptr && *vscroll != nullptr) {
      BuildFrame(builder, parts);
      if (GObject* h = gtk_builder_get_object(builder, "outputHorizontalScroller"))
        gtk_range_set_adjustment(GTK_RANGE(h), gtk_range_get_adjustment(GTK_RANGE(*hscroll)));
      if (GObject* v = gtk_builder_get_object(builder, "outputVerticalScroller"))
        gtk_range_set_adjustment(GTK_RANGE(v), gtk_range_get_adjustment(GTK_RANGE(*vscroll)));
    }
  }
  if (GObject* bar = gtk_builder_get_object(builder, "menubar")) {
    parts->menuBar = GTK_WIDGET(bar);
    Gtk_FillMenuBar(parts->menuBar, parts->window);
  }
  const bool complete =
      parts->window != nullptr && parts->content != nullptr && *hscroll != nullptr && *vscroll != nullptr;
  if (complete) g_object_ref_sink(parts->window);
  g_object_unref(builder);
  return complete;
}

void BuildInCode(GtkWindowParts* parts, GtkWidget** hscroll, GtkWidget** vscroll) {
  parts->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  g_object_ref_sink(parts->window);
  GtkWidget* grid = gtk_grid_new();
  parts->content = gtk_drawing_area_new();
  gtk_widget_set_hexpand(parts->content, TRUE);
  gtk_widget_set_vexpand(parts->content, TRUE);
  *hscroll = gtk_scrollbar_new(GTK_ORIENTATION_HORIZONTAL, nullptr);
  *vscroll = gtk_scrollbar_new(GTK_ORIENTATION_VERTICAL, nullptr);
  gtk_grid_attach(GTK_GRID(grid), parts->content, 0, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), *vscroll, 1, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), *hscroll, 0, 1, 1, 1);
  gtk_container_add(GTK_CONTAINER(parts->window), grid);
}

GdkCursor* MakeCursor(int cursor) {
  GdkDisplay* display = gdk_display_get_default();
  PointerImage shape;
  const bool known = g_PlatformCalls.pointerImage(cursor, &shape);
  if (cursor < 0 || !known) return gdk_cursor_new_from_name(display, "default");
  if (!shape.systemName.empty()) return gdk_cursor_new_from_name(display, shape.systemName.c_str());
  GdkPixbuf* image = gdk_pixbuf_new_from_file(shape.pngPath.c_str(), nullptr);
  if (image == nullptr) return nullptr;
  GdkCursor* made = gdk_cursor_new_from_pixbuf(display, image, shape.hotX, shape.hotY);
  g_object_unref(image);
  return made;
}

// Runs the main context until the window has been laid out and drawn on the screen after every
// change made so far (a window just shown is mapped, sized and drawn by the display server's
// answers and the next frames), at most 3 s.
bool WaitUntilShown(GtkWindowParts* parts) {
  constexpr gint64 kLongestWaitUs = 3'000'000;
  const gint64 until = g_get_monotonic_time() + kLongestWaitUs;
  auto waitForDraw = [parts, until] {
    while (!(parts->drawn && gtk_widget_get_mapped(parts->window)) && g_get_monotonic_time() < until) {
      if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
    }
    return parts->drawn;
  };
  if (!waitForDraw()) return false;
  // One more frame: its layout pass settles what the last changes asked for.
  parts->drawn = false;
  gtk_widget_queue_draw(parts->window);
  return waitForDraw();
}

class GtkBackend final : public Backend {
 public:
  int RunAlert(const Alert& alert) override {
    // Answered beforehand by the scripted user: no dialog waits for a person.
    if (int scripted = 0; Headless_TakeAnswer(alert, &scripted)) return scripted;
    const GtkMessageType type = alert.kind == AlertKind::Critical  ? GTK_MESSAGE_ERROR
                                : alert.kind == AlertKind::Warning ? GTK_MESSAGE_WARNING
                                                                   : GTK_MESSAGE_INFO;
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE, "%s",
                                               Utf8(alert.message).c_str());
    if (!alert.informativeText.empty()) {
      gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s",
                                               Utf8(alert.informativeText).c_str());
    }
    if (!alert.title.empty()) gtk_window_set_title(GTK_WINDOW(dialog), Utf8(alert.title).c_str());
    for (std::size_t i = 0; i < alert.buttons.size(); ++i) {
      gtk_dialog_add_button(GTK_DIALOG(dialog), Utf8(alert.buttons[i]).c_str(), static_cast<gint>(i));
    }
    if (alert.buttons.empty()) gtk_dialog_add_button(GTK_DIALOG(dialog), "OK", 0);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), 0);
    const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    // Closed by its close box or Escape: the answer the caller gave for that.
    return response >= 0 ? response : alert.closeAnswer;
  }

  FilePanelResult RunSavePanel(const FilePanelRequest& request) override { return Gtk_RunSavePanel(request); }
  print::Outcome RunPrint(const print::Request& request) override { return Gtk_RunPrint(request); }

  int RunDialog(DialogForm& form, DialogController& controller) override {
    return Gtk_RunDialog(MainWindow(), form, controller);
  }
  void DialogShown(const std::string& name) override { Gtk_ShowDialog(MainWindow(), name); }
  void DialogChanged(const std::string& name) override { Gtk_RefreshDialog(name); }
  void DialogClosed(const std::string& name) override { Gtk_CloseDialog(name); }
  bool SaveDialogImage(const std::string& name, const std::string& path) override {
    return Gtk_SaveDialogImage(name, path);
  }
  void ShowOpenPanel(const FilePanelRequest& request,
                     std::function<void(const FilePanelResult&)> done) override {
    Gtk_ShowOpenPanel(request, std::move(done));
  }

  void ActivateApplication() override {
    if (GtkWindowParts* parts = Find(g_PlatformCalls.keyWindow()))
      gtk_window_present(GTK_WINDOW(parts->window));
  }

  void WindowCreated(std::intptr_t handle) override {
    WindowView w;
    if (!g_PlatformCalls.findWindow(handle, &w)) return;
    if (w.parent != 0) return;  // drawn inside its parent's content: no widgets of its own
    auto* parts = new GtkWindowParts;
    parts->handle = handle;
    GtkWidget* hscroll = nullptr;
    GtkWidget* vscroll = nullptr;
    if (!BuildFromFile(w.nib, parts, &hscroll, &vscroll)) BuildInCode(parts, &hscroll, &vscroll);
    parts->hAdjustment = gtk_range_get_adjustment(GTK_RANGE(hscroll));
    parts->vAdjustment = gtk_range_get_adjustment(GTK_RANGE(vscroll));
    gtk_adjustment_configure(parts->hAdjustment, 0, 0, 1, 0.02, 0.5, 1);
    gtk_adjustment_configure(parts->vAdjustment, 0, 0, 1, 0.02, 0.5, 1);
    parts->hChanged = g_signal_connect(parts->hAdjustment, "value-changed", G_CALLBACK(OnScrolled), parts);
    parts->vChanged = g_signal_connect(parts->vAdjustment, "value-changed", G_CALLBACK(OnScrolled), parts);

    GtkWidget* window = parts->window;
    gtk_widget_add_events(parts->content, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                              GDK_POINTER_MOTION_MASK | GDK_ENTER_NOTIFY_MASK |
                                              GDK_LEAVE_NOTIFY_MASK | GDK_SCROLL_MASK |
                                              GDK_SMOOTH_SCROLL_MASK);
    g_signal_connect(parts->content, "scroll-event", G_CALLBACK(OnScroll), parts);
    g_signal_connect(parts->content, "draw", G_CALLBACK(OnDraw), parts);
    g_signal_connect(parts->content, "button-press-event", G_CALLBACK(OnButtonPress), parts);
    g_signal_connect(parts->content, "button-release-event", G_CALLBACK(OnButtonRelease), parts);
    g_signal_connect(parts->content, "motion-notify-event", G_CALLBACK(OnMotion), parts);
    g_signal_connect(parts->content, "enter-notify-event", G_CALLBACK(OnEnter), parts);
    g_signal_connect(parts->content, "leave-notify-event", G_CALLBACK(OnLeave), parts);
    gtk_widget_set_has_tooltip(parts->content, TRUE);
    g_signal_connect(parts->content, "query-tooltip", G_CALLBACK(OnQueryToolTip), parts);
    g_signal_connect(window, "configure-event", G_CALLBACK(OnConfigure), parts);
    g_signal_connect(window, "delete-event", G_CALLBACK(OnDelete), parts);
    g_signal_connect(window, "key-press-event", G_CALLBACK(OnKey), parts);
    g_signal_connect(window, "key-release-event", G_CALLBACK(OnKey), parts);
    g_signal_connect(window, "focus-out-event", G_CALLBACK(OnFocusOut), parts);
    g_signal_connect(window, "window-state-event", G_CALLBACK(OnWindowState), parts);
    g_signal_connect(window, "notify::is-active", G_CALLBACK(OnActiveChanged), nullptr);

    static const GtkTargetEntry kUriList = {const_cast<gchar*>("text/uri-list"), 0, 0};
    gtk_drag_dest_set(window, GTK_DEST_DEFAULT_ALL, &kUriList, 1, GDK_ACTION_COPY);
    g_signal_connect(window, "drag-data-received", G_CALLBACK(OnDropReceived), parts);

    if (w.toolPanel) {
      // `QMFloatingToolPanel`: a utility window that never takes the focus from the document
      // window; the window manager gives a utility window no minimise or maximise button.
      gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_UTILITY);
      gtk_window_set_accept_focus(GTK_WINDOW(window), FALSE);
      gtk_window_set_focus_on_map(GTK_WINDOW(window), FALSE);
      gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), TRUE);
      if (GtkWindowParts* parent = Find(g_PlatformCalls.keyWindow()))
        gtk_window_set_transient_for(GTK_WINDOW(window), GTK_WINDOW(parent->window));
    }
    if (parts->overlay != nullptr) {
      // A framed window keeps its frame's smallest size (the content less the title bar).
      GdkGeometry smallest{};
      smallest.min_width = w.width;
      smallest.min_height = w.height - w.titleBar;
      gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &smallest, GDK_HINT_MIN_SIZE);
    }
    Parts()[handle] = parts;
    Apply(parts, w);
  }

  void WindowDestroyed(std::intptr_t handle) override {
    GtkWindowParts* parts = Find(handle);
    if (parts == nullptr) return;
    Parts().erase(handle);
    g_signal_handler_disconnect(parts->hAdjustment, parts->hChanged);
    g_signal_handler_disconnect(parts->vAdjustment, parts->vChanged);
    gtk_widget_destroy(parts->window);
    g_object_unref(parts->window);
    delete parts;
  }

  void WindowChanged(std::intptr_t handle) override {
    GtkWindowParts* parts = Find(handle);
    WindowView w;
    if (!g_PlatformCalls.findWindow(handle, &w)) return;
    if (parts != nullptr) {
      Apply(parts, w);
    } else if (GtkWindowParts* parent = Find(w.parent)) {
      gtk_widget_queue_draw(parent->content);  // a child window's change shows in its parent
    }
  }

  void InvalidateView(std::intptr_t handle, const ViewArea& area) override {
    GtkWindowParts* parts = Find(handle);
    if (WindowView w; parts == nullptr && g_PlatformCalls.findWindow(handle, &w) && w.parent != 0) {
      // A child window is painted by its parent: the parent's content is drawn again.
      if (GtkWindowParts* parent = Find(w.parent)) gtk_widget_queue_draw(parent->content);
      return;
    }
    if (parts == nullptr) return;
    if (area.whole) {
      gtk_widget_queue_draw(parts->content);
    } else {
      gtk_widget_queue_draw_area(
          parts->content, static_cast<int>(std::floor(area.x)), static_cast<int>(std::floor(area.y)),
          static_cast<int>(std::ceil(area.width)) + 1, static_cast<int>(std::ceil(area.height)) + 1);
    }
  }

  bool ActivateProcess(int pid) override { return ActivateGtkProcessWindows(pid); }

  void PerformWindowCommand(std::intptr_t handle, WindowCommand command) override {
    if (GtkWindowParts* parts = Find(handle)) PerformGtkWindowCommand(GTK_WINDOW(parts->window), command);
  }

  bool ChooseMenuItem(const std::string& id) override {
    GtkWindowParts* parts = Find(g_PlatformCalls.keyWindow());
    if (parts == nullptr || parts->menuBar == nullptr) parts = WindowWithMenuBar();
    return parts != nullptr ? Gtk_ChooseMenuItem(parts->menuBar, id) : Backend::ChooseMenuItem(id);
  }

  KeyPressResult PressKeys(std::intptr_t handle, const KeyChord& chord) override {
    GtkWindowParts* parts = Find(handle);
    if (parts == nullptr) parts = WindowWithMenuBar();
    if (parts == nullptr || !WaitUntilShown(parts)) return Backend::PressKeys(handle, chord);
    return Gtk_PressKeys(parts->window, chord);
  }

  void PopUpMenu(std::intptr_t handle, const host::ui::PopUpMenu& menu, int x, int y) override {
    int left = 0, top = 0;
    if (GtkWindowParts* parts = ShownIn(handle, &left, &top); parts != nullptr && WaitUntilShown(parts))
      Gtk_PopUpMenu(parts->content, menu, left + x, top + y);
  }

  void ClosePopUpMenu() override { Gtk_ClosePopUpMenu(); }

  void SetPointerShape(int cursor) override {
    GdkCursor* made = MakeCursor(cursor);
    if (made == nullptr) return;  // an image that would not load leaves the pointer as it is
    for (const auto& [handle, parts] : Parts()) {
      if (GdkWindow* window = gtk_widget_get_window(parts->content)) gdk_window_set_cursor(window, made);
    }
    g_object_unref(made);
  }

  void FrameLaidOut(std::intptr_t handle, const FrameLayout& layout) override {
    if (GtkWindowParts* parts = Find(handle)) ApplyFrame(parts, layout);
  }

  void FrameScrollerChanged(std::intptr_t handle, const std::string& name, double value,
                            double knob) override {
    GtkWindowParts* parts = Find(handle);
    if (parts == nullptr) return;
    auto found = parts->areaWidgets.find(name);
    if (found == parts->areaWidgets.end() || !GTK_IS_RANGE(found->second)) return;
    SetAdjustment(gtk_range_get_adjustment(GTK_RANGE(found->second)), 0, value, knob);
  }

  bool SaveWindowImage(std::intptr_t handle, const std::string& path) override {
    if (WindowView w; Find(handle) == nullptr && g_PlatformCalls.findWindow(handle, &w) && w.parent != 0) {
      // A child window: what its view shows, drawn by the engine at its content size once its
      // parent is on the screen.
      GtkWindowParts* parent = Find(w.parent);
      if (parent == nullptr || !WaitUntilShown(parent)) return false;
      return Backend::SaveWindowAreaImage(handle, ViewArea{}, path);
    }
    cairo_surface_t* surface = DrawnWindow(handle);
    if (surface == nullptr) return false;
    const bool written = draw::WritePngFile(surface, path);
    cairo_surface_destroy(surface);
    return written;
  }

  bool SaveWindowAreaImage(std::intptr_t handle, const ViewArea& area, const std::string& path) override {
    if (area.whole) return SaveWindowImage(handle, path);
    GtkWindowParts* parts = Find(handle);
    if (parts == nullptr || parts->content == nullptr) return false;
    cairo_surface_t* surface = DrawnWindow(handle);
    if (surface == nullptr) return false;
    // The area lies in the content view: taken from the window shifted by the content's place.
    int contentX = 0, contentY = 0;
    const bool placed =
        gtk_widget_translate_coordinates(parts->content, parts->window, 0, 0, &contentX, &contentY);
    const bool written =
        placed &&
        draw::WritePngArea(surface, contentX + static_cast<int>(area.x), contentY + static_cast<int>(area.y),
                           static_cast<int>(area.width), static_cast<int>(area.height), path);
    cairo_surface_destroy(surface);
    return written;
  }

 private:
  // The whole window drawn into a new image surface (the caller destroys it); null when the
  // window is not shown.
  static cairo_surface_t* DrawnWindow(std::intptr_t handle) {
    GtkWindowParts* parts = Find(handle);
    if (parts == nullptr || !WaitUntilShown(parts)) return nullptr;
    // A layout change just made (a scroller's new range, say) leaves a resize queued: the window
    // is allocated again first, or it would draw nothing.
    gtk_container_check_resize(GTK_CONTAINER(parts->window));
    const int width = gtk_widget_get_allocated_width(parts->window);
    const int height = gtk_widget_get_allocated_height(parts->window);
    if (width <= 0 || height <= 0) return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(parts->window, cr);
    cairo_destroy(cr);
    return surface;
  }

  // The window dialogs are transient for: the key window, else the one with the menu bar.
  static GtkWindow* MainWindow() {
    GtkWindowParts* parts = Find(g_PlatformCalls.keyWindow());
    if (parts == nullptr) parts = WindowWithMenuBar();
    return parts != nullptr ? GTK_WINDOW(parts->window) : nullptr;
  }

  // The widgets that show the window: its own, or its parent's for a child window drawn in the
  // parent's content, with the child's place there in `left` and `top`; null when none.
  static GtkWindowParts* ShownIn(std::intptr_t handle, int* left, int* top) {
    *left = *top = 0;
    if (GtkWindowParts* parts = Find(handle)) return parts;
    WindowView child, parent;
    if (!g_PlatformCalls.findWindow(handle, &child) || child.parent == 0 ||
        !g_PlatformCalls.findWindow(child.parent, &parent))
      return nullptr;
    *left = child.left - parent.left;
    *top = child.top - (parent.top + parent.titleBar);
    return Find(child.parent);
  }

  static GtkWindowParts* WindowWithMenuBar() {
    for (const auto& [handle, parts] : Parts())
      if (parts->menuBar != nullptr) return parts;
    return nullptr;
  }

  // Shows the record: title, size and place, scrollers, then visibility and order.
  static void Apply(GtkWindowParts* parts, const WindowView& w) {
    GtkWindow* window = GTK_WINDOW(parts->window);
    if (parts->title != w.title) {
      parts->title = w.title;
      gtk_window_set_title(window, Utf8(w.title).c_str());
    }
    const int contentHeight = w.height - w.titleBar;
    const int contentTop = w.top + w.titleBar;
    if (w.width != parts->width || contentHeight != parts->height) {
      parts->width = w.width;
      parts->height = contentHeight;
      gtk_window_resize(window, std::max(1, w.width), std::max(1, contentHeight));
    }
    if (w.left != parts->left || contentTop != parts->top) {
      parts->left = w.left;
      parts->top = contentTop;
      gtk_window_move(window, w.left, contentTop);
    }
    SetAdjustment(parts->hAdjustment, parts->hChanged, w.horizontalValue, w.horizontalKnob);
    SetAdjustment(parts->vAdjustment, parts->vChanged, w.verticalValue, w.verticalKnob);
    if (w.visible != parts->visible) {
      parts->visible = w.visible;
      if (w.visible) {
        gtk_widget_show_all(parts->window);
      } else {
        gtk_widget_hide(parts->window);
      }
    }
    if (w.visible && g_PlatformCalls.windowOrderIndex(w.handle) == 0) gtk_window_present(window);
  }

  // The scroller's knob is its page; its value runs over what is left of the range. `handler`, the
  // window's own scrolling (0 none), hears nothing of it.
  static void SetAdjustment(GtkAdjustment* adjustment, gulong handler, double scrollerValue,
                            double scrollerKnob) {
    const double knob = std::clamp(scrollerKnob, 0.0, 1.0);
    const double value = std::clamp(scrollerValue, 0.0, 1.0) * (1 - knob);
    // Unchanged, it is left alone: a redraw sets the sidebar's scrollers again.
    if (gtk_adjustment_get_value(adjustment) == value && gtk_adjustment_get_page_size(adjustment) == knob &&
        gtk_adjustment_get_upper(adjustment) == 1)
      return;
    if (handler != 0) g_signal_handler_block(adjustment, handler);
    gtk_adjustment_configure(adjustment, value, 0, 1, 0.02, std::max(0.02, knob), knob);
    if (handler != 0) g_signal_handler_unblock(adjustment, handler);
  }
};

}  // namespace

bool Gtk_OpenDisplay() {
  // Wayland gives no global window positions, which the window layer reports and sets.
  gdk_set_allowed_backends("x11");
  if (gtk_init_check(nullptr, nullptr) == FALSE) return false;
  // The document windows' toolbars hold a dozen labelled items in a pane of about 600 pixels: the
  // theme's padding would push the last ones (Print, Transpose) behind the overflow arrow.
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(
      provider,
      "toolbar.compact { padding: 0; } toolbar.compact toolbutton > button { padding: 1px 0; min-width: 0; } "
      "toolbar.compact separator { margin: 0 2px; } toolbar.compact label { font-size: 90%; } "
      "toolbar.compact toolbutton { -GtkToolButton-icon-spacing: 1; }",
      -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
  return true;
}

std::unique_ptr<Backend> Gtk_MakeBackend() { return std::make_unique<GtkBackend>(); }

}  // namespace host::ui
