// The find and replace window: a floating, non-modal window that collects the search settings
// (find and replace texts, a text style to search and one to give, match case, whole words) and
// runs the score editor's find-and-replace command with them: Find Next, Replace, Replace All.
//
// Global records (find_replace_dialog.cpp): the search settings `g_FindReplace`, which outlive
// the windows, and the shown window's model. Main task only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/dialog_model.h"
#include "dialogs/dialogs_globals.h"

// The search settings: texts of at most 511 units, the style menus' indices, the flags.
struct FindReplaceSettings {
  std::u16string findText;
  std::u16string replaceText;
  int32_t findStyle = 0;
  int32_t replaceStyle = 0;
  uint8_t matchCase = 0;
  uint8_t wholeWords = 0;
  bool firstShowDone = false;
};

// The 18 entries of a style menu: 0 "TEXTSTYLE_ANY" (find) or "TEXTSTYLE_KEEP" (replace), 1 and
// 11 separators, 2..10 the staff text styles, 12..17 the page text styles.
std::vector<std::string> FindReplaceStyleItems(bool replaceMenu);
// The text style code an index of 2 or more stands for; -1 for 0, 1 and 11 (no style).
int FindReplaceStyleCode(int index);

// The window's model (`FindReplaceDialogWindowController`).
class FindReplaceDialogModel : public DialogModel {
 public:
  std::string findText, replaceText;  // UTF-8
  int findStyle = 0, replaceStyle = 0;
  bool matchCase = false, wholeWords = false;
  bool replaceEnabled = false;

  // `showWindow:`: the remembered settings (empty texts at the first showing), the search
  // started from the beginning, Replace disabled.
  void Load() override;
  host::ui::DialogForm Form() const override;
  void Take(const host::ui::DialogField& field) override;
  void Apply() override {}
  // `cancel:` and closing the window: the search starts again from the beginning.
  void Cancel() override;
  // Find Next, Replace, Replace All: the settings read, then the command; the window stays.
  bool Press(const std::string& button) override;

  // `updateOptions`: the window's settings into `g_FindReplace`.
  void UpdateOptions() const;
};

// Opens a new find and replace window (Edit > Find and Replace), replacing a shown one.
void OpenFindReplaceDialog();
// Enables or disables the shown window's Replace button (the find command: a match is selected).
void EnableReplaceButton(bool enable);

void TLResetFindReplaceDialogForTests();
