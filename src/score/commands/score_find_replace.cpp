// Find and replace in the texts of the score: the walk over the text items of each page, the
// splice of a replacement into the found text, and the three commands of the dialog.
#include "score/commands/score_find_replace.h"

#include <algorithm>

#include "platform/input/keys.h"
#include "platform/messages/message_box.h"
#include "platform/messages/message_tables.h"
#include "platform/messages/messages.h"
#include "platform/platform_globals.h"
#include "platform/tasks/tasks.h"
#include "platform/text/wide_format.h"
#include "platform/windows/windows.h"
#include "score/files/score_undo.h"
#include "score/objects/text_objects.h"
#include "score/pages/page_item_object.h"
#include "score/pages/score_page_switch.h"
#include "score/pointer/placement_mode.h"
#include "score/pointer/score_hover.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/staff/score_edit_state.h"
#include "score/staff/staff_stream_editor.h"
#include "score/view/score_view.h"

// Walks the text items page by page to find a match, and splices replacements into it. The four
// variables below carry the search position between calls: `FindNextText` leaves the match in
// them, `ReplaceFoundText` edits that item and moves the end past the new text, and the next
// search resumes at that end. Item numbers count within the current page, so the walk returns the
// position to 0 when it enters another page. `FindReplaceCommand` takes the undo snapshot before
// it lets a replacement run.
int32_t g_FindItem = -1;
int32_t g_FindStart = -1;
int32_t g_FindEnd = -1;
bool g_FindFromStart = false;

namespace {

constexpr int kStyleSubKinds[16] = {21, 22, 23, 1, 4, 0, 9, 10, 12, 0, 5, 25, 6, 7, 8, 17};

// The low three bits of byte 0 are the kind (7 for a text), the upper five the sub-kind. With
// `findStyle` 4 the table gives sub-kind 23, so only a first byte of 0xBF (23 * 8 + 7) passes.
bool IsCandidate(int item, int findStyle) {
  const uint8_t* object = PageItemObject(item);
  if (object == nullptr || (object[0] & 7) != 7) return false;
  const int subKind = object[0] >> 3;
  if (findStyle < 2) return IsStaffTextKind(subKind) || IsPageTextKind(subKind);
  return subKind == TextStyleSubKind(findStyle - 2);
}

// Counts 16-bit units, the measure of the match positions, so a surrogate pair counts as two.
int TextUnits(const TCHAR* text) {
  int n = 0;
  while (text[n] != 0) ++n;
  return n;
}

// The first selected item (the caret without a selection), at least 0.
int SearchStartItem() { return std::max(SelectionFirstItem(), 0); }

// Yes to the question whether to search again from the first page.
bool AskStartAgain() {
  if (!Task_IsMainTask()) return false;
  TCHAR text[512], title[128];
  Msg_LookupKey("MGS_FRnofoundstartagain", text, 512);
  Msg_LookupKey("MGS_error", title, 128);
  return ShowMessageBox(text, title, kMBYesNo) == 6;
}

}  // namespace

int TextStyleSubKind(int style) { return style >= 0 && style < 16 ? kStyleSubKinds[style] : 0; }

void ResetFindPosition() {
  g_FindItem = -1;
  g_FindStart = -1;
  g_FindEnd = -1;
}

bool FindNextText(HWND window, int findStyle, const std::u16string& findText, bool matchCase,
                  bool wholeWords) {
  // A new search starts at the selection. Only a start at item 0 of page 1 covers the whole score,
  // so only then is the question about starting again left out from the outset.
  if (g_FindItem < 0) {
    const int start = SearchStartItem();
    g_FindFromStart = g_ScoreCurrentPage == 1 && start == 0;
    g_FindItem = start;
    g_FindEnd = 0;
  }
  g_FindStart = g_FindEnd;
  const int startPage = g_ScoreCurrentPage;
  bool answeredNo = false;
  const std::u16string& pattern = findText;
  while (g_ScoreCurrentPage <= g_ScorePageCount) {
    for (int item = g_FindItem; item < g_ScorePageBoxes.count; ++item) {
      if (!IsCandidate(item, findStyle)) continue;
      const std::unique_ptr<TCHAR[]> text = GetTextObjectString(PageItemObject(item));
      if (!text) return false;
      const int length = TextUnits(text.get());
      // The saved start belongs to the saved item alone. If that item is no longer a candidate,
      // the loop skips it without clearing the start, and a later text would be searched from the
      // middle.
      if (item != g_FindItem) g_FindStart = 0;
      if (g_FindStart < length) {
        unsigned position = static_cast<unsigned>(g_FindStart);
        const bool hit =
            pattern.empty() || Str_Find(text.get(), pattern.c_str(), matchCase, wholeWords, &position);
        if (hit) {
          g_FindItem = item;
          // An empty pattern matches the whole text. Its end equals the length, so the next call
          // finds no room left in this item and goes on to the next one.
          if (pattern.empty()) {
            g_FindStart = 0;
            g_FindEnd = length;
          } else {
            g_FindStart = static_cast<int32_t>(position);
            g_FindEnd = g_FindStart + static_cast<int32_t>(pattern.size());
          }
          if (window != 0) {
            ScrollItemIntoView(item, false, nullptr);
            Window_Invalidate(g_OutputWindow);
          }
          return true;
        }
      }
      g_FindStart = 0;
      g_FindEnd = 0;
    }
    // The flag is set before the second pass, so the question comes at most once and the loop ends
    // at the last page. The second pass runs over all pages, those already searched included.
    if (window != 0 && g_ScoreCurrentPage == g_ScorePageCount && !g_FindFromStart) {
      if (!AskStartAgain()) {
        answeredNo = true;
        break;
      }
      g_FindFromStart = true;
      GoToScorePage(1, false, true, false);
      g_FindItem = g_FindStart = g_FindEnd = 0;
      continue;
    }
    if (g_ScoreCurrentPage >= g_ScorePageCount) break;
    GoToScorePage(g_ScoreCurrentPage + 1, false, true, false);
    g_FindItem = g_FindStart = g_FindEnd = 0;
  }
  if (window != 0) {
    if (g_ScoreCurrentPage != startPage) GoToScorePage(startPage, false, true, false);
    if (!answeredNo) Msg_Report(0, "MGS_FRnomorefound");
  }
  g_FindItem = -1;
  g_FindStart = g_FindEnd = 0;
  return false;
}

bool ReplaceFoundText(int replaceStyle, const std::u16string& replacement, bool takeSnapshot) {
  const int n = static_cast<int>(replacement.size());
  // An end of 0 means that there is no current match, so a position that was just reset cannot be
  // replaced.
  if (n > kMaxReplacementUnits || g_FindItem < 0 || g_FindEnd <= 0) return false;
  if (g_FindItem >= g_ScorePageBoxes.count) return false;
  const uint8_t* object = PageItemObject(g_FindItem);
  if (object == nullptr) return false;
  const std::unique_ptr<TCHAR[]> found = GetTextObjectString(object);
  if (!found) return false;
  const int oldSubKind = object[0] >> 3;
  std::u16string text(found.get());
  // A chosen style with an empty replacement changes the style only and keeps the text. With the
  // style kept, an empty replacement removes the match.
  if (!(replaceStyle >= 2 && replacement.empty())) {
    const int from = std::min<int>(g_FindStart, static_cast<int>(text.size()));
    const int to = std::min<int>(g_FindEnd, static_cast<int>(text.size()));
    text.replace(static_cast<size_t>(from), static_cast<size_t>(to - from), replacement);
    // The search resumes behind the inserted text, so a replacement that contains the pattern is
    // not found again: "a" at 1-2 of "banana" replaced by "aa" gives "baanana" and an end of 3.
    g_FindEnd = from + n;
  }
  // `LoadCaretObject` takes the item under the pointer, so the found item stands in for it during
  // the call.
  const int32_t hovered = g_ScoreHover.item;
  g_ScoreHover.item = g_FindItem;
  const bool loaded = LoadCaretObject(true);
  g_ScoreHover.item = hovered;
  if (!loaded) return false;
  if (!text.empty()) {
    const int subKind = replaceStyle >= 2 ? TextStyleSubKind(replaceStyle - 2) : oldSubKind;
    if (!SetEditedText(text, subKind, takeSnapshot)) return false;
    if (IsPageTextKind(subKind) && IsStaffTextKind(oldSubKind)) g_FindStart = g_FindEnd = 0;
  } else {
    DeleteCaretObject(takeSnapshot, true);
    g_ScoreEditor.editLength = 0;
    // Whatever item has this index after the deletion is searched from its first unit.
    g_FindStart = g_FindEnd = 0;
  }
  Window_Invalidate(g_OutputWindow);
  return true;
}

bool FindReplaceCommand(HWND window, int command, int findStyle, const std::u16string& findText,
                        int replaceStyle, const std::u16string& replacement, bool matchCase,
                        bool wholeWords) {
  if (command == kFindNext) return FindNextText(window, findStyle, findText, matchCase, wholeWords);
  if (command == kFindReplace) {
    // The snapshot is taken here and the replacement told to take none. If nothing was replaced,
    // the undo state is marked up to date again.
    SaveScoreUndoState();
    if (!ReplaceFoundText(replaceStyle, replacement, false)) {
      g_ScoreUndoUpToDate = true;
      return false;
    }
    return FindNextText(window, findStyle, findText, matchCase, wholeWords);
  }
  if (command != kFindReplaceAll) return true;
  SaveScoreUndoState();
  const int startPage = g_ScoreCurrentPage;
  if (g_ScoreCurrentPage != 1) GoToScorePage(1, false, true, false);
  g_FindItem = g_FindStart = g_FindEnd = 0;
  g_FindFromStart = true;
  int count = 0;
  // Window 0 keeps the walk free of questions and messages. The one snapshot above covers all the
  // replacements, so they are undone together.
  while (!Key_AbortRequested() && FindNextText(0, findStyle, findText, matchCase, wholeWords)) {
    if (Key_AbortRequested() || g_FindItem < 0) break;
    count += ReplaceFoundText(replaceStyle, replacement, false) ? 1 : 0;
  }
  if (count == 0) g_ScoreUndoUpToDate = true;
  if (g_ScoreCurrentPage != startPage) GoToScorePage(startPage, false, true, false);
  TCHAR format[512], text[600];
  Msg_LookupKey(count == 1 ? "MGS_FRreplaceallcomplete1" : "MGS_FRreplaceallcomplete", format, 512);
  Str_Printf(text, 600, format, count);
  Msg_ReportText(0, text);
  return true;
}
