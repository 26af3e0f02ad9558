// The pop-up context menus of the score window and the waveform window, as plain models: the
// items with their titles, separators, enabled and checked states and the action each sends, so
// that they work the same with windows and headless.
//
// The menus of the window controllers (the score window's create, barline, key-signature and line
// menus, the waveform window's notes, project and key-signature menus) are tables whose
// separators are written as placeholder items titled "---" or "---2"; the separator delegate
// turns them into separators when the menu first opens. The staff instrument menu is built anew
// for each pop-up from the score's instrument slots.
//
// A popped-up menu is the shown context menu until an item is chosen or another menu pops up.
// Choosing an item of the instrument menu runs `instrument`; any other item's action goes to the
// main menu's action performer (`ContextMenu_SetActionPerformer`).
//
// Global records (context_menus.cpp): the shown context menu and the action performer. Main task
// only.
#pragma once

#include <string>
#include <vector>

#include "platform/hooks.h"
#include "platform/windows/window_handle.h"

struct ContextMenuItem {
  std::u16string title;
  std::string action;  // the action it sends ("instrument:", "cut:"); empty for a separator
  int tag = 0;         // what the action reads of its item (the key signature's number of sharps)
  bool separator = false;
  bool enabled = true;
  bool checked = false;
};

struct ContextMenu {
  std::u16string title;
  std::vector<ContextMenuItem> items;
};

// The menus of the window controllers.
enum class ContextMenuKind {
  ScoreCreate,
  ScoreBarline,
  ScoreKeySig,
  ScoreLine,
  WaveNotes,
  WaveProject,
  WaveKeySignature,
};

// The menu as its table writes it, placeholders included.
ContextMenu ContextMenu_FromTable(ContextMenuKind kind);

// `SeparatorMenuDelegate` `menuNeedsUpdate:`: every item titled "---" or "---2" becomes a
// separator in its place.
void SeparatorMenuDelegate_menuNeedsUpdate(ContextMenu& menu);

// A staff shown on the current page: its instrument slot and group value.
struct ShownStaff {
  int slot = 0;
  int group = 0;
};

// What the instrument menu is built from. `staffNames[k]` is slot k's staff name (slot 0 is
// never an instrument, so the slot count n is the size); `currentSlot` the current staff's slot;
// `shownStaves` the current page's shown staves from the top.
struct InstrumentMenuSource {
  std::vector<std::u16string> staffNames;
  int currentSlot = 0;
  std::vector<ShownStaff> shownStaves;
};

// The instrument menu "Instrument Menu": one item per slot 1..n-1 (its staff name, or the text of
// "INST_STAVE", a space and the slot number), a separator and "MGS_instruments"; the current
// staff's item checked; the slots the current staff cannot move to (leaving no room for the staves
// of its group above or below it) disabled.
ContextMenu BuildInstrumentMenu(const InstrumentMenuSource& source);
// The source as the score holds it: the slots of the score document's staves, the current staff
// and the staves of the current page's rows with their groups.
InstrumentMenuSource InstrumentMenuSourceOfScore();

// The pop-ups (each with the click that asked for it). The score window's menus pop up over the
// score window, the waveform window's over the waveform window; the key-signature and line menus
// of the score window at the pointer's position.
void PopUpScoreCreateMenu(const WimpMouseClickBlock& click);
void PopUpScoreBarlineMenu(const WimpMouseClickBlock& click);
void PopUpInstrumentMenu(const WimpMouseClickBlock& click);
// What a double-click or a context click on the score page asks for (`which`, the
// kScoreItemUi... codes of score/pointer/score_mouse_editing.h): the item's dialog, the barline or create
// menu, the instrument set-up or a staff name's instrument menu; menus pop up at (x, y) of the
// score window (window units, y upwards). Other codes do nothing.
void ShowScoreItemUi(int32_t which, int32_t x, int32_t y);
// The dialog of a score object just attached to a note, as a sheet: 0 the text dialog, 1 the
// chord diagram dialog, 2 the fingering dialog. The sheet's response (1 accepted, 0 cancelled or
// closed); -1 for another `which`.
int32_t OpenScoreObjectDialog(int32_t which);
void PopUpScoreKeySigMenu();
void PopUpScoreLineMenu();
void PopUpWaveNotesMenu(const WimpMouseClickBlock& click);
void PopUpWaveProjectMenu(const WimpMouseClickBlock& click);
void PopUpWaveKeySignatureMenu(const WimpMouseClickBlock& click);

// A menu click at (x, y) (view coordinates, y downwards) of the score window ("score"), of its
// staff names ("staff-names") or the waveform window ("waveview"), as the scripted user's
// `context WINDOW X Y ITEM` makes it: the score window pops up its create menu, its staff names
// the instrument menu, the waveform window its notes menu; then the item titled
// `item` is chosen. Empty when the item's action was performed; otherwise what went wrong (a
// window that is not shown is refused and nothing pops up).
std::string ContextMenu_ClickAndChoose(const std::string& window, int x, int y, const std::string& item);

// The context menu shown: the menu, the window it pops up over and the point (view coordinates,
// y downwards).
struct ShownContextMenu {
  bool shown = false;
  ContextMenu menu;
  HWND window = 0;
  int x = 0;
  int y = 0;
};
const ShownContextMenu& ContextMenu_Shown();

// Chooses the shown menu's item whose title is `title` (UTF-8) and closes the menu: true when its
// action was performed. False, with the menu left shown, when no menu is shown or it has no
// enabled item of that title.
bool ContextMenu_ChooseItem(const std::string& title);
// Chooses the shown menu's item at `index`, as a click on it in a window does: false when no menu
// is shown or the item is a separator, disabled or out of range (the menu stays shown then).
bool ContextMenu_ChooseItemAt(int index);
// Closes the shown menu without a choice.
void ContextMenu_Dismiss();

// `AppDelegate` `instrument:`: the instrument menu's item at `itemIndex` was chosen. The last item
// opens the instrument set-up sheet; a slot item gives the current staff that item's slot
// (index + 1). The drag ends and the pointer becomes the arrow first.
void instrument(int itemIndex, int itemCount);

// Where the other items' actions go: the main menu's action performer, given the action and the
// item's tag; true when it performed the action. Null puts the default back, which performs the
// Window menu's actions only.
using ContextMenuActionPerformer = bool (*)(const std::string& action, int tag);
void ContextMenu_SetActionPerformer(ContextMenuActionPerformer perform);

// Closes the shown menu and puts the default performer back. For the shell's reset.
void ResetContextMenusForTests();
