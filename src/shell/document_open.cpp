// One document opened: the summary line and the main window's view of it.
#include "shell/document_open.h"

#include "shell/headless_open.h"
#include "shell/main_window.h"
#include "shell/open_queue.h"

namespace {
std::FILE* g_out = stdout;
std::FILE* g_err = stderr;
// The queue of documents to open opens each of them here.
[[maybe_unused]] const bool kOpenerRegistered = (SetQueuedDocumentOpener(Shell_OpenDocument), true);

}  // namespace

std::FILE* Shell_OutputStream() { return g_out; }

void Shell_SetOutput(std::FILE* out, std::FILE* err) {
  g_out = out;
  g_err = err;
}

bool Shell_OpenDocument(const std::string& path) {
  const HeadlessOpenResult result = Shell_OpenFileHeadless(path);
  if (!result.opened) {
    // The message boxes said why; this line says which file they were about.
    const std::string why = result.failure.empty() ? "not opened" : result.failure;
    std::fprintf(g_err, "melograver: %s: %s\n", path.c_str(), why.c_str());
    std::fflush(g_err);
    return false;
  }
  const std::string line = Shell_OpenedLine(path, result);
  std::fprintf(g_out, "%s\n", line.c_str());
  std::fflush(g_out);
  // The window names the file by its own name; the output by the path as given.
  const std::string name = path.substr(path.find_last_of('/') + 1);
  Shell_MainWindowShowDocumentIn(path, Shell_OpenedLine(name, result),
                                 result.score ? MainChildWindow::Score : MainChildWindow::Waveview);
  return true;
}
