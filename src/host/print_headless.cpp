// The scripted user's print: the queued answers to the print panel and the PDF file they write.
#include <cstdio>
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
  // Written beside the target and renamed over it once complete: a failed print leaves an older
  // file of that name as it was.
  const std::string temporary = answer.path + ".tmp";
  draw::PdfTarget pdf(temporary, request.pageWidthPt, request.pageHeightPt);
  if (!pdf.ok()) {
    std::remove(temporary.c_str());
    return Outcome::NoPrinter;
  }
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
  if (!pdf.Finish() || std::rename(temporary.c_str(), answer.path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return Outcome::NoPrinter;
  }
  return Outcome::Printed;
}

}  // namespace host::print
