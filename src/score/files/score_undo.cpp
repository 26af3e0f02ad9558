// The score undo ring: saving a snapshot to an undo file with its view state, restoring on
// undo and redo, and resetting the ring.
#include "score/files/score_undo.h"

#include <algorithm>
#include <cstring>

#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "platform/system/system_services.h"
#include "platform/text/text.h"
#include "score/files/score_file.h"
#include "score/pages/score_page_switch.h"
#include "score/pages/score_pages.h"
#include "score/score_document.h"
#include "score/score_globals.h"

// Keeps undo states as numbered files on disk, each paired with an in-memory slot for the view
// state. g_ScoreUndoPos is where the next state goes, g_ScoreUndoStart is the oldest one kept, and
// g_ScoreUndoCount is the number kept, redo states included until the next save. Saving writes at
// the position and then steps forward. Undo and redo move the position first, restore from it, and
// move it back if the read fails. Undo first saves the present score when g_ScoreUndoUpToDate is
// false, so that redo can return to it.
ScoreCaretState g_ScoreCaretState;
uint8_t g_HeadFlags[kHeadFlagCount] = {};
ScoreUndoSlot g_ScoreUndoSlots[kScoreUndoSlots];
int32_t g_ScoreUndoPos = 0;
int32_t g_ScoreUndoStart = 0;
int32_t g_ScoreUndoCount = 0;
bool g_ScoreUndoUpToDate = true;

namespace {

// The added slot count brings negative positions back into range, since % keeps the sign of its
// left operand: Wrap(-1) is (-1 + 102) % 102 = 101.
int Wrap(int position) { return ((position % kScoreUndoSlots) + kScoreUndoSlots) % kScoreUndoSlots; }

void UndoFolderPath(TCHAR* out) { File_SharedPath(out, u"Undo"); }

}  // namespace

void ScoreUndoFilePath(TCHAR* out, int position) {
  UndoFolderPath(out);
  size_t n = Str_Length(out);
  static constexpr TCHAR kUndo[] = u"/Undo";
  // Five units leave out the terminator, so the digits follow directly: position 10 ends in
  // "/Undo000a".
  std::copy(kUndo, kUndo + 5, out + n);
  FormatHex4(out + n + 5, position);
}

void ResetScoreUndo() {
  g_ScoreUndoCount = 0;
  g_ScoreUndoStart = 0;
  g_ScoreUndoPos = 0;
  g_ScoreUndoUpToDate = true;
  TCHAR folder[kFolderPathUnits];
  UndoFolderPath(folder);
  if (File_Exists(folder)) File_EmptyFolder(folder);
}

bool SaveScoreUndoState() {
  if (g_ScorePageCount == 0) {
    ResetScoreUndo();
    return false;
  }
  if (g_ScoreUndoCount == 0) {
    g_ScoreUndoStart = 0;
    g_ScoreUndoPos = 0;
    g_ScoreUndoUpToDate = false;
  }
  ScoreUndoSlot& slot = g_ScoreUndoSlots[g_ScoreUndoPos];
  slot.caret = g_ScoreCaretState.caret;
  slot.selectionCount = std::clamp<int16_t>(g_ScoreCaretState.selectionCount, 0, kScoreSelectionMax);
  std::copy(g_ScoreCaretState.selection, g_ScoreCaretState.selection + slot.selectionCount, slot.selection);
  std::copy(std::begin(g_HeadFlags), std::end(g_HeadFlags), slot.headFlags);
  g_Hooks.getScoreScrollOffsets(&slot.scrollH, &slot.scrollV);
  slot.page = g_ScoreCurrentPage;
  // Low space is only reported; the save is still tried, and the result of the write decides.
  if (File_GetFreeSpace(nullptr) <= kFileLowSpaceBytes) ReportScoreMessage("ER_discspcr");
  TCHAR path[kFolderPathUnits];
  UndoFolderPath(path);
  if (!File_Exists(path)) File_CreateFolder(path);
  ScoreUndoFilePath(path, g_ScoreUndoPos);
  // A snapshot that did not reach the disk is no state to go back to: the ring stays as it was.
  if (!WriteScoreFile(path, true, true, true)) return false;
  g_ScoreUndoPos = Wrap(g_ScoreUndoPos + 1);
  // Position equal to start means an empty ring, so one slot stays free and a full ring drops its
  // oldest state: stepping from 101 to 0 with start 0 moves start to 1, and the count becomes 101.
  if (g_ScoreUndoPos == g_ScoreUndoStart) g_ScoreUndoStart = Wrap(g_ScoreUndoStart + 1);
  // Counting only up to the position forgets the states past it, which is what cuts the redo
  // chain.
  g_ScoreUndoCount = Wrap(g_ScoreUndoPos - g_ScoreUndoStart);
  return true;
}

bool RestoreScoreUndoState(bool redo) {
  TCHAR path[kFolderPathUnits];
  ScoreUndoFilePath(path, g_ScoreUndoPos);
  const int32_t errorsBefore = g_ScoreDiagnostics.reportCount;
  if (!ReadScoreFile(path, true, true)) {
    // The reader reports a bad file; a missing one is reported here.
    if (g_ScoreDiagnostics.reportCount == errorsBefore) ReportScoreMessage("ER_scoreundo");
    return false;
  }
  // Redo loads the later score but takes the view saved just before that edit, so the caret
  // returns to where the edit was made.
  const ScoreUndoSlot& slot = g_ScoreUndoSlots[redo ? Wrap(g_ScoreUndoPos - 1) : g_ScoreUndoPos];
  const int page = std::min(g_ScorePageCount, slot.page);
  if (page != g_ScoreCurrentPage && page >= 1) {
    GoToScorePage(page, false, false, false);
  } else {
    ClearCurrentPageLayout();
    LoadScorePageData(nullptr);
    g_Hooks.relayoutScoreView(0, true);
  }
  // The view state goes back after the page is loaded, so it replaces whatever the page change
  // left there.
  g_Hooks.setScoreScrollOffsets(slot.scrollH, slot.scrollV);
  g_ScoreCaretState.caret = slot.caret;
  g_ScoreCaretState.selectionCount = slot.selectionCount;
  std::copy(slot.selection, slot.selection + slot.selectionCount, g_ScoreCaretState.selection);
  std::copy(std::begin(slot.headFlags), std::end(slot.headFlags), g_HeadFlags);
  return true;
}

bool CanUndoScoreEdit() { return g_ScoreUndoCount != 0 && g_ScoreUndoPos != g_ScoreUndoStart; }

bool CanRedoScoreEdit() {
  // With the position just before start, the distance below would wrap to 0 and wrongly pass as
  // less than the count.
  if (g_ScoreUndoCount == 0 || Wrap(g_ScoreUndoPos + 1) == g_ScoreUndoStart) return false;
  return Wrap(g_ScoreUndoPos + 1 - g_ScoreUndoStart) < g_ScoreUndoCount;
}

bool UndoScoreEdit() {
  if (!CanUndoScoreEdit()) {
    Sys_Beep();
    return false;
  }
  if (!g_ScoreUndoUpToDate) {
    // After three edits from an empty ring the position is 3. This save fills slot 3 and the step
    // back returns to 3, so undo reads file 2 and redo can reach file 3. If the write fails, undo
    // still goes on, but slot 3 is not counted and redo is not offered.
    if (SaveScoreUndoState()) g_ScoreUndoPos = Wrap(g_ScoreUndoPos - 1);
    g_ScoreUndoUpToDate = true;
  }
  const int32_t before = g_ScoreUndoPos;
  g_ScoreUndoPos = Wrap(g_ScoreUndoPos - 1);
  if (!RestoreScoreUndoState(false)) {
    g_ScoreUndoPos = before;
    return false;
  }
  return true;
}

bool RedoScoreEdit() {
  if (!CanRedoScoreEdit()) {
    Sys_Beep();
    return false;
  }
  const int32_t before = g_ScoreUndoPos;
  g_ScoreUndoPos = Wrap(g_ScoreUndoPos + 1);
  if (!RestoreScoreUndoState(true)) {
    g_ScoreUndoPos = before;
    return false;
  }
  return true;
}

// Clears the records in memory only; undo files on disk stay.
void ResetScoreUndoForTests() {
  g_ScoreCaretState = ScoreCaretState();
  std::fill(std::begin(g_HeadFlags), std::end(g_HeadFlags), 0);
  for (ScoreUndoSlot& slot : g_ScoreUndoSlots) slot = ScoreUndoSlot();
  g_ScoreUndoPos = g_ScoreUndoStart = g_ScoreUndoCount = 0;
  g_ScoreUndoUpToDate = true;
}
