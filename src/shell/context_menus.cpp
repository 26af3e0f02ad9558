// The context menus of the score window and the waveform window: their tables, the separator
// delegate, the staff instrument menu and the choice of an item.
#include "shell/context_menus.h"

#include <algorithm>
#include <utility>

#include "dialogs/bar_rest_dialog.h"
#include "dialogs/chord_diagram_dialog.h"
#include "dialogs/clef_dialog.h"
#include "dialogs/dialogs_globals.h"
#include "dialogs/fingering_dialog.h"
#include "dialogs/instrument_setup_dialog.h"
#include "dialogs/key_sig_dialog.h"
#include "dialogs/text_item_dialog.h"
#include "dialogs/time_sig_dialog.h"
#include "host/ui.h"
#include "platform/input/cursors.h"
#include "platform/input/drag_state.h"
#include "platform/messages/message_tables.h"
#include "platform/platform_globals.h"
#include "platform/text/text.h"
#include "platform/windows/windows.h"
#include "render/render_globals.h"
#include "render/score_draw_state.h"
#include "score/pointer/score_mouse_editing.h"
#include "score/score_document.h"
#include "score/staff/staff_instrument_change.h"
#include "score/view/score_zoom_state.h"
#include "shell/window_menu.h"

namespace {

// A table row: the title and the action; "---" and "---2" are the separators' placeholders.
struct Row {
  const char16_t* title;
  // The action's name, handed to the action performer when the item is chosen; empty for a
  // placeholder.
  const char* action;
  // Set by the key signature rows alone, from -7 (seven flats) to 7 (seven sharps).
  int tag = 0;
};

// The Wimp's menu button in a click block's button word.
constexpr int kMenuButton = 2;

constexpr const char16_t* kPlaceholder = u"---";
constexpr const char16_t* kPlaceholder2 = u"---2";

// The key signatures from seven flats to seven sharps, for both key-signature menus.
std::vector<Row> KeySignatureRows() {
  // Ordered by number of sharps, so that the title for `sharps` is at `sharps + 7`: -3 gives index
  // 4, "3 flats".
  static const char16_t* const kTitles[] = {u"7 flats",  u"6 flats",  u"5 flats",  u"4 flats",
                                            u"3 flats",  u"2 flats",  u"1 flat",   u"No sharps or flats",
                                            u"1 sharp",  u"2 sharps", u"3 sharps", u"4 sharps",
                                            u"5 sharps", u"6 sharps", u"7 sharps"};
  std::vector<Row> rows;
  for (int sharps = -7; sharps <= 7; ++sharps) {
    rows.push_back({kTitles[sharps + 7], "menuCreateKeySigByNumber:", sharps});
    // A separator follows "1 flat" and another follows "No sharps or flats", which sets the
    // neutral key apart and makes 17 rows of the 15 titles.
    if (sharps == -1 || sharps == 0) rows.push_back({kPlaceholder, ""});
  }
  return rows;
}

// A menu of a window controller: its title and rows.
struct Table {
  const char16_t* title;
  std::vector<Row> rows;
};

// The table is built anew at each call, and its placeholders are still ordinary rows. A kind
// without a case gets an empty title and no rows.
Table TableOf(ContextMenuKind kind) {
  switch (kind) {
    case ContextMenuKind::ScoreCreate:
      return {u"Create",
              {{u"Title", "menuCreateTextTitle:"},
               {u"Subtitle", "menuCreateTextSubtitle:"},
               {u"Composer", "menuCreateTextComposer:"},
               {u"Lyricist", "menuCreateTextLyricist:"},
               {u"Copyright", "menuCreateTextCopyright:"},
               {kPlaceholder, ""},
               {u"Tempo", "menuCreateTextTempo:"},
               {u"Expression", "menuCreateTextExpression:"},
               {u"Technique", "menuCreateTextTechnique:"},
               {u"Lyrics", "menuCreateTextLyrics:"},
               {u"Chord Symbol", "menuCreateTextChordSymbol:"},
               {u"Fingering", "menuCreateTextFingering:"},
               {u"Other Text", "menuCreateTextMiscellaneous:"},
               {kPlaceholder2, ""},
               {u"Clef...", "menuCreateClef:"},
               {u"Time Signature...", "menuCreateTimeSig:"},
               {u"Tuplet...", "menuCreateTuplet:"},
               {u"Symbol...", "menuCreateSymbol:"},
               {u"Chord Diagram", "menuCreateChordDiagram:"},
               {u"Rehearsal Mark", "menuCreateRehearsalMark:"},
               {kPlaceholder, ""},
               {u"One Bar Rest", "menuCreateBarRestOne:"},
               {u"Multiple Bar Rest...", "menuCreateBarRestMultiple:"}}};
    case ContextMenuKind::ScoreBarline:
      return {u"Barline",
              {{u"Standard", "menuCreateBarlineStandard:"},
               {u"Double", "menuCreateBarlineDouble:"},
               {u"Final", "menuCreateBarlineFinal:"},
               {kPlaceholder, ""},
               {u"Start Repeat", "menuCreateBarlineStartRepeat:"},
               {u"End Repeat", "menuCreateBarlineEndRepeat:"},
               {u"Start and End Repeat", "menuCreateBarlineStartAndEndRepeat:"},
               {kPlaceholder, ""},
               {u"Coda Gap", "menuCreateBarlineCodaGap:"}}};
    case ContextMenuKind::ScoreKeySig:
    case ContextMenuKind::WaveKeySignature:
      return {u"Key Signature", KeySignatureRows()};
    case ContextMenuKind::ScoreLine:
      return {u"Line",
              {{u"Slur Above", "menuCreateLineSlurAbove:"},
               {u"Slur Below", "menuCreateLineSlurBelow:"},
               {kPlaceholder, ""},
               {u"Crescendo", "menuCreateLineCrescendo:"},
               {u"Diminuendo", "menuCreateLineDiminuendo:"},
               {kPlaceholder, ""},
               {u"Repeat Ending", "menuCreateLineRepeatEnding:"}}};
    case ContextMenuKind::WaveNotes:
      return {u"Notes",
              {{u"Cut", "cut:"},
               {u"Copy", "copy:"},
               {u"Paste", "paste:"},
               {u"Delete", "clear:"},
               {kPlaceholder, ""},
               {u"Join Notes", "menuNotesJoinNotes:"},
               {u"Transpose...", "menuNotesTranspose:"},
               {u"Quantize Pitch", "menuNotesPitchQuantize:"},
               {kPlaceholder, ""},
               {u"Move Up a Staff", "menuNotesMoveUpAStaff:"},
               {u"Move Down a Staff", "menuNotesMoveDownAStaff:"},
               {kPlaceholder2, ""},
               {u"Double Volume", "menuNotesVolumeDouble:"},
               {u"Halve Volume", "menuNotesVolumeHalve:"},
               {u"Toggle Invisibility", "menuNotesToggleInvisibility:"}}};
    case ContextMenuKind::WaveProject:
      return {u"Project",
              {{u"Set Instrument...", "menuProjectSetInstrumentForCurrentTrack:"},
               {kPlaceholder, ""},
               {u"Insert New Track", "menuFileInsertNewTrack:"},
               {u"Insert Empty Track", "menuFileInsertEmptyTrack:"},
               {u"Delete Current Track", "menuEditDeleteCurrentTrack:"},
               {u"Strip Ends of Track", "menuEditStripEndsOfTrack:"},
               {kPlaceholder, ""},
               {u"Create Score", "menuFileCreateScore:"}}};
  }
  return {u"", {}};
}

// Gives `Shell_PerformWindowMenuAction` the signature of a performer. The tag is not forwarded, so
// an action that depends on it needs a performer set through `ContextMenu_SetActionPerformer`.
bool PerformWindowMenuActionOnly(const std::string& action, int) {
  return Shell_PerformWindowMenuAction(action);
}

// The one menu on show. It keeps the full items, actions and tags included, because the window
// reports a choice by index alone.
ShownContextMenu g_shown;
// Holds a callable at all times: the setter replaces null with the default, so the call in
// `ContextMenu_ChooseItemAt` needs no check.
ContextMenuActionPerformer g_perform = PerformWindowMenuActionOnly;

// The text of a message key, cut to `units` UTF-16 units (terminator included).
std::u16string KeyText(const char* key, int units) {
  // Zero-filled, so the text is empty if the lookup writes nothing. `units` must be at least 1,
  // and the result has at most `units - 1` UTF-16 units.
  std::vector<TCHAR> text(units, 0);
  Msg_LookupKey(key, text.data(), units);
  return std::u16string(text.data());
}

ContextMenuItem Separator() {
  ContextMenuItem item;
  item.separator = true;
  return item;
}

// The user chose the item at `index` of the menu the window shows.
void OnPopUpChoice(int index) { ContextMenu_ChooseItemAt(index); }

// Shows the menu over the window at the point, as a context menu.
void PopUp(ContextMenu menu, HWND window, int x, int y) {
  host::ui::Backend& backend = host::ui::CurrentBackend();
  // The old menu is closed while `g_shown` still describes it; only one menu is up at a time.
  if (g_shown.shown) backend.ClosePopUpMenu();
  // `menu` is moved from here, so the loop below reads the items from `g_shown`. The record is
  // also complete before the window can report a choice.
  g_shown = ShownContextMenu{true, std::move(menu), window, x, y};
  host::ui::PopUpMenu shown;
  // Separators and disabled items are copied too. The indices of the window's menu must match
  // those of `g_shown.menu.items`, or a choice would perform the wrong action.
  for (const ContextMenuItem& item : g_shown.menu.items)
    shown.items.push_back({Str_Utf16ToUtf8(item.title), item.separator, item.enabled, item.checked});
  // Set before the menu opens, so that a choice made while it is opening finds its handler.
  host::ui::SetPopUpChoiceHandler(OnPopUpChoice);
  backend.PopUpMenu(window, shown, x, y);
}

// A menu of a window controller, with its placeholders turned into separators.
void PopUpTable(ContextMenuKind kind, HWND window, int x, int y) {
  ContextMenu menu = ContextMenu_FromTable(kind);
  // Needed before showing: without it the placeholders would appear as items that can be chosen.
  // Each is replaced in its own position, so no index shifts.
  SeparatorMenuDelegate_menuNeedsUpdate(menu);
  PopUp(std::move(menu), window, x, y);
}

// For menus opened without a click block. The pointer's y is used as it comes, whereas the click
// variants negate theirs. The menu belongs to the score window.
void PopUpAtPointer(ContextMenuKind kind) {
  int32_t x = 0;
  int32_t y = 0;
  Mouse_GetPosition(&x, &y);
  PopUpTable(kind, g_OutputWindow, x, y);
}

}  // namespace

// Copies the rows one to one and leaves the placeholders as plain items;
// `SeparatorMenuDelegate_menuNeedsUpdate` turns them into separators.
ContextMenu ContextMenu_FromTable(ContextMenuKind kind) {
  ContextMenu menu;
  const Table table = TableOf(kind);
  menu.title = table.title;
  for (const Row& row : table.rows) {
    ContextMenuItem item;
    item.title = row.title;
    item.action = row.action;
    item.tag = row.tag;
    menu.items.push_back(std::move(item));
  }
  return menu;
}

void SeparatorMenuDelegate_menuNeedsUpdate(ContextMenu& menu) {
  for (ContextMenuItem& item : menu.items) {
    // A placeholder is recognised by its title alone, so an item whose title is exactly one of the
    // two strings becomes a separator and loses its action. A second call changes nothing.
    if (!item.separator && (item.title == kPlaceholder || item.title == kPlaceholder2)) item = Separator();
  }
}

ContextMenu BuildInstrumentMenu(const InstrumentMenuSource& source) {
  // Counts slot 0, the base staff, which gets no item. With `n` 4 the menu holds slots 1 to 3 at
  // indices 0 to 2, the separator at 3 and the set-up item at 4.
  const int n = static_cast<int>(source.staffNames.size());
  ContextMenu menu;
  menu.title = u"Instrument Menu";
  const std::u16string space = KeyText("MGS_space", 8);
  for (int k = 1; k < n; ++k) {
    ContextMenuItem item;
    std::u16string title = source.staffNames[k].substr(0, kStaffNameUnits - 1);
    // A staff without a name is shown by the word for a stave and its slot number, so that its
    // item can still be told from the others.
    if (title.empty()) title = KeyText("INST_STAVE", 256) + space + Str_Utf8ToUtf16(std::to_string(k));
    item.title = title.substr(0, 259);
    // Every staff item and the set-up item share this action; `instrument` tells them apart by
    // index, so their order must stay as it is.
    item.action = "instrument:";
    menu.items.push_back(std::move(item));
  }
  menu.items.push_back(Separator());
  ContextMenuItem setUp;
  setUp.title = KeyText("MGS_instruments", 32);
  setUp.action = "instrument:";
  menu.items.push_back(std::move(setUp));

  const int current = source.currentSlot;
  // The item of slot `k` is at index `k - 1`. A current slot outside 1 to `n - 1` leaves no item
  // checked.
  if (current >= 1 && current < n) menu.items[current - 1].checked = true;
  // The staves of the current staff's group directly above (a) and below (b) it on the page.
  const auto& shown = source.shownStaves;
  const auto at =
      std::find_if(shown.begin(), shown.end(), [&](const ShownStaff& s) { return s.slot == current; });
  // When the current staff has no row on the page, its group is unknown and every staff item stays
  // enabled.
  if (at == shown.end()) return menu;
  int above = 0;
  // Both walks stop at the first row of another group, so only the unbroken run around the current
  // staff is counted.
  for (auto it = at; it != shown.begin() && std::prev(it)->group == at->group; --it) ++above;
  int below = 0;
  for (auto it = std::next(at); it != shown.end() && it->group == at->group; ++it) ++below;
  for (int i = 1; i < n; ++i) {
    // Disables the slots that would leave too few slots above or below for the rest of the group.
    // With `n` 6 and one group neighbour on each side, slots 1 and 5 are disabled, while 2 to 4
    // stay enabled. The current slot is exempt.
    if (i != current && (i <= above || i >= n - below)) menu.items[i - 1].enabled = false;
  }
  return menu;
}

InstrumentMenuSource InstrumentMenuSourceOfScore() {
  InstrumentMenuSource source;
  // The score's streams are its slots: stream 0 is the base staff, 1..n-1 the instruments.
  const int slots = std::clamp(g_StaffCount, 1, kScoreStreamCount);
  // An empty name for slot 0, so that the index in `staffNames` equals the slot number.
  source.staffNames.emplace_back();
  for (int k = 1; k < slots; ++k) source.staffNames.emplace_back(g_ScoreDocument.staffNames[k]);
  const int staves = slots - 1;
  source.currentSlot = g_ScoreDraw.currentStaff;
  // The rows of the current page, one per staff from the top; a row grouped with the one before
  // shares its group value.
  const int rows = std::min(g_ScoreZoom.rowCount, staves);
  int group = 0;
  for (int row = 0; row < rows; ++row) {
    // A new group starts at each row not joined to the one before; the flag of row 0 is not read.
    // The flags no, yes, no for three rows give the groups 0, 0, 1.
    if (row > 0 && !g_ScoreZoom.groupedWithPrevious[row]) ++group;
    source.shownStaves.push_back({row + 1, group});
  }
  return source;
}

void PopUpScoreCreateMenu(const WimpMouseClickBlock& click) {
  // The negation turns the click block's y back into the window's y: a block with -40 opens the
  // menu at 40. The other click menus do the same.
  PopUpTable(ContextMenuKind::ScoreCreate, g_OutputWindow, click.x, -click.y);
}
void PopUpScoreBarlineMenu(const WimpMouseClickBlock& click) {
  PopUpTable(ContextMenuKind::ScoreBarline, g_OutputWindow, click.x, -click.y);
}
void PopUpInstrumentMenu(const WimpMouseClickBlock& click) {
  // Built from the score at each opening, so the check mark and the disabled items follow the
  // current staff and page.
  ContextMenu menu = BuildInstrumentMenu(InstrumentMenuSourceOfScore());
  Window_RedrawIfVisible(g_OutputWindow);
  PopUp(std::move(menu), g_OutputWindow, click.x, -click.y);
}
void PopUpScoreKeySigMenu() { PopUpAtPointer(ContextMenuKind::ScoreKeySig); }
void PopUpScoreLineMenu() { PopUpAtPointer(ContextMenuKind::ScoreLine); }
void PopUpWaveNotesMenu(const WimpMouseClickBlock& click) {
  PopUpTable(ContextMenuKind::WaveNotes, g_WaveWindow, click.x, -click.y);
}
void PopUpWaveProjectMenu(const WimpMouseClickBlock& click) {
  PopUpTable(ContextMenuKind::WaveProject, g_WaveWindow, click.x, -click.y);
}
void PopUpWaveKeySignatureMenu(const WimpMouseClickBlock& click) {
  PopUpTable(ContextMenuKind::WaveKeySignature, g_WaveWindow, click.x, -click.y);
}

// A reference to the live record: showing, choosing or dismissing a menu changes what the caller
// sees.
const ShownContextMenu& ContextMenu_Shown() { return g_shown; }

bool ContextMenu_ChooseItem(const std::string& title) {
  if (!g_shown.shown) return false;
  const std::u16string wanted = Str_Utf8ToUtf16(title);
  const auto& items = g_shown.menu.items;
  // Takes the first enabled item whose title matches exactly. A disabled item of that title is
  // passed over like a missing one, and the menu stays up.
  const auto it = std::find_if(items.begin(), items.end(), [&](const ContextMenuItem& item) {
    return !item.separator && item.enabled && item.title == wanted;
  });
  if (it == items.end()) return false;
  return ContextMenu_ChooseItemAt(static_cast<int>(it - items.begin()));
}

bool ContextMenu_ChooseItemAt(int index) {
  if (!g_shown.shown || index < 0 || index >= static_cast<int>(g_shown.menu.items.size())) return false;
  // A copy, because `ContextMenu_Dismiss` below empties the record that owns the item. The item
  // count is taken early for the same reason.
  const ContextMenuItem chosen = g_shown.menu.items[static_cast<std::size_t>(index)];
  if (chosen.separator || !chosen.enabled) return false;
  const int count = static_cast<int>(g_shown.menu.items.size());
  // Dismissed before the action runs: a menu that the action itself opens would otherwise be
  // closed and forgotten here. A refused choice returns earlier and leaves the menu up.
  ContextMenu_Dismiss();
  if (chosen.action == "instrument:") {
    // This action bypasses the performer, since it needs the item's index and the count rather
    // than a tag. It reports success whatever `instrument` does.
    instrument(index, count);
    return true;
  }
  return g_perform(chosen.action, chosen.tag);
}

// Returns an empty string on success, otherwise the reason as text. An unknown window name or a
// window not on show is refused before any menu opens.
std::string ContextMenu_ClickAndChoose(const std::string& window, int x, int y, const std::string& item) {
  // "staff-names": a menu click on the staff names of the score window (its instrument menu).
  const bool names = window == "staff-names";
  // The staff names belong to the score window, so both names lead to the same window handle and
  // differ only in the menu opened.
  const bool score = window == "score" || names;
  if (!score && window != "waveview") return "no context menu in the window " + window;
  const HWND handle = score ? g_OutputWindow : g_WaveWindow;
  if (!Window_IsVisible(handle)) return "the " + window + " window is not shown";
  WimpMouseClickBlock click;
  click.x = x;
  click.y = -y;  // click blocks carry y negated
  click.buttons = kMenuButton;
  click.window = handle;
  if (names) {
    PopUpInstrumentMenu(click);
  } else if (score) {
    PopUpScoreCreateMenu(click);
  } else {
    PopUpWaveNotesMenu(click);
  }
  if (!ContextMenu_ChooseItem(item)) {
    // Tells the two failures apart: an item that was not found or not enabled leaves the menu up,
    // while an action that failed ran after the menu was dismissed. This must be read before the
    // dismissal below.
    const bool offered = g_shown.shown;
    ContextMenu_Dismiss();
    return offered ? "the context menu has no enabled item " + item
                   : "the item's action was not performed: " + item;
  }
  return "";
}

// Can be called with no menu up: the backend is then left alone and the record is simply emptied
// again.
void ContextMenu_Dismiss() {
  if (g_shown.shown) host::ui::CurrentBackend().ClosePopUpMenu();
  g_shown = ShownContextMenu{};
}

void instrument(int itemIndex, int itemCount) {
  Mouse_ResetDragState();
  Cursor_SetArrow();
  // The items are the slots 1..n-1, a separator and the set-up item: n + 1 in all, the last at n.
  if (itemIndex == itemCount - 1) {
    OpenInstSetupDialog();
  } else {
    // The index counts from 0 and is one less than the slot: the item of slot 3 passes 2.
    ChangeStaffInstrument(itemIndex, -1);
  }
}

void ContextMenu_SetActionPerformer(ContextMenuActionPerformer perform) {
  g_perform = perform != nullptr ? perform : PerformWindowMenuActionOnly;
}

void ResetContextMenusForTests() {
  // Forgets the menu without asking the backend to close it, unlike `ContextMenu_Dismiss`.
  g_shown = ShownContextMenu{};
  g_perform = PerformWindowMenuActionOnly;
}

// `y` goes into the click block unchanged and the menus negate it, so the caller must pass it
// already negated. The dialogs ignore the position. A `which` without a case does nothing.
void ShowScoreItemUi(int32_t which, int32_t x, int32_t y) {
  WimpMouseClickBlock click;
  click.x = x;
  click.y = y;
  click.window = g_OutputWindow;
  click.buttons = kClickContext;
  click.icon = -1;
  switch (which) {
    case kScoreItemUiClefDialog:
      OpenClefDialog();
      break;
    case kScoreItemUiKeySigDialog:
      RunKeySigDialog(0);
      break;
    case kScoreItemUiTimeSigDialog:
      RunTimeSigDialog(0);
      break;
    case kScoreItemUiBarRestDialog:
      OpenBarRestDialog();
      break;
    case kScoreItemUiBarlineMenu:
      PopUpScoreBarlineMenu(click);
      break;
    case kScoreItemUiCreateMenu:
      PopUpScoreCreateMenu(click);
      break;
    case kScoreItemUiInstrumentSetup:
      OpenInstSetupDialog();
      break;
    case kScoreItemUiInstrumentMenu:
      PopUpInstrumentMenu(click);
      break;
    default:
      break;
  }
}

// Passes on the result of the dialog that `which` selects; any value other than 0, 1 or 2 opens
// nothing and gives -1.
int32_t OpenScoreObjectDialog(int32_t which) {
  if (which == 0) return OpenTextEditDialog();
  if (which == 1) return OpenChordDiagramDialog();
  if (which == 2) return OpenFingeringDialog();
  return -1;
}
