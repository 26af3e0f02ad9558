// The busy pointer and the progress line (busy_progress.h).
#include "shell/busy_progress.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>

#include "host/ui.h"
#include "platform/main_queue.h"
#include "platform/tasks.h"
#include "platform/text.h"

namespace {

std::atomic<int> g_busyDepth{0};

struct ProgressLine {
  std::mutex lock;
  std::FILE* stream = nullptr;  // null: standard error
  bool open = false;
  std::string title;
  int percent = -1;         // the percentage shown; -1 none yet
  std::size_t written = 0;  // length of the text on the line, to blank what a shorter one leaves
};

ProgressLine& Line() {
  static ProgressLine line;
  return line;
}

// The pointer follows the count as it is when this runs, so posted updates that overtake each
// other still leave the right shape.
void ShowBusyPointer() {
  host::ui::CurrentBackend().SetPointerShape(g_busyDepth.load() > 0 ? host::ui::kPointerBusy
                                                                    : host::ui::kPointerArrow);
}

void BusyChanged() {
  if (Task_IsMainTask()) {
    ShowBusyPointer();
  } else {
    MainQueue_Post(ShowBusyPointer);
  }
}

std::FILE* StreamOf(const ProgressLine& line) { return line.stream != nullptr ? line.stream : stderr; }

// Rewrites the line from its start with `text`, blanking what a longer earlier text left.
void WriteLine(ProgressLine& line, const std::string& text) {
  std::FILE* stream = StreamOf(line);
  std::string shown = "\r" + text;
  if (text.size() < line.written) shown.append(line.written - text.size(), ' ');
  std::fputs(shown.c_str(), stream);
  std::fflush(stream);
  line.written = text.size();
}

std::string LineText(const ProgressLine& line) {
  if (line.percent < 0) return line.title;
  const std::string figure = std::to_string(line.percent) + "%";
  return line.title.empty() ? figure : line.title + " " + figure;
}

void EndLine(ProgressLine& line) {
  std::FILE* stream = StreamOf(line);
  std::fputc('\n', stream);
  std::fflush(stream);
  line.open = false;
  line.written = 0;
}

}  // namespace

void Busy_Begin() {
  if (g_busyDepth.fetch_add(1) == 0) BusyChanged();
}

void Busy_End() {
  int depth = g_busyDepth.load();
  while (depth > 0 && !g_busyDepth.compare_exchange_weak(depth, depth - 1)) {
  }
  if (depth == 1) BusyChanged();
}

int Busy_Depth() { return g_busyDepth.load(); }

int32_t Progress_Begin(const TCHAR* title) {
  if (!host::ui::IsHeadless()) return 0;
  ProgressLine& line = Line();
  std::lock_guard<std::mutex> guard(line.lock);
  if (line.open) EndLine(line);
  if (isatty(fileno(StreamOf(line))) == 0) return 0;
  line.open = true;
  line.title = title != nullptr ? Str_Utf16ToUtf8(title) : std::string();
  line.percent = -1;
  WriteLine(line, LineText(line));
  return 0;
}

void Progress_Set(int32_t percent) {
  ProgressLine& line = Line();
  std::lock_guard<std::mutex> guard(line.lock);
  const int shown = std::clamp<int32_t>(percent, 0, 100);
  if (!line.open || shown == line.percent) return;
  line.percent = shown;
  WriteLine(line, LineText(line));
}

void Progress_End() {
  ProgressLine& line = Line();
  std::lock_guard<std::mutex> guard(line.lock);
  if (line.open) EndLine(line);
}

void Progress_SetStreamForTests(std::FILE* stream) {
  ProgressLine& line = Line();
  std::lock_guard<std::mutex> guard(line.lock);
  line.stream = stream;
}

void Busy_ResetForTests() {
  g_busyDepth = 0;
  ProgressLine& line = Line();
  std::lock_guard<std::mutex> guard(line.lock);
  line.stream = nullptr;
  line.open = false;
  line.title.clear();
  line.percent = -1;
  line.written = 0;
}
