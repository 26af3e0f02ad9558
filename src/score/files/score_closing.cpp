// Asking to save, closing and discarding the score, deleting its current page, and the tests'
// reset of the whole document.
#include "score/files/score_closing.h"

#include <algorithm>
#include <cstring>

#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/hooks.h"
#include "platform/messages/message_box.h"
#include "platform/messages/messages.h"
#include "platform/platform_globals.h"
#include "platform/tasks/tasks.h"
#include "platform/text/text.h"
#include "score/commands/score_create_commands.h"
#include "score/files/score_backup.h"
#include "score/files/score_file.h"
#include "score/files/score_undo.h"
#include "score/pages/score_page_switch.h"
#include "score/pages/score_pages.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "song/rip_list.h"

// Guards the score against being lost unsaved and takes it, or one page of it, apart. Discarding
// asks first if the score is unsaved, then empties the document and resets its names, path and
// undo. Deleting a page removes its files, cuts its bytes out of every stream, closes the gap in
// the page tables and then has the page breaks indexed and the view laid out again. When an
// unforced deletion meets the only page, it goes through the discard path instead.
int AskToSaveScore(const char* questionKey) {
  if (!Task_IsMainTask()) return kIDCancel;
  TCHAR question[512];
  TCHAR title[128];
  Msg_LookupKey(questionKey, question, 512);
  Msg_LookupKey("MGS_TLwarning", title, 128);
  const int answer = ShowMessageBox(question, title, kMBYesNoCancel | kMBIconQuestion);
  // The save panel opens only when the direct save reports false. The answer stays Yes even if the
  // panel is cancelled, so callers must look at `g_ScoreSaved` to learn whether the score was
  // saved.
  if (answer == kIDYes && !g_Hooks.saveByDocumentType(kScoreSaveCommand))
    g_Hooks.runScoreSavePanel(kScoreSaveCommand);
  return answer;
}

void CloseScoreDocument() {
  // The document name and save base names are not touched here, unlike in DiscardScore.
  EmptyScoreDocument();
  g_ScoreDocument.path[0] = 0;
  ResetScoreUndo();
}

void ResetScoreDocumentNames() {
  static constexpr TCHAR kDefaultName[] = u"!*Use*Default*!";
  // The range includes the terminator of the literal.
  std::copy(std::begin(kDefaultName), std::end(kDefaultName), g_ScoreDocument.name);
  for (auto& name : g_ScoreSaveBaseNames) name[0] = 0;
}

bool DiscardScore(const char* questionKey, bool resetUndo, bool ask) {
  // An empty score counts as discarded, but nothing is reset then, not even the undo ring when
  // `resetUndo` is set.
  if (g_ScorePageCount == 0) return true;
  if (g_ScoreSaved == 0 && ask) {
    const int answer = AskToSaveScore(questionKey != nullptr ? questionKey : "MGS_TLunsaved");
    // A Yes that leaves the score unsaved means the save failed or was cancelled, so the score is
    // kept. After a No the changes are given up and the score is marked saved.
    if (answer == kIDCancel || (answer == kIDYes && g_ScoreSaved == 0)) return false;
    g_ScoreSaved = 1;
  }
  EmptyScoreDocument();
  ResetScoreDocumentNames();
  g_ScoreDocument.path[0] = 0;
  g_NewObjectReplacing = false;
  g_ScoreRememberedPageHeight = 0;
  DetachCurrentScoreRip();
  if (resetUndo) ResetScoreUndo();
  return true;
}

void DeleteCurrentPage(bool forced) {
  // The current page counts from 1, while the page tables are indexed from 0.
  if (g_ScorePageCount == 0 || g_ScoreCurrentPage < 1) return;
  if (!forced) {
    // Removing the only page loses the whole score, so the question about unsaved changes replaces
    // the one about the page.
    if (g_ScorePageCount == 1) {
      DiscardScore(nullptr, true, true);
      return;
    }
    if (AskQuestionByKey("MGS_delpage") != 1) return;
  }
  StopPlayingScore();
  const int page = g_ScoreCurrentPage - 1;
  const ScorePageImage image = g_ScorePageImages[page];
  if (image.dataFile >= 0) {
    TCHAR path[kFolderPathUnits];
    PageDataFilePath(path, image.dataFile, true, false);
    if (File_Exists(path)) File_Delete(path);
    const size_t n = Str_Length(path);
    // Room for four characters and the terminator. The ending is appended to the full data file
    // path, not put in place of its extension.
    if (n + 5 < kFolderPathUnits) {
      static constexpr TCHAR kTif[] = u".tif";
      std::copy(kTif, kTif + 5, path + n);
      if (File_Exists(path)) File_Delete(path);
    }
  }
  if (g_ScorePageCount == 1) {
    // Forced deletion of the only page: the score is emptied.
    EmptyScoreDocument();
    DetachCurrentScoreRip();
    return;
  }
  const bool last = page == g_ScorePageCount - 1;
  for (int i = 0; i < kScoreStreamCount; ++i) {
    StaffStream& s = g_ScoreDocument.staves[i];
    // Offsets are clamped to the stream length, so an outdated page start cannot make the move
    // below reach past the end. For a page at 40 to 70 in a stream of 100, the last 30 bytes move
    // to 40 and the length becomes 70.
    const int32_t start = std::min(g_ScorePageStarts[page].offsets[i], s.length);
    int32_t end = last ? s.length : std::min(g_ScorePageStarts[page + 1].offsets[i], s.length);
    if (end < start) end = start;
    std::memmove(s.bytes + start, s.bytes + end, static_cast<size_t>(s.length - end));
    int32_t removed = end - start;
    s.length -= removed;
    if (last) {
      // The stream ends directly after the page mark that closed the page before.
      s.bytes[s.length] = LayoutMarkStaffEnd;
      ++s.length;
      --removed;
    }
    if (removed > 0) GrowStaffStream(i, -removed);
  }
  // The three tables run in parallel and must shift together, or a page would get another page's
  // identifiers or image.
  for (int p = page; p + 1 < g_ScorePageCount; ++p) {
    g_ScorePageIds[p] = g_ScorePageIds[p + 1];
    g_ScorePageSourceIds[p] = g_ScorePageSourceIds[p + 1];
    g_ScorePageImages[p] = g_ScorePageImages[p + 1];
  }
  g_ScorePageIds[g_ScorePageCount - 1] = -1;
  g_ScorePageSourceIds[g_ScorePageCount - 1] = -1;
  g_ScorePageImages[g_ScorePageCount - 1] = ScorePageImage();
  // Must follow the stream cuts, as the page starts used above no longer fit. The tables are
  // cleared before it with the old page count, and the current page is checked against the count
  // after it.
  IndexPageBreaks();
  // Deleting page 3 of 3 leaves page 2 current; deleting page 2 of 3 keeps the number 2, now the
  // former page 3.
  if (g_ScoreCurrentPage > g_ScorePageCount) g_ScoreCurrentPage = g_ScorePageCount;
  ClearCurrentPageLayout();
  LoadScorePageData(nullptr);
  g_Hooks.requestScoreRelayout();
  g_Hooks.relayoutScoreView(0, true);
  SetScoreSavedState(0);
  FindPageStartTimeSignature();
}

void ResetScoreDocumentForTests() {
  // Freed before the record is overwritten, since the assignment would lose the stream pointers.
  FreeDocumentStreams(g_ScoreDocument);
  g_ScoreDocument = ScoreDocument();
  g_ScoreCurrentVersion = 5;
  g_TabRhythmHidden = 0;
  g_ScoreEditLocked = false;
  g_ScoreDiagnostics = ScoreDiagnostics();
  std::memset(g_ScoreSaveBaseNames, 0, sizeof g_ScoreSaveBaseNames);
  ResetScorePagesForTests();
}
