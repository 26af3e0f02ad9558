// The GTK view of the dialogs' forms (gtk_dialogs.h).
#include "host/gtk/gtk_dialogs.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "host/cairo_draw.h"
#include "host/dialog_runs.h"
#include "host/ui.h"

namespace host::ui {
namespace {

// One shown dialog: its window, the widget of each field and button, and where its form and
// controller live (the caller's, for a modal run; the register's, for a non-modal window).
struct DialogView {
  // The key of a non-modal dialog, both in `NonModal` and in the register that `Form` and
  // `Controller` search.
  std::string name;
  GtkWidget* window = nullptr;
  std::map<std::string, GtkWidget*> fields;  // the control itself (an entry, a tree view, ...)
  std::map<std::string, GtkWidget*> labels;  // the label before a text field or a choice
  std::map<std::string, GtkWidget*> rows;    // the whole row of a field, shown or hidden
  std::map<std::string, GtkWidget*> buttons;
  GtkSizeGroup* labelColumn = nullptr;  // the labels before text fields and choices, one width
  // Set together with `modalController` for a modal run and null otherwise; the handlers below
  // test it to tell the two modes apart.
  DialogForm* modalForm = nullptr;
  DialogController* modalController = nullptr;
  bool updating = false;  // the program is writing the widgets: their signals are not the user's
  // Set for modal runs only: it stops the loop in `Gtk_RunDialog`, and a button pressed after it
  // is ignored.
  bool ended = false;
  int response = 0;
  // Raised by `OnDrawn` and lowered by `WaitUntilDrawn`, which uses it to see a fresh draw.
  bool drawn = false;

  // A non-modal form is looked up anew at each call and not kept as a pointer, so the result is
  // null once the register no longer holds the dialog. Callers check for that.
  DialogForm* Form() const {
    if (modalForm != nullptr) return modalForm;
    ShownDialog* shown = FindShownDialog(name);
    return shown != nullptr ? &shown->form : nullptr;
  }
  DialogController* Controller() const {
    if (modalController != nullptr) return modalController;
    ShownDialog* shown = FindShownDialog(name);
    return shown != nullptr ? shown->controller.get() : nullptr;
  }
};

// The views of the shown non-modal dialogs, by name.
std::map<std::string, std::unique_ptr<DialogView>>& NonModal() {
  // The views are held by pointer because the signal handlers keep their addresses: a view can be
  // moved out of the map, as `Gtk_CloseDialog` does, without changing its address.
  static std::map<std::string, std::unique_ptr<DialogView>> views;
  return views;
}

// The selected row of a list ("-1": none).
std::string SelectedRow(GtkWidget* tree) {
  GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(tree));
  GtkTreeModel* model = nullptr;
  GtkTreeIter iter;
  if (!gtk_tree_selection_get_selected(selection, &model, &iter)) return "-1";
  GtkTreePath* path = gtk_tree_model_get_path(model, &iter);
  // The list is flat, so the path's first index is the row. The index array belongs to the path
  // and must be read before the path is freed.
  const int row = gtk_tree_path_get_indices(path)[0];
  gtk_tree_path_free(path);
  return std::to_string(row);
}

// The field's value as its widget shows it.
std::string WidgetValue(const DialogField& field, GtkWidget* widget) {
  switch (field.kind) {
    case DialogFieldKind::Text:
      return gtk_entry_get_text(GTK_ENTRY(widget));
    case DialogFieldKind::Check:
      return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget)) ? "1" : "0";
    case DialogFieldKind::List:
      return SelectedRow(widget);
    case DialogFieldKind::Choice:
      // -1 when nothing is chosen, the same mark that a list uses.
      return std::to_string(gtk_combo_box_get_active(GTK_COMBO_BOX(widget)));
    default:
      // The other kinds have no value in their widget, so the form's own is returned.
      // `ChangeField` relies on this: it stores the value first, and `OnFieldChanged` then reads
      // it back unchanged.
      return field.value;
  }
}

// Text that is empty, not a number or too large for an int makes stoi throw, and counts as no row.
int RowOf(const std::string& value) {
  try {
    return std::stoi(value);
  } catch (...) {
    return -1;
  }
}

// Writes the field into its widgets (the caller marks the view as updating, or not when a
// scripted answer plays the user).
void ShowField(DialogView& view, const DialogField& field) {
  // A field for which `BuildField` made no widget gives null here and is skipped.
  GtkWidget* widget = view.fields[field.name];
  if (widget == nullptr) return;
  switch (field.kind) {
    case DialogFieldKind::Label:
      if (field.value != gtk_label_get_text(GTK_LABEL(widget)))
        gtk_label_set_text(GTK_LABEL(widget), field.value.c_str());
      break;
    case DialogFieldKind::Text:
      // A new text gets the caret or selection the form gives it; the user's own typing is left
      // alone.
      if (field.value != gtk_entry_get_text(GTK_ENTRY(widget))) {
        gtk_entry_set_text(GTK_ENTRY(widget), field.value.c_str());
        // A negative start puts the caret after the last character. Otherwise the region is given
        // by its ends: start 2 and length 3 select from 2 to 5, and length 0 only places the
        // caret.
        if (field.selectionStart < 0)
          gtk_editable_set_position(GTK_EDITABLE(widget), -1);
        else
          gtk_editable_select_region(GTK_EDITABLE(widget), field.selectionStart,
                                     field.selectionStart + field.selectionLength);
      }
      break;
    case DialogFieldKind::Check:
      gtk_button_set_label(GTK_BUTTON(widget), field.label.c_str());
      gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widget), field.value == "1");
      break;
    case DialogFieldKind::List: {
      GtkListStore* store = GTK_LIST_STORE(gtk_tree_view_get_model(GTK_TREE_VIEW(widget)));
      const int count = gtk_tree_model_iter_n_children(GTK_TREE_MODEL(store), nullptr);
      // The rows are compared with the store before anything is replaced, because clearing the
      // store would lose the selection and the scroll position at every refresh.
      bool same = count == static_cast<int>(field.rows.size());
      GtkTreeIter iter;
      for (int i = 0; same && i < count; ++i) {
        gchar* text = nullptr;
        gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(store), &iter, nullptr, i);
        gtk_tree_model_get(GTK_TREE_MODEL(store), &iter, 0, &text, -1);
        same = field.rows[static_cast<std::size_t>(i)] == text;
        g_free(text);
      }
      if (!same) {
        gtk_list_store_clear(store);
        for (const std::string& row : field.rows)
          gtk_list_store_insert_with_values(store, nullptr, -1, 0, row.c_str(), -1);
      }
      GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(widget));
      const int row = RowOf(field.value);
      // A row outside the list, -1 included, clears the selection.
      if (row >= 0 && row < static_cast<int>(field.rows.size())) {
        GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
        gtk_tree_selection_select_path(selection, path);
        // Without alignment the list scrolls no further than it needs to bring the row into view.
        gtk_tree_view_scroll_to_cell(GTK_TREE_VIEW(widget), path, nullptr, FALSE, 0, 0);
        gtk_tree_path_free(path);
      } else {
        gtk_tree_selection_unselect_all(selection);
      }
      break;
    }
    case DialogFieldKind::Choice: {
      GtkComboBoxText* combo = GTK_COMBO_BOX_TEXT(widget);
      GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(combo));
      if (gtk_tree_model_iter_n_children(model, nullptr) != static_cast<int>(field.rows.size())) {
        gtk_combo_box_text_remove_all(combo);
        for (const std::string& row : field.rows) gtk_combo_box_text_append_text(combo, row.c_str());
      }
      // -1 from `RowOf` leaves the pop-up with nothing chosen.
      gtk_combo_box_set_active(GTK_COMBO_BOX(combo), RowOf(field.value));
      break;
    }
    case DialogFieldKind::Button:
      gtk_button_set_label(GTK_BUTTON(widget), field.label.c_str());
      break;
    case DialogFieldKind::Image:
      // The picture sits inside a button, so the image widget is fetched from it; the field's
      // value is the path of the picture's file.
      gtk_image_set_from_file(GTK_IMAGE(gtk_button_get_image(GTK_BUTTON(widget))), field.value.c_str());
      break;
    case DialogFieldKind::Drawing:
      // Nothing is written here: the redraw calls `OnDrawingDraw`, where the controller paints the
      // current form.
      gtk_widget_queue_draw(widget);
      break;
    case DialogFieldKind::Stepper:
      break;  // the number is the form's: the arrows show none
  }
  // Only the kinds built through `LabelledRow` have a label of their own; for the others the
  // lookup gives null.
  if (GtkWidget* label = view.labels[field.name]) gtk_label_set_text(GTK_LABEL(label), field.label.c_str());
  gtk_widget_set_sensitive(widget, field.enabled ? TRUE : FALSE);
  // The whole row is hidden, not just the control, so that a label or a list's scrolling frame
  // goes with it.
  if (GtkWidget* row = view.rows[field.name]) gtk_widget_set_visible(row, field.shown ? TRUE : FALSE);
}

void ShowForm(DialogView& view) {
  DialogForm* form = view.Form();
  if (form == nullptr) return;
  // Setting a widget's value emits the same signals as the user's input. Without this mark each
  // write would go back through `OnFieldChanged` to the controller and start another refresh.
  view.updating = true;
  gtk_window_set_title(GTK_WINDOW(view.window), form->title.c_str());
  for (const DialogField& field : form->fields) ShowField(view, field);
  view.updating = false;
}

// Declared ahead because `OnFieldChanged` closes the dialog through it.
gboolean OnDelete(GtkWidget*, GdkEvent*, DialogView* view);

// What a field's handler is given. `ConnectField` allocates one for each connection and
// `FreeSignal` deletes it; the view is only pointed to, and must outlive the connection.
struct FieldSignal {
  DialogView* view;
  std::string name;
};

// The text fields' selections (or carets) as their entries hold them.
void ReadTextSelections(DialogView& view, DialogForm& form) {
  for (DialogField& field : form.fields) {
    const auto found = view.fields.find(field.name);
    if (field.kind != DialogFieldKind::Text || found == view.fields.end() || found->second == nullptr)
      continue;
    GtkEditable* entry = GTK_EDITABLE(found->second);
    gint start = 0, end = 0;
    // With nothing selected the call returns false, and the caret stands as an empty selection. A
    // selection from 2 to 5 is stored as start 2, length 3, the form in which `ShowField` takes it
    // back.
    if (!gtk_editable_get_selection_bounds(entry, &start, &end))
      start = end = gtk_editable_get_position(entry);
    field.selectionStart = start;
    field.selectionLength = end - start;
  }
}

// The round trip of a user's change: the widget's value goes into the form, the controller reacts
// and may alter other fields, and the whole form is then written back to the widgets.
void OnFieldChanged(GtkWidget* widget, FieldSignal* signal) {
  DialogView& view = *signal->view;
  if (view.updating) return;
  DialogForm* form = view.Form();
  DialogController* controller = view.Controller();
  if (form == nullptr || controller == nullptr) return;
  DialogField* field = form->Find(signal->name);
  if (field == nullptr) return;
  // The registered widget is preferred to the sender, since a list's change comes from its
  // selection object and arrives here with a null widget.
  GtkWidget* bound = view.fields[signal->name];
  field->value = WidgetValue(*field, bound != nullptr ? bound : widget);
  // Read before the controller runs, for all text fields and not just the changed one, so that a
  // button's press also reaches the controller with the current carets.
  ReadTextSelections(view, *form);
  controller->FieldChanged(*form, signal->name);
  // The return is needed: closing a non-modal dialog destroys the view, and `ShowForm` would then
  // work on a dead object. A modal view is only marked as ended.
  if (form->closeRequested) {
    OnDelete(view.window, nullptr, &view);
    return;
  }
  ShowForm(view);
}

// The sender is a GtkTreeSelection, which is not a widget, so null is passed and the tree is found
// by the field's name.
void OnSelectionChanged(GtkTreeSelection*, FieldSignal* signal) { OnFieldChanged(nullptr, signal); }

// A Drawing field is drawn by its controller through the engine's drawing surface.
gboolean OnDrawingDraw(GtkWidget* widget, cairo_t* cr, FieldSignal* signal) {
  DialogView& view = *signal->view;
  const DialogForm* form = view.Form();
  DialogController* controller = view.Controller();
  if (form == nullptr || controller == nullptr) return FALSE;
  // Wraps the cairo context GTK lends for this one draw; its origin is the top left of the drawing
  // area.
  draw::CairoContext context(cr);
  controller->DrawField(*form, signal->name, context, gtk_widget_get_allocated_width(widget),
                        gtk_widget_get_allocated_height(widget));
  return TRUE;
}

// A change of a field whose widget keeps no value (a Drawing's click, a Stepper's step): `value`
// becomes the field's, a change.
void ChangeField(DialogView& view, const std::string& name, const std::string& value) {
  DialogForm* form = view.Form();
  DialogField* field = form != nullptr ? form->Find(name) : nullptr;
  if (field == nullptr) return;
  field->value = value;
  // A signal on the stack is enough, because the handler is called directly and has finished
  // before this function returns.
  FieldSignal signal{&view, name};
  OnFieldChanged(view.fields[name], &signal);
}

gboolean OnDrawingPressed(GtkWidget*, GdkEventButton* event, FieldSignal* signal) {
  // GTK sends a double click as two plain presses and an extra event of another type. Dropping
  // that one makes a double click count as two presses, not three.
  if (event->type != GDK_BUTTON_PRESS || event->button != 1 || signal->view->updating) return FALSE;
  // The click becomes the field's value as "x,y" in whole pixels, the fractions cut off: 12.7 and
  // 40.2 give "12,40".
  ChangeField(*signal->view, signal->name,
              std::to_string(static_cast<int>(event->x)) + "," + std::to_string(static_cast<int>(event->y)));
  return TRUE;
}

struct StepSignal {
  DialogView* view;
  std::string name;
  int by;  // +1 the up arrow, -1 the down arrow
};

// An arrow of a Stepper: its number moves by one, kept within its range.
void OnStepClicked(GtkButton*, StepSignal* signal) {
  DialogView& view = *signal->view;
  const DialogForm* form = view.Form();
  const DialogField* field = form != nullptr ? form->Find(signal->name) : nullptr;
  if (field == nullptr || view.updating) return;
  // Text that is not a number counts as 0 before the step. With a range of 1 to 4, the up arrow on
  // "4" gives 5, which is brought back to 4; the controller is told even so. The range's lowest
  // must not exceed its highest.
  const long number = std::clamp(std::atol(field->value.c_str()) + signal->by,
                                 static_cast<long>(field->lowest), static_cast<long>(field->highest));
  ChangeField(view, signal->name, std::to_string(number));
}

// A double click on a list's row presses the window's default button.
void OnRowActivated(GtkTreeView*, GtkTreePath*, GtkTreeViewColumn*, GtkWidget* window) {
  // A window without a default button ignores the double click.
  if (GtkWidget* button = gtk_window_get_default_widget(GTK_WINDOW(window)))
    gtk_button_clicked(GTK_BUTTON(button));
}

// Only marks the end. The window stays until the loop in `Gtk_RunDialog` sees the mark, so a
// handler can end the dialog while GTK is still inside one of its widgets.
void EndView(DialogView& view, int response) {
  view.ended = true;
  view.response = response;
}

struct ButtonSignal {
  DialogView* view;
  std::string name;
  int response;
};

void OnButtonClicked(GtkButton*, ButtonSignal* signal) {
  DialogView& view = *signal->view;
  DialogForm* form = view.Form();
  DialogController* controller = view.Controller();
  // A modal dialog that has ended but is still on screen must not pass a second press to its
  // controller.
  if (form == nullptr || controller == nullptr || view.ended) return;
  // True from the controller closes the dialog. False keeps it open, and the form is shown again
  // because the controller may have changed it.
  if (controller->ButtonPressed(*form, signal->name)) {
    if (view.modalForm != nullptr) {
      EndView(view, signal->response);
    } else {
      CloseNonModalDialog(view.name);  // destroys the view
    }
    return;
  }
  ShowForm(view);
}

// The one way out without a button, shared by the close box, Escape, a controller's close request
// and the scripted "close". For a modal run the controller hears of it first, then the form's
// `closeResponse` becomes the result; a second call changes nothing.
gboolean OnDelete(GtkWidget*, GdkEvent*, DialogView* view) {
  if (view->modalForm != nullptr) {
    if (!view->ended) {
      view->modalController->Closing(*view->modalForm);
      EndView(*view, view->modalForm->closeResponse);
    }
  } else {
    CloseNonModalDialog(view->name);
  }
  return TRUE;  // the window goes when its view does
}

// Escape closes the dialog as its close box does.
gboolean OnDialogKey(GtkWidget* window, GdkEventKey* event, DialogView* view) {
  // Connected to the window, this runs before the key reaches the focused widget, so Escape also
  // works from inside a text field. FALSE passes the other keys on.
  if (event->keyval != GDK_KEY_Escape) return FALSE;
  OnDelete(window, nullptr, view);
  return TRUE;
}

gboolean OnDrawn(GtkWidget*, cairo_t*, DialogView* view) {
  view->drawn = true;
  // FALSE lets GTK go on and draw the window's contents.
  return FALSE;
}

// GLib calls this when a connection's closure is finalized, for instance after its widget is
// destroyed. The template gives the delete the real type, which the untyped pointer has lost.
template <class T>
void FreeSignal(gpointer data, GClosure*) {
  delete static_cast<T*>(data);
}

// Takes the address of `view`, so a view must stay where it is until its window has been
// destroyed.
void ConnectField(DialogView& view, GtkWidget* widget, const char* signal, GCallback callback,
                  const std::string& name) {
  g_signal_connect_data(widget, signal, callback, new FieldSignal{&view, name}, FreeSignal<FieldSignal>,
                        static_cast<GConnectFlags>(0));
}

GtkWidget* LabelledRow(DialogView& view, const DialogField& field, GtkWidget* control) {
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  GtkWidget* label = gtk_label_new(field.label.c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  // The size group gives its labels one common width, so the controls after them line up in a
  // column, across the tab pages too.
  gtk_size_group_add_widget(view.labelColumn, label);
  gtk_box_pack_start(GTK_BOX(row), label, FALSE, FALSE, 0);
  // A pop-up fills the rest of the row; a text field keeps its own width.
  gtk_box_pack_start(GTK_BOX(row), control, field.kind == DialogFieldKind::Choice, TRUE, 0);
  view.labels[field.name] = label;
  return row;
}

// The widgets of one field, inside its row.
GtkWidget* BuildField(DialogView& view, const DialogField& field) {
  GtkWidget* control = nullptr;
  // Stays null for a control that needs no container; the control then serves as its own row.
  GtkWidget* row = nullptr;
  switch (field.kind) {
    case DialogFieldKind::Label:
      control = gtk_label_new(field.value.c_str());
      gtk_label_set_line_wrap(GTK_LABEL(control), TRUE);
      // Caps the width a long text asks for, so that it wraps and does not stretch the window.
      gtk_label_set_max_width_chars(GTK_LABEL(control), 60);
      gtk_label_set_xalign(GTK_LABEL(control), 0);
      gtk_label_set_selectable(GTK_LABEL(control), FALSE);
      break;
    case DialogFieldKind::Text:
      control = gtk_entry_new();
      // Enter in the field presses the default button that `BuildView` sets.
      gtk_entry_set_activates_default(GTK_ENTRY(control), TRUE);
      if (field.widthChars > 0) gtk_entry_set_width_chars(GTK_ENTRY(control), field.widthChars);
      ConnectField(view, control, "changed", G_CALLBACK(OnFieldChanged), field.name);
      row = LabelledRow(view, field, control);
      break;
    case DialogFieldKind::Check:
      control = gtk_check_button_new_with_label(field.label.c_str());
      ConnectField(view, control, "toggled", G_CALLBACK(OnFieldChanged), field.name);
      break;
    case DialogFieldKind::List: {
      GtkListStore* store = gtk_list_store_new(1, G_TYPE_STRING);
      control = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
      // The tree view holds its own reference, so after this the store lives exactly as long as
      // the view needs it.
      g_object_unref(store);
      gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(control), FALSE);
      gtk_tree_view_append_column(
          GTK_TREE_VIEW(control),
          gtk_tree_view_column_new_with_attributes("", gtk_cell_renderer_text_new(), "text", 0, nullptr));
      GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(control));
      // `SelectedRow` depends on this: its query works only when at most one row can be selected.
      gtk_tree_selection_set_mode(selection, GTK_SELECTION_SINGLE);
      if (field.activatesDefault)
        g_signal_connect(control, "row-activated", G_CALLBACK(OnRowActivated), view.window);
      g_signal_connect_data(selection, "changed", G_CALLBACK(OnSelectionChanged),
                            new FieldSignal{&view, field.name}, FreeSignal<FieldSignal>,
                            static_cast<GConnectFlags>(0));
      row = gtk_scrolled_window_new(nullptr, nullptr);
      gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(row), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
      gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(row), GTK_SHADOW_IN);
      // With the limit on the next lines, the list grows with its rows up to 240 pixels and
      // scrolls beyond that.
      gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(row), TRUE);
      gtk_scrolled_window_set_max_content_height(GTK_SCROLLED_WINDOW(row), 240);
      gtk_container_add(GTK_CONTAINER(row), control);
      break;
    }
    case DialogFieldKind::Choice:
      control = gtk_combo_box_text_new();
      ConnectField(view, control, "changed", G_CALLBACK(OnFieldChanged), field.name);
      row = LabelledRow(view, field, control);
      break;
    case DialogFieldKind::Button:
      control = gtk_button_new_with_label(field.label.c_str());
      gtk_widget_set_halign(control, GTK_ALIGN_START);
      // A press leaves the keyboard focus, and a text field's caret, where they are.
      gtk_widget_set_focus_on_click(control, FALSE);
      ConnectField(view, control, "clicked", G_CALLBACK(OnFieldChanged), field.name);
      break;
    case DialogFieldKind::Image:
      // A picture that may be clicked.
      control = gtk_button_new();
      gtk_button_set_image(GTK_BUTTON(control), gtk_image_new_from_file(field.value.c_str()));
      // Shows the picture even where the desktop's settings turn images in buttons off.
      gtk_button_set_always_show_image(GTK_BUTTON(control), TRUE);
      gtk_button_set_relief(GTK_BUTTON(control), GTK_RELIEF_NONE);
      gtk_widget_set_halign(control, GTK_ALIGN_CENTER);
      ConnectField(view, control, "clicked", G_CALLBACK(OnFieldChanged), field.name);
      break;
    case DialogFieldKind::Stepper:
      // Down and up, side by side; a press leaves the focus in the number's field.
      control = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
      gtk_style_context_add_class(gtk_widget_get_style_context(control), GTK_STYLE_CLASS_LINKED);
      for (const auto& [icon, by] : {std::pair{"pan-down-symbolic", -1}, std::pair{"pan-up-symbolic", 1}}) {
        GtkWidget* arrow = gtk_button_new_from_icon_name(icon, GTK_ICON_SIZE_BUTTON);
        gtk_widget_set_focus_on_click(arrow, FALSE);
        g_signal_connect_data(arrow, "clicked", G_CALLBACK(OnStepClicked),
                              new StepSignal{&view, field.name, by}, FreeSignal<StepSignal>,
                              static_cast<GConnectFlags>(0));
        gtk_box_pack_start(GTK_BOX(control), arrow, FALSE, FALSE, 0);
      }
      gtk_widget_set_valign(control, GTK_ALIGN_CENTER);
      break;
    case DialogFieldKind::Drawing:
      control = gtk_drawing_area_new();
      gtk_widget_set_size_request(control, field.widthPx, field.heightPx);
      gtk_widget_set_halign(control, GTK_ALIGN_CENTER);
      // A drawing area gets no button presses unless it asks for them; without this
      // `OnDrawingPressed` would not run.
      gtk_widget_add_events(control, GDK_BUTTON_PRESS_MASK);
      ConnectField(view, control, "draw", G_CALLBACK(OnDrawingDraw), field.name);
      ConnectField(view, control, "button-press-event", G_CALLBACK(OnDrawingPressed), field.name);
      break;
  }
  // The maps are keyed by field name, so names must be unique within a form: a second field of the
  // same name would take over the first one's entries.
  view.fields[field.name] = control;
  if (row == nullptr) row = control;
  view.rows[field.name] = row;
  return row;
}

// Builds the window of the form: the fields from the top (on their tab pages), the buttons at the
// bottom right.
void BuildView(DialogView& view, GtkWindow* parent, const DialogForm& form) {
  view.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  view.labelColumn = gtk_size_group_new(GTK_SIZE_GROUP_HORIZONTAL);
  // Hands the group's reference to the window, which releases it when it is finalized;
  // `view.labelColumn` must not be unreferenced anywhere else.
  g_object_set_data_full(G_OBJECT(view.window), "melo-label-column", view.labelColumn, g_object_unref);
  GtkWindow* window = GTK_WINDOW(view.window);
  gtk_window_set_title(window, form.title.c_str());
  // A window that cannot be resized follows the size its contents ask for, so it grows and shrinks
  // as rows are shown and hidden.
  gtk_window_set_resizable(window, FALSE);
  // Any mode but NonModal blocks input to the program's other windows and stays above its parent.
  // A non-modal window makes no use of `parent`.
  if (form.mode != DialogMode::NonModal) {
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_modal(window, TRUE);
    if (parent != nullptr) gtk_window_set_transient_for(window, parent);
    gtk_window_set_position(window, parent != nullptr ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
  } else {
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  }
  GtkWidget* outer = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_container_set_border_width(GTK_CONTAINER(outer), 16);
  if (form.width > 0) gtk_widget_set_size_request(outer, form.width, -1);
  gtk_container_add(GTK_CONTAINER(view.window), outer);

  GtkWidget* notebook = nullptr;
  std::map<std::string, GtkWidget*> pages;
  const DialogField* previous = nullptr;
  for (const DialogField& field : form.fields) {
    GtkWidget* box = outer;
    if (!field.tab.empty()) {
      // The notebook is made when the first field with a tab turns up, and takes its place among
      // the untabbed fields at that point.
      if (notebook == nullptr) {
        notebook = gtk_notebook_new();
        gtk_box_pack_start(GTK_BOX(outer), notebook, TRUE, TRUE, 0);
      }
      // A reference into the map, so the page made below is stored by the assignment. Tabs appear
      // in the order in which the fields first name them, whatever the order of the map.
      GtkWidget*& page = pages[field.tab];
      if (page == nullptr) {
        page = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
        gtk_container_set_border_width(GTK_CONTAINER(page), 12);
        gtk_notebook_append_page(GTK_NOTEBOOK(notebook), page, gtk_label_new(field.tab.c_str()));
      }
      box = page;
    }
    // A stepper sits at the right end of the row of the text field before it.
    if (field.kind == DialogFieldKind::Stepper && previous != nullptr &&
        previous->kind == DialogFieldKind::Text && view.rows[previous->name] != nullptr) {
      // That row is the horizontal box made by `LabelledRow`, so the arrows can be packed into it
      // directly.
      gtk_box_pack_end(GTK_BOX(view.rows[previous->name]), BuildField(view, field), FALSE, FALSE, 0);
    } else {
      // Only a list takes up spare height; the other rows keep their own.
      gtk_box_pack_start(GTK_BOX(box), BuildField(view, field), field.kind == DialogFieldKind::List, TRUE, 0);
    }
    previous = &field;
  }

  if (!form.buttons.empty()) {
    GtkWidget* buttons = gtk_button_box_new(GTK_ORIENTATION_HORIZONTAL);
    gtk_button_box_set_layout(GTK_BUTTON_BOX(buttons), GTK_BUTTONBOX_END);
    gtk_box_set_spacing(GTK_BOX(buttons), 8);
    gtk_box_pack_end(GTK_BOX(outer), buttons, FALSE, FALSE, 0);
    for (const DialogButton& button : form.buttons) {
      GtkWidget* widget = gtk_button_new_with_label(button.title.c_str());
      g_signal_connect_data(widget, "clicked", G_CALLBACK(OnButtonClicked),
                            new ButtonSignal{&view, button.name, button.response}, FreeSignal<ButtonSignal>,
                            static_cast<GConnectFlags>(0));
      gtk_container_add(GTK_CONTAINER(buttons), widget);
      view.buttons[button.name] = widget;
      if (button.isDefault) {
        // GTK requires a widget to be able to be the default before it is set as one. This button
        // then answers Enter in a text field and a double click in a list.
        gtk_widget_set_can_default(widget, TRUE);
        gtk_window_set_default(window, widget);
      }
    }
  }
  g_signal_connect(view.window, "delete-event", G_CALLBACK(OnDelete), &view);
  g_signal_connect(view.window, "key-press-event", G_CALLBACK(OnDialogKey), &view);
  g_signal_connect(view.window, "draw", G_CALLBACK(OnDrawn), &view);
  gtk_widget_show_all(view.window);
  // Must follow gtk_widget_show_all, which makes every row visible; this hides again those whose
  // field is not shown.
  ShowForm(view);
}

// Runs the main context until the window has been drawn after every change made so far (at most
// 3 s); false when it was not.
bool WaitUntilDrawn(DialogView& view) {
  constexpr gint64 kLongestWaitUs = 3'000'000;
  const gint64 until = g_get_monotonic_time() + kLongestWaitUs;
  // Asks for two complete draws, one after the other, under a single deadline.
  for (int pass = 0; pass < 2; ++pass) {
    view.drawn = false;
    gtk_widget_queue_draw(view.window);
    while (!(view.drawn && gtk_widget_get_mapped(view.window)) && g_get_monotonic_time() < until) {
      // The iteration does not block, since with no events arriving a blocking one could sleep
      // past the deadline. The 2 ms pause keeps the wait from using a whole processor.
      if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
    }
  }
  return view.drawn;
}

bool WriteImage(DialogView& view, const std::string& path) {
  // The theme animates a control's change (a check box's tick fades in): the picture waits until
  // the animations have ended.
  constexpr gint64 kAnimationUs = 400'000;
  const gint64 settled = g_get_monotonic_time() + kAnimationUs;
  // The main context has to keep running meanwhile, as the animations advance from it; a plain
  // sleep would leave them where they were.
  while (g_get_monotonic_time() < settled) {
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
  }
  if (!WaitUntilDrawn(view)) return false;
  const int width = gtk_widget_get_allocated_width(view.window);
  const int height = gtk_widget_get_allocated_height(view.window);
  if (width <= 0 || height <= 0) return false;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  // Draws the widgets into the image and does not copy the screen, so a window covering the dialog
  // does not show in the picture.
  gtk_widget_draw(view.window, cr);
  cairo_destroy(cr);
  const bool written = draw::WritePngFile(surface, path);
  cairo_surface_destroy(surface);
  return written;
}

// Plays the scripted answer as a person would: each value into its widget (its signal telling
// the controller), the queued screenshot, then the button. False, with the reason, when a value
// or the button does not fit.
bool PlayAnswer(DialogView& view, const DialogAnswer& answer, std::string* why) {
  // A change may close the dialog: a non-modal one's view is gone then.
  const std::string dialogName = view.name;
  // Noted now because `closed` may run when the view no longer exists. A modal view outlives its
  // closing, on the stack of `Gtk_RunDialog`, and can be asked; a non-modal one is looked up by
  // name.
  const bool modal = view.modalForm != nullptr;
  const auto closed = [&] { return modal ? view.ended : NonModal().count(dialogName) == 0; };
  for (const auto& [name, text] : answer.values) {
    // Fetched again for each value, since the one before may have changed or closed the dialog.
    DialogForm* form = view.Form();
    if (form == nullptr) return true;
    const DialogField* field = form->Find(name);
    if (field == nullptr) {
      *why = "the dialog " + view.name + " has no field " + name;
      return false;
    }
    std::string value;
    if (!DialogField_ValueFromText(*field, text, &value, why)) return false;
    GtkWidget* widget = view.fields[name];
    // These widgets hold no value that could be written, so the value goes straight through the
    // handler's path.
    if (field->kind == DialogFieldKind::Drawing || field->kind == DialogFieldKind::Stepper) {
      ChangeField(view, name, value);
      if (closed()) return true;
      continue;
    }
    if (field->kind == DialogFieldKind::Button || field->kind == DialogFieldKind::Image) {
      // Runs the click handler before it returns, so the check for a closed dialog right after it
      // is up to date.
      gtk_button_clicked(GTK_BUTTON(widget));
      if (closed()) return true;
      continue;
    }
    // The value is put in a copy, so the form keeps its old one until the widget's signal carries
    // the new one in, as with typing. A value the widget already shows raises no signal, and the
    // controller hears nothing.
    DialogField filled = *field;
    filled.value = value;
    filled.selectionStart = -1;  // typed: the caret after the text
    ShowField(view, filled);     // not marked as updating: the widget's signal runs as the user's
    if (closed()) return true;
  }
  WaitUntilDrawn(view);
  std::string path;
  // A picture that fails is reported on the echo stream but does not refuse the answer: the button
  // is still pressed.
  if (Headless_TakeDialogScreenshot(view.name, &path) && !WriteImage(view, path)) {
    Headless_EchoLine(view.name + ": the screenshot was not written: " + path);
  }
  // A reserved name, tested before the buttons: it takes the way of the close box.
  if (answer.button == "close") {
    OnDelete(view.window, nullptr, &view);
    return true;
  }
  auto button = view.buttons.find(answer.button);
  if (button == view.buttons.end()) {
    *why = "the dialog " + view.name + " has no button " + answer.button;
    return false;
  }
  gtk_button_clicked(GTK_BUTTON(button->second));
  return true;
}

}  // namespace

// Blocks its caller by running the main context here until a handler ends the view, then returns
// the response. The caller's form is edited in place.
int Gtk_RunDialog(GtkWindow* parent, DialogForm& form, DialogController& controller) {
  DialogView view;
  view.name = form.name;
  view.modalForm = &form;
  view.modalController = &controller;
  BuildView(view, parent, form);
  DialogRecord record;
  // Decided on entry: answers queued by now make this a scripted run, which takes one answer after
  // another until the dialog ends.
  bool scripted = Headless_QueuedDialogAnswers() > 0;
  while (!view.ended) {
    DialogAnswer answer;
    // The answer is taken last, so a window that was not drawn in time leaves it in the queue, and
    // the dialog is closed below.
    if (scripted && WaitUntilDrawn(view) && Headless_TakeDialogAnswer(&answer)) {
      record.answered = true;
      // A value or button that does not fit closes the dialog. A press the controller refuses does
      // not count as a misfit: the view stays open and the next round takes the next answer.
      if (!PlayAnswer(view, answer, &record.refusal)) OnDelete(view.window, nullptr, &view);
      continue;
    }
    if (scripted || Script_TakeUnscriptedDialog(form.name)) {
      // The script's answers ran out on a refused press, or it gave none while no one is there to
      // answer (the run ends with the question): the dialog is closed, not left waiting.
      scripted = true;
      OnDelete(view.window, nullptr, &view);
      continue;
    }
    // With a person at the screen this sleeps until the next event.
    g_main_context_iteration(nullptr, TRUE);
  }
  // Has to come before `view` goes out of scope, since the widgets' handlers hold its address.
  gtk_widget_destroy(view.window);
  // Copied after the run, so the record holds the values as they were at the end.
  record.form = form;
  record.response = view.response;
  RecordDialogRun(record);
  return view.response;
}

// The dialog must already be in the register, or nothing is shown. One that already has a window
// is brought to the front and not built again.
void Gtk_ShowDialog(GtkWindow* parent, const std::string& name) {
  ShownDialog* shown = FindShownDialog(name);
  if (shown == nullptr) return;
  auto found = NonModal().find(name);
  if (found != NonModal().end()) {
    gtk_window_present(GTK_WINDOW(found->second->window));
  } else {
    auto view = std::make_unique<DialogView>();
    // Needed before `BuildView`, which ends by showing the form that it finds under this name.
    view->name = name;
    BuildView(*view, parent, shown->form);
    found = NonModal().emplace(name, std::move(view)).first;
  }
  DialogView& view = *found->second;
  DialogAnswer answer;
  // Takes at most one answer for each showing, unlike the modal loop.
  if (Headless_QueuedDialogAnswers() > 0 && WaitUntilDrawn(view) && Headless_TakeDialogAnswer(&answer)) {
    DialogRecord record;
    record.answered = true;
    // Copied before the answer is played, because the press may close the dialog and take its form
    // away; the record thus shows the form as it was before the answer.
    if (ShownDialog* current = FindShownDialog(name)) record.form = current->form;
    // The result is not used: a refused answer leaves the window open, and the reason goes into
    // the record.
    PlayAnswer(view, answer, &record.refusal);
    RecordDialogRun(record);
  }
}

// Writes the register's current form into the widgets without telling the controller; a dialog
// that has no window is passed over.
void Gtk_RefreshDialog(const std::string& name) {
  auto found = NonModal().find(name);
  if (found != NonModal().end()) ShowForm(*found->second);
}

void Gtk_CloseDialog(const std::string& name) {
  auto found = NonModal().find(name);
  if (found == NonModal().end()) return;
  // Taken out of the map first, so a lookup during the destruction finds no view, while the object
  // itself lives until its widgets are gone. A second close returns above.
  std::unique_ptr<DialogView> view = std::move(found->second);
  NonModal().erase(found);
  gtk_widget_destroy(view->window);
}

// False when the dialog has no window, was not drawn in time or could not be written to the file.
// Events are handled while it waits.
bool Gtk_SaveDialogImage(const std::string& name, const std::string& path) {
  auto found = NonModal().find(name);
  return found != NonModal().end() && WriteImage(*found->second, path);
}

}  // namespace host::ui
