// The queue of documents to open: queueing a request's paths, and opening them (audio handed to
// the ripping queue, then scores, projects and MIDI files one after another in name order, the
// score backup written after each).
#include "shell/open_queue.h"

#include <string>

#include "audio/rip_queueing.h"
#include "platform/files/files.h"
#include "platform/files/openable_files.h"
#include "platform/input/keys.h"
#include "platform/messages/messages.h"
#include "platform/text/text.h"
#include "score/files/score_backup.h"
#include "shell/input_modes.h"
#include "shell/shell_globals.h"
#include "song/song_globals.h"
#include "song/song_state.h"

uint8_t OpenQueueBusyFlag = 0;

namespace {
QueuedDocumentOpener g_opener = nullptr;
}  // namespace

void SetQueuedDocumentOpener(QueuedDocumentOpener opener) { g_opener = opener; }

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
    if (full != nullptr) *full = true;
    return;
  }
  const std::u16string extension = text.substr(text.find_last_of(u'.'));
  AppendToOpenQueue(path, extension.c_str());
  if (queued != nullptr) *queued = true;
  if (full != nullptr && OpenQueue.count >= kOpenQueueCapacity) *full = true;
}

void OpenFileQueue() {
  if (OpenQueue.count <= 0) return;
  if (ApplicationModeFlag == 0) ToggleApplicationMode();
  OpenQueueBusyFlag = 1;
  SortOpenQueueByName();
  // The audio files leave the queue as ripping jobs: a worker analyses each one and the rip poll
  // opens the finished project. What is left (projects, scores, MIDI files) opens here.
  TLQueueFilesForRipping();
  while (OpenQueue.count > 0) {
    // The loaders say themselves what went wrong; the queue goes on with the next file.
    if (g_opener != nullptr) g_opener(File_SystemName(OpenQueue.paths[0]));
    // The score's backup at once, without writing the page's data first.
    AutoSaveScore(true, true);
    RemoveFirstOpenQueueEntry();
    if (Key_AbortRequested()) break;
  }
  ClearOpenQueue();
  OpenQueueBusyFlag = 0;
}

void ResetOpenQueueForTests() { OpenQueueBusyFlag = 0; }

void NoteMultipleFilesQueued(bool several) { SetMultipleFilesQueued(several); }
