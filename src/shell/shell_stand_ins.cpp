// TEMPORARY stand-ins for the application shell, which is not built yet: the queueing and opening
// of documents, the score window (save by document type, the save panel, scroll offsets) and the
// rip options dialog the engine asks for, the main menu's calls to owners not built yet and the
// Window menu's actions, under the names the shell uses, declared in its headers
// (open_queue.h, score_window.h, app_settings.h). The records they fill (the queue of documents to
// open, the settings the engine reads) live in song and are reset here for tests. The shell's real
// code deletes this file; a name defined both here and there is a link error. The worker is built
// with this file too (cmake/engine.cmake) while the code it shares with the application calls these.
//
// Hooks that only redraw do nothing; the state the project file stores and restores is kept so
// that save and open round-trip.
#include "shell/shell_stand_ins.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/build_flavour.h"
#include "platform/engine_hooks.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/openable_files.h"
#include "platform/platform_globals.h"
#include "platform/stand_in_log.h"
#include "shell/app_settings.h"
#include "shell/document.h"
#include "shell/main_menu.h"
#include "shell/open_queue.h"
#include "shell/shell_globals.h"
#if !MELO_WORKER_BUILD
#include "audio/rip_queueing.h"
#include "platform/text.h"
#include "platform/wide_format.h"
#include "shell/document_open.h"
#endif
#include "shell/score_window.h"
#include "song/app_settings.h"
#include "song/song_globals.h"

namespace {
bool g_ripOptionsAccepted = true;
int32_t g_scoreScrollH = 0;
int32_t g_scoreScrollV = 0;
}  // namespace

// ---- Score window -------------------------------------------------------------------------------
// No window yet: nothing is saved through a panel and the scroll offsets are those last set.

bool SaveByDocumentType(int) { return false; }

bool RunScoreSavePanel(int) { return false; }

void GetScoreScrollOffsets(int32_t* horizontal, int32_t* vertical) {
  *horizontal = g_scoreScrollH;
  *vertical = g_scoreScrollV;
}

void SetScoreScrollOffsets(int32_t horizontal, int32_t vertical) {
  g_scoreScrollH = horizontal;
  g_scoreScrollV = vertical;
}

// ---- Queue of files to open --------------------------------------------------------------------
// Queued as the shell will queue them; audio handed to the ripping queue, the rest opened as the
// command line opens files. The worker has no documents to open.

#if !MELO_WORKER_BUILD
void QueueFileToOpen(const TCHAR* path, bool* queued, bool* full) {
  if (path == nullptr) return;
  const std::u16string text(path);
  if (text.empty()) return;
  if (File_OpenableKind(text) == OpenableKind::kUnknown) {
    // Said, not passed over: a drop of several files may hold one that is not opened.
    Msg_Report(0, "ER_TLnotopenable", Str_LeafName(path));
    return;
  }
  if (File_ReportIfPathTooLong(text)) return;
  if (OpenQueue.count >= kOpenQueueCapacity) {
    *full = true;
    return;
  }
  const int at = OpenQueue.count++;
  std::copy(text.begin(), text.end(), OpenQueue.paths[at]);
  OpenQueue.paths[at][text.size()] = 0;
  const std::u16string extension = text.substr(text.find_last_of(u'.'));
  std::copy(extension.begin(), extension.end(), OpenQueue.types[at]);
  OpenQueue.types[at][extension.size()] = 0;
  *queued = true;
  if (OpenQueue.count >= kOpenQueueCapacity) *full = true;
}

void OpenFileQueue() {
  if (OpenQueue.count <= 0) return;
  // In name order, letter case ignored; each path keeps its type.
  std::vector<std::pair<std::u16string, std::u16string>> queued;
  for (int i = 0; i < OpenQueue.count; ++i) queued.emplace_back(OpenQueue.paths[i], OpenQueue.types[i]);
  std::stable_sort(queued.begin(), queued.end(), [](const auto& a, const auto& b) {
    return Str_ICompare(a.first.c_str(), b.first.c_str()) < 0;
  });
  for (std::size_t i = 0; i < queued.size(); ++i) {
    Str_CopyPadded(OpenQueue.paths[i], queued[i].first.c_str(), kOpenQueuePathUnits);
    Str_CopyPadded(OpenQueue.types[i], queued[i].second.c_str(), kOpenQueuePathUnits);
  }
  // The audio files leave the queue as ripping jobs: a worker analyses each one and the rip poll
  // opens the finished project. What is left (projects, scores, MIDI files) opens here.
  TLQueueFilesForRipping();
  std::vector<std::u16string> rest;
  for (int i = 0; i < OpenQueue.count; ++i) rest.emplace_back(OpenQueue.paths[i]);
  OpenQueue.count = 0;
  for (const std::u16string& path : rest) Shell_OpenDocument(File_SystemName(path.c_str()));
}
#endif

// ---- Main menu -----------------------------------------------------------------------------------
// The menu's calls to owners not built yet, and the Window menu's actions, are written to the
// stand-in log.

void Shell_MenuCallNotBuilt(const std::string& call) { TLStandInLogCall(call.c_str()); }

// ---- Settings and dialogs -----------------------------------------------------------------------

int32_t RipOptionsDeclined() { return g_ripOptionsAccepted ? 0 : 1; }

// ---- Tests --------------------------------------------------------------------------------------

void TLSetRipOptionsAnswerForTests(bool accepted) {
  g_ripOptionsAccepted = accepted;
  g_EngineHooks.ripOptionsDeclined = RipOptionsDeclined;
}

namespace {
// The tests' reset of every stand-in (TLResetStandInsForTests) runs this one too.
[[maybe_unused]] const bool kResetRegistered = TLRegisterStandInReset(TLResetShellStandInsForTests);
}  // namespace

void TLResetShellStandInsForTests() {
  TLResetDocumentRecordForTests();
  TLResetAppSettingsForTests();
  g_ripOptionsAccepted = true;
  g_scoreScrollH = 0;
  g_scoreScrollV = 0;
  OpenQueue.count = 0;
  MultipleFilesQueuedFlag = 0;
}
