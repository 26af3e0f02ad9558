// The find and replace window's model and opener (find_replace_dialog.h).
#include "dialogs/find_replace_dialog.h"

#include <cstdlib>

#include "dialogs/text_item_dialog.h"
#include "platform/text/text.h"
#include "platform/windows/dialog_windows.h"
#include "score/commands/score_find_replace.h"
#include "score/score_globals.h"
#include "score/view/score_zoom_state.h"

using host::ui::DialogField;
using host::ui::DialogFieldKind;
using host::ui::DialogForm;

// Keeps the find and replace settings, shows them in a non-modal window and runs the score's
// search command from its buttons. Opening loads this record into a new model and builds the form
// from it; Take moves edits into the model, and Press writes the model back here before it runs
// the command. Edits that no button press followed are therefore gone at the next opening. The
// command's result comes back through EnableReplaceButton, which decides whether the next Replace
// is let through.
FindReplaceSettings g_FindReplace;

namespace {

constexpr const char* kFormName = "FindReplaceDialog";
// The texts are kept to this many units.
constexpr std::size_t kSearchTextUnits = 511;
// A separator entry of the style menus: a line that cannot be taken as a style.
constexpr const char* kSeparator = "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500";

// Held here as well as handed to the window, so that EnableReplaceButton can reach the model from
// outside it.
std::shared_ptr<FindReplaceDialogModel> g_FindReplaceModel;

// The limit counts UTF-16 units, so the text is converted before it is measured: 300 letters "é"
// are 600 bytes in UTF-8 but only 300 units, and stay whole.
std::u16string Cut(const std::string& text) {
  std::u16string units = Str_Utf8ToUtf16(text);
  if (units.size() > kSearchTextUnits) units.resize(kSearchTextUnits);
  return units;
}

bool IsSeparator(int index) { return index == 1 || index == 11; }

}  // namespace

std::vector<std::string> FindReplaceStyleItems(bool replaceMenu) {
  std::vector<std::string> items = {
      Str_Utf16ToUtf8(Dialog_KeyText(replaceMenu ? "TEXTSTYLE_KEEP" : "TEXTSTYLE_ANY", 256)),
      kSeparator,
      "Expression",
      "Technique",
      "Tempo",
      "Lyrics",
      "Rehearsal Mark",
      "Miscellaneous (Staff)",
      "Coda",
      "Segno",
      "Repeat Ending",
      kSeparator,
      "Title",
      "Subtitle",
      "Composer",
      "Lyricist",
      "Copyright",
      "Miscellaneous (Page)"};
  return items;
}

// The separator at 11 still counts as a position: index 2 passes 0 on, 10 passes 8, 12 passes 10
// and 17 passes 15, so 9 is never passed.
int FindReplaceStyleCode(int index) {
  if (index < 2 || IsSeparator(index) || index > 17) return -1;
  return TextStyleFromMenuIndex(index - 2);
}

void FindReplaceDialogModel::Load() {
  // Only the texts are emptied at the first showing; styles and flags already in the record are
  // kept. The mark stays set until the test reset.
  if (!g_FindReplace.firstShowDone) {
    g_FindReplace.findText.clear();
    g_FindReplace.replaceText.clear();
    g_FindReplace.firstShowDone = true;
  }
  findText = Str_Utf16ToUtf8(g_FindReplace.findText);
  replaceText = Str_Utf16ToUtf8(g_FindReplace.replaceText);
  matchCase = g_FindReplace.matchCase != 0;
  wholeWords = g_FindReplace.wholeWords != 0;
  ResetFindPosition();
  replaceEnabled = false;
  findStyle = g_FindReplace.findStyle;
  replaceStyle = g_FindReplace.replaceStyle;
}

DialogForm FindReplaceDialogModel::Form() const {
  DialogForm form = Dialog_NewForm(kFormName, "Find and Replace", host::ui::DialogMode::NonModal, 420);
  DialogField find = host::ui::DialogField_Make("findText", DialogFieldKind::Text, "Find", findText);
  DialogField replace =
      host::ui::DialogField_Make("replaceText", DialogFieldKind::Text, "Replace with", replaceText);
  find.widthChars = replace.widthChars = 28;
  form.fields = {
      find,
      host::ui::DialogField_Make("findStyle", DialogFieldKind::Choice, "In texts of style",
                                 std::to_string(findStyle), FindReplaceStyleItems(false)),
      replace,
      host::ui::DialogField_Make("replaceStyle", DialogFieldKind::Choice, "Give them the style",
                                 std::to_string(replaceStyle), FindReplaceStyleItems(true)),
      host::ui::DialogField_Make("matchCase", DialogFieldKind::Check, "Match case", matchCase ? "1" : "0"),
      host::ui::DialogField_Make("wholeWords", DialogFieldKind::Check, "Whole words only",
                                 wholeWords ? "1" : "0"),
  };
  form.buttons.push_back({kDialogCancel, "Close", kDialogCancelled, false});
  form.buttons.push_back({"replaceAll", "Replace All", kDialogCancelled, false});
  form.buttons.push_back({"replace", "Replace", kDialogCancelled, false});
  form.buttons.push_back({"findNext", "Find Next", kDialogCancelled, true});
  return form;
}

// A separator picked in a style menu matches no branch, so the model keeps its former style: "11"
// after "4" leaves 4. The index is worked out for text fields too, but only the style branches use
// it.
void FindReplaceDialogModel::Take(const DialogField& field) {
  const int index = std::atoi(field.value.c_str());
  if (field.name == "findText")
    findText = field.value;
  else if (field.name == "replaceText")
    replaceText = field.value;
  else if (field.name == "findStyle" && !IsSeparator(index))
    findStyle = index;
  else if (field.name == "replaceStyle" && !IsSeparator(index))
    replaceStyle = index;
  else if (field.name == "matchCase")
    matchCase = field.value == "1";
  else if (field.name == "wholeWords")
    wholeWords = field.value == "1";
}

void FindReplaceDialogModel::UpdateOptions() const {
  g_FindReplace.findStyle = findStyle;
  g_FindReplace.replaceStyle = replaceStyle;
  g_FindReplace.findText = Cut(findText);
  g_FindReplace.replaceText = Cut(replaceText);
  g_FindReplace.matchCase = matchCase ? 1 : 0;
  g_FindReplace.wholeWords = wholeWords ? 1 : 0;
}

void FindReplaceDialogModel::Cancel() { ResetFindPosition(); }

bool FindReplaceDialogModel::Press(const std::string& button) {
  int command = 0;
  if (button == "findNext")
    command = kFindNext;
  else if (button == "replace")
    command = kFindReplace;
  else if (button == "replaceAll")
    command = kFindReplaceAll;
  else
    return true;
  // Load leaves replaceEnabled false, so Replace does nothing until a search has reported a match.
  // Leaving before UpdateOptions also keeps the remembered settings as they were.
  if (command == kFindReplace && !replaceEnabled) return false;
  UpdateOptions();
  // The command gets the cut texts from the record, not the model's longer ones, and the styles as
  // menu indices, not as the codes of FindReplaceStyleCode.
  const bool found =
      FindReplaceCommand(g_ScoreZoom.scoreWindow, command, g_FindReplace.findStyle, g_FindReplace.findText,
                         g_FindReplace.replaceStyle, g_FindReplace.replaceText, g_FindReplace.matchCase != 0,
                         g_FindReplace.wholeWords != 0);
  // Find Next and Replace end on the next match, which Replace may then change, or on none.
  if (command != kFindReplaceAll) EnableReplaceButton(found);
  return false;
}

void OpenFindReplaceDialog() {
  // The form name is what Dialog_Close, Dialog_IsShown and Dialog_Update find the window by, so
  // the old window goes before a new one takes the name.
  Dialog_Close(kFormName);
  g_FindReplaceModel = std::make_shared<FindReplaceDialogModel>();
  // Must come before Form, which copies the model's values into the fields.
  g_FindReplaceModel->Load();
  Dialog_ShowNonModal(g_FindReplaceModel->Form(), g_FindReplaceModel);
}

void EnableReplaceButton(bool enable) {
  // Both checks are needed: the pointer is null before the first opening, but it stays set after
  // the window has closed.
  if (g_FindReplaceModel == nullptr || !Dialog_IsShown(kFormName)) return;
  g_FindReplaceModel->replaceEnabled = enable;
  // The whole form is built again from the model, so field contents survive only as far as Take
  // has received them.
  Dialog_Update(kFormName, [](DialogForm& form) { form = g_FindReplaceModel->Form(); });
}

void TLResetFindReplaceDialogForTests() {
  g_FindReplaceModel.reset();
  g_FindReplace = FindReplaceSettings{};
}
