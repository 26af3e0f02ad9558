// The scripted user's print: the queued answers to the print panel and the PDF file they write.
#include <deque>
#include <mutex>

#include "host/cairo_draw.h"
#include "host/print.h"

namespace host::print {

namespace {

struct Answer {
  std::string path;
  int first = 0;
  int last = 0;
};

struct AnswerQueue {
  std::mutex lock;
  std::deque<Answer> answers;
};

AnswerQueue& Queue() {
  static AnswerQueue queue;
  return queue;
}

}  // namespace

void Headless_QueuePrintAnswer(const std::string& path, int first, int last) {
  AnswerQueue& queue = Queue();
  std::lock_guard<std::mutex> guard(queue.lock);
  queue.answers.push_back({path, first, last});
}

std::size_t Headless_QueuedPrintAnswers() {
  AnswerQueue& queue = Queue();
  std::lock_guard<std::mutex> guard(queue.lock);
  return queue.answers.size();
}

void Headless_ResetPrintForTests() {
  AnswerQueue& queue = Queue();
  std::lock_guard<std::mutex> guard(queue.lock);
  queue.answers.clear();
}

Outcome Headless_RunPrint(const Request& request) {
  Answer answer;
  {
    AnswerQueue& queue = Queue();
    std::lock_guard<std::mutex> guard(queue.lock);
    if (queue.answers.empty()) return Outcome::Cancelled;
    answer = queue.answers.front();
    queue.answers.pop_front();
  }
  int first = answer.first == 0 && answer.last == 0 ? 1 : answer.first;
  int last = answer.first == 0 && answer.last == 0 ? request.pageCount : answer.last;
  // The PDF replaces the file of that name only once complete: a failed print leaves it as it was.
  draw::PdfTarget pdf(answer.path, request.pageWidthPt, request.pageHeightPt);
  if (!pdf.ok()) return Outcome::NoPrinter;
  if (request.begin) request.begin(&first, &last);
  const Paper paper{request.pageWidthPt, request.pageHeightPt, 0, 0,
                    request.pageWidthPt, request.pageHeightPt};
  for (int page = first; page <= last; ++page) {
    const bool goOn = !request.drawPage || request.drawPage(page, pdf.context(), paper);
    pdf.NextPage();
    if (!goOn) break;
  }
  if (request.end) request.end();
  // A file that could not be finished is not a print.
  return pdf.Finish() ? Outcome::Printed : Outcome::NoPrinter;
}

}  // namespace host::print
