// The queue of documents to open: queueing a request's paths, and opening them (audio handed to
// the ripping queue, then scores, projects and MIDI files one after another in name order, the
// score backup written after each).
#include "shell/open_queue.h"

#include <algorithm>
#include <string>

#include "audio/rip_queueing.h"
#include "platform/files/files.h"
#include "platform/files/openable_files.h"
#include "platform/input/keys.h"
#include "platform/messages/messages.h"
#include "platform/text/text.h"
#include "platform/text/wide_format.h"
#include "score/files/score_backup.h"
#include "shell/input_modes.h"
#include "shell/shell_globals.h"
#include "song/song_globals.h"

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
  const int at = OpenQueue.count++;
  Str_CopyPadded(OpenQueue.paths[at], path, kOpenQueuePathUnits);
  const std::u16string extension = text.substr(text.find_last_of(u'.'));
  Str_CopyPadded(OpenQueue.types[at], extension.c_str(), kOpenQueuePathUnits);
  if (queued != nullptr) *queued = true;
  if (full != nullptr && OpenQueue.count >= kOpenQueueCapacity) *full = true;
}

namespace {

void SwapEntries(int a, int b) {
  std::swap(OpenQueue.paths[a], OpenQueue.paths[b]);
  std::swap(OpenQueue.types[a], OpenQueue.types[b]);
}

// Ascending `Str_ICompare` order by repeated passes of neighbour swaps: equal names keep the
// order they were queued in.
void SortQueue() {
  bool swapped = true;
  while (swapped) {
    swapped = false;
    for (int i = 0; i + 1 < OpenQueue.count; ++i) {
      if (Str_ICompare(OpenQueue.paths[i], OpenQueue.paths[i + 1]) > 0) {
        SwapEntries(i, i + 1);
        swapped = true;
      }
    }
  }
}

void RemoveFirstEntry() {
  for (int i = 1; i < OpenQueue.count; ++i) {
    std::copy(std::begin(OpenQueue.paths[i]), std::end(OpenQueue.paths[i]), OpenQueue.paths[i - 1]);
    std::copy(std::begin(OpenQueue.types[i]), std::end(OpenQueue.types[i]), OpenQueue.types[i - 1]);
  }
  --OpenQueue.count;
}

}  // namespace

void OpenFileQueue() {
  if (OpenQueue.count <= 0) return;
  if (ApplicationModeFlag == 0) ToggleApplicationMode();
  OpenQueueBusyFlag = 1;
  SortQueue();
  // The audio files leave the queue as ripping jobs: a worker analyses each one and the rip poll
  // opens the finished project. What is left (projects, scores, MIDI files) opens here.
  TLQueueFilesForRipping();
  while (OpenQueue.count > 0) {
    // The loaders say themselves what went wrong; the queue goes on with the next file.
    if (g_opener != nullptr) g_opener(File_SystemName(OpenQueue.paths[0]));
    // The score's backup at once, without writing the page's data first.
    AutoSaveScore(true, true);
    RemoveFirstEntry();
    if (Key_AbortRequested()) break;
  }
  OpenQueue.count = 0;
  OpenQueueBusyFlag = 0;
}

void ResetOpenQueueForTests() { OpenQueueBusyFlag = 0; }

void NoteMultipleFilesQueued(bool several) { MultipleFilesQueuedFlag = several ? 1 : 0; }
