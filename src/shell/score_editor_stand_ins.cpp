// TEMPORARY stand-ins for the score editor (score/score_editor.h), which is not built yet: the score
// view hands it keys, pointer movement and clicks, and the score dialogs their creation commands. Each call
// is written to the stand-in log; the editor's real code deletes this file (a name defined both here and
// there is a link error).
#include <initializer_list>
#include <string>

#include "platform/stand_in_log.h"
#include "platform/text.h"
#include "score/score_editor.h"

namespace {

void Log(const std::string& call) { TLStandInLogCall(call.c_str()); }

}  // namespace

bool HandleScoreKey(int code) {
  Log("HandleScoreKey(" + std::to_string(code) + ")");
  return false;
}

bool KeypadHandleKey(int keypadCode) {
  Log("KeypadHandleKey(" + std::to_string(keypadCode) + ")");
  return false;
}

void InvalidateSelectionArea() { Log("InvalidateSelectionArea()"); }
void InvalidateObjectExtent(int32_t item) { Log("InvalidateObjectExtent(" + std::to_string(item) + ")"); }
void LeavePerformanceMode() { Log("LeavePerformanceMode()"); }

// The score dialogs' edits: each notes its call and values.
namespace {
void LogEdit(const char* name, std::initializer_list<int> values) {
  std::string call = name;
  for (int value : values) call += " " + std::to_string(value);
  Log(call);
}
}  // namespace

void CreateTimeSignature(int numerator, int code, int symbol, int invisible) {
  LogEdit("CreateTimeSignature", {numerator, code, symbol, invisible});
}
void CreateKeySignature(int keyIndex) { LogEdit("CreateKeySignature", {keyIndex}); }
void CreateBarRest(int count) { LogEdit("CreateBarRest", {count}); }
void ApplyTupletDialog(int count, int ratio, int bracket) {
  LogEdit("ApplyTupletDialog", {count, ratio, bracket});
}
void SetAllTupletBrackets(int flag) { LogEdit("SetAllTupletBrackets", {flag}); }
void CreateClef(int row) { LogEdit("CreateClef", {row}); }
int GetSelectedClefRow() { return -1; }
void ApplySymbolDialog(int code) { LogEdit("ApplySymbolDialog", {code}); }
const uint8_t* ScoreCaretObject(int*) { return nullptr; }
void FindReplaceCommand(int command, int findStyleIndex, const char16_t* findText, int replaceStyleIndex,
                        const char16_t* replaceText, int matchCase, int wholeWords) {
  Log("FindReplaceCommand " + std::to_string(command) + " " + std::to_string(findStyleIndex) + " \"" +
      Str_Utf16ToUtf8(findText) + "\" " + std::to_string(replaceStyleIndex) + " \"" +
      Str_Utf16ToUtf8(replaceText) + "\" " + std::to_string(matchCase) + " " + std::to_string(wholeWords));
}
void ResetScoreSearchState() { Log("ResetScoreSearchState"); }
uint8_t* ScoreEditedObject() {
  static uint8_t copy[32] = {};
  return copy;
}
bool ScoreNewItemFlag() { return false; }
void CommitEditedObject(bool replacing) { Log("CommitEditedObject " + std::to_string(replacing ? 1 : 0)); }
bool GetTextItemText(std::u16string*) { return false; }
bool StoreTextItem(const char16_t* text, int style, bool replacing) {
  std::string units;
  for (const char16_t* at = text; *at != 0; ++at)
    units +=
        *at < 32 || *at == 126 ? "<" + std::to_string(*at) + ">" : Str_Utf16ToUtf8(std::u16string(1, *at));
  Log("StoreTextItem \"" + units + "\" " + std::to_string(style) + " " + std::to_string(replacing ? 1 : 0));
  return true;
}
