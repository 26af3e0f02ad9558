// The text sheet: edits one text object of the score (the caret object's edited copy): its text
// style (which also decides whether it belongs to a staff or the page), its text with music
// symbols typed as note-value tokens, the bold, italic, underline and hide marks, and shows live
// what the text does in MIDI playback. Also the text style maps the find and replace window
// shares.
//
// Global records (text_item_dialog.cpp): the sheet's slot. Main task only.
#pragma once

#include <array>
#include <string>

#include "dialogs/dialog_model.h"

// The style menu's 16 entries and the style code of each (the separator at 9 gives 0).
inline constexpr std::array<int, 16> kTextStyleOfMenuIndex = {21, 22, 23, 1,  4, 0, 9, 10,
                                                              12, 0,  5,  25, 6, 7, 8, 17};
// The index of a style code within its class (staff or page); 0 for codes above 25.
int MenuIndexFromTextStyle(int style);
// The style of index `index` of the staff part (0..8) or of the page part (0..5); 0 otherwise.
int TextStyleFromSubmenuIndex(bool staff, int index);
// The style of index 0..15 of the whole menu; 0 above.
int TextStyleFromMenuIndex(int index);
bool IsStaffTextStyle(int style);

// The note-value tokens that stand for the units 1..7 in a text.
inline constexpr std::array<const char16_t*, 7> kNoteValueTokens = {
    u"<32nd>", u"<16th>", u"<Eighth>", u"<Quarter>", u"<Half>", u"<Whole>", u"<Dotted>"};

// The marks of a text.
struct TextMarks {
  bool bold = false, italic = false, underline = false, hide = false;
};
// A stored text as the sheet shows it: the music symbols written as tokens, the leading control
// units read as marks, every control unit (0..31, 126..159) left out.
std::u16string TextForEdit(const std::u16string& stored, TextMarks* marks);
// The text as it is stored: the marks' control units (hide, bold, italic, underline), then the
// text, cut to fit 160 units with the terminator, the tokens (any case) turned into their units.
std::u16string TextForStore(const std::u16string& text, const TextMarks& marks);
// The MIDI effect line of a text with a style.
std::u16string FormatMidiEffect(bool staff, int style, const std::u16string& text);

// The sheet's model (`TextEditDialogWindowController`).
class TextEditDialogModel : public DialogModel {
 public:
  int menuIndex = 0;
  std::string text;  // UTF-8, tokens written out
  TextMarks marks;
  std::string effect;
  bool newItem = false;  // the sheet cannot be cancelled
  // The text field's selection as the window last told it (characters; -1: the caret at the end).
  int selectionStart = -1, selectionLength = 0;

  void Load() override;
  // Keeps the text field's selection, then takes the change.
  void FieldChanged(host::ui::DialogForm& form, const std::string& fieldName) override;
  host::ui::DialogForm Form() const override;
  void Take(const host::ui::DialogField& field) override;
  // `StoreEditedTextItem`: false (the sheet stays open) when the text could not be stored.
  bool Validate() override;
  void Apply() override {}

  int Style() const;
  void UpdateMidiEffect();

 private:
  // A note-value button: the token replaces the selection (appended when the caret is at the
  // end); the text is cut at 512 UTF-16 units and the caret put after the token.
  void InsertToken(const std::u16string& token);
};

// Opens the sheet on the caret object's edited copy; its response (kDialogAccepted or
// kDialogCancelled). On a new text not yet in the score (the new-item flag set) its OK places it.
int OpenTextEditDialog();

void TLResetTextEditDialogForTests();
