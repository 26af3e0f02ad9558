// The text store of the score editor: the caret object's text as the text sheet edits it, and the
// sheet's composed text written back into the score, replacing the caret text or placed as a new
// one.
#include <memory>
#include <string>

#include "score/commands/score_editor.h"
#include "score/objects/text_objects.h"
#include "score/score_globals.h"
#include "score/staff/score_edit_state.h"

bool GetTextItemText(std::u16string* text) {
  const std::unique_ptr<TCHAR[]> stored = GetTextObjectString(g_ScoreEditor.editBuffer);
  if (!stored) return false;
  *text = stored.get();
  return true;
}

bool StoreTextItem(const char16_t* text, int style, bool replacing) {
  if (text == nullptr || g_ScoreEditor.editBuffer == nullptr) return false;
  const std::u16string composed(text);
  if (replacing) return SetEditedText(composed, style, true);
  // A text placed by the editor goes in where it was placed while it keeps its class.
  if (g_ScoreEditor.sheetStoresNew && StorePlacedText(composed, style)) return true;
  return InsertNewTextObject(composed, style, true);
}
