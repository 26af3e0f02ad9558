// The desktop's requests to open documents, into the queue of documents to open.
#include "shell/open_requests.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/text/text.h"
#include "shell/app_delegate.h"
#include "shell/open_queue.h"
#include "song/song_globals.h"
#include "song/song_state.h"

namespace {

// Whether a request is opening the queue now, and the requests that came meanwhile (in order).
bool g_opening = false;
std::vector<std::vector<std::u16string>> g_keptAside;

// A path as the queue takes it: one that does not begin with '/' (a relative path typed on the
// command line) is taken from the current folder, as the shell that started the program means it.
std::u16string FromCurrentFolder(const std::u16string& path) {
  if (path.empty() || path[0] == u'/') return path;
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  if (error) return path;
  return Str_Utf8ToUtf16((folder / Str_Utf16ToUtf8(path)).lexically_normal().string());
}

// Queues the paths until the queue is full; true when the queue holds a file afterwards.
bool QueuePaths(const std::vector<std::u16string>& paths) {
  for (const std::u16string& given : paths) {
    const std::u16string path = FromCurrentFolder(given);
    bool queued = false;
    bool full = false;
    QueueFileToOpen(path.c_str(), &queued, &full);
    if (full) break;
  }
  return OpenQueue.count > 0;
}

// Opens the queue, then every request kept aside while it opened, each as a request of its own.
void OpenQueueAndKeptAside() {
  g_opening = true;
  OpenFileQueue();
  while (!g_keptAside.empty()) {
    const std::vector<std::u16string> paths = std::move(g_keptAside.front());
    g_keptAside.erase(g_keptAside.begin());
    if (QueuePaths(paths)) {
      SetMultipleFilesQueued(OpenQueue.count > 1);
      OpenFileQueue();
    }
  }
  g_opening = false;
}

void Request(const std::vector<std::u16string>& paths, bool setMultipleFlag) {
  if (g_opening) {
    g_keptAside.push_back(paths);
    return;
  }
  QueuePaths(paths);
  if (setMultipleFlag) SetMultipleFilesQueued(OpenQueue.count > 1);
  if (g_AppDelegate.isRunning && OpenQueue.count > 0) OpenQueueAndKeptAside();
}

}  // namespace

bool applicationOpenFile(const std::u16string& path) {
  Request({path}, false);
  return true;
}

void applicationOpenFiles(const std::vector<std::u16string>& paths) { Request(paths, true); }

void Shell_NoteStartUpFinished() { g_AppDelegate.isRunning = true; }

void ResetOpenRequestsForTests() {
  g_AppDelegate.isRunning = false;
  g_opening = false;
  g_keptAside.clear();
}
