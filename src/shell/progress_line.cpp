// The terminal's progress line (progress_line.h).
#include "shell/progress_line.h"

#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <string>

#include "host/ui.h"

namespace {

// Apart from the lock itself, the fields are read and written only while `lock` is held; the
// helpers below expect their caller to have taken it.
struct ProgressLine {
  std::mutex lock;
  std::FILE* stream = nullptr;  // null: standard error
  bool open = false;
  std::string title;
  int percent = -1;         // the percentage shown; -1 none yet
  std::size_t written = 0;  // length of the text on the line, to blank what a shorter one leaves
};

// A local static is built on first use, and the language makes that safe when several threads
// arrive at once.
ProgressLine& Line() {
  static ProgressLine line;
  return line;
}

std::FILE* StreamOf(const ProgressLine& line) { return line.stream != nullptr ? line.stream : stderr; }

// Rewrites the line from its start with `text`, blanking what a longer earlier text left.
void WriteLine(ProgressLine& line, const std::string& text) {
  std::FILE* stream = StreamOf(line);
  std::string shown = "\r" + text;
  // Going from 12 characters to 7 adds 5 spaces.
  if (text.size() < line.written) shown.append(line.written - text.size(), ' ');
  std::fputs(shown.c_str(), stream);
  // Without a line end a buffered stream could hold the text back, so it is flushed.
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
  // The next line starts on an empty row, so its first text needs no blanking.
  line.written = 0;
}

}  // namespace

void ProgressLine_Begin(const std::string& title) {
  if (!host::ui::IsHeadless()) return;
  ProgressLine& line = Line();
  std::lock_guard<std::mutex> guard(line.lock);
  // An open line is ended before the terminal test, so it is closed even if no new one starts.
  if (line.open) EndLine(line);
  if (isatty(fileno(StreamOf(line))) == 0) return;
  line.open = true;
  line.title = title;
  line.percent = -1;
  WriteLine(line, LineText(line));
}

void ProgressLine_Set(int percent) {
  ProgressLine& line = Line();
  std::lock_guard<std::mutex> guard(line.lock);
  // Limiting comes before the comparison, so 120 after 100 counts as already shown.
  const int shown = std::clamp(percent, 0, 100);
  if (!line.open || shown == line.percent) return;
  line.percent = shown;
  WriteLine(line, LineText(line));
}

void ProgressLine_End() {
  ProgressLine& line = Line();
  std::lock_guard<std::mutex> guard(line.lock);
  // `open` is set only by `ProgressLine_Begin`, after its tests, so they need no repeating here.
  if (line.open) EndLine(line);
}

void ProgressLine_SetStreamForTests(std::FILE* stream) {
  ProgressLine& line = Line();
  std::lock_guard<std::mutex> guard(line.lock);
  line.stream = stream;
}

void ProgressLine_ResetForTests() {
  ProgressLine& line = Line();
  std::lock_guard<std::mutex> guard(line.lock);
  line.stream = nullptr;
  // Unlike `EndLine`, this drops an open line without writing a line end.
  line.open = false;
  line.title.clear();
  line.percent = -1;
  line.written = 0;
}
