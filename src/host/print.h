// Printing, as the engine asks for it: the print panel (the pages to print) and one drawing
// context per page. Two roads: the windowed backend's print dialog (GtkPrintOperation, whose
// "Print to File" writes PDF), and the scripted user's answer, which writes a PDF file of the
// chosen pages without a dialog (the headless backend always takes this road; with no answer
// queued its panel counts as cancelled).
//
// Global record (print_headless.cpp): the queue of scripted print answers, guarded; any thread
// may fill it. The runs themselves are main task only.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace host::draw {
class Context;
}

namespace host::print {

// The paper of a page, in points (1/72 inch), y downwards from its top left corner: its size and
// the printable area inside it.
struct Paper {
  double width = 0;
  double height = 0;
  double printableX = 0;
  double printableY = 0;
  double printableWidth = 0;
  double printableHeight = 0;
};

// What the engine hands over: the page count, the paper of a PDF written without a dialog (the
// score page's own size, all of it printable), and the three steps of the page loop.
struct Request {
  int pageCount = 0;
  double pageWidthPt = 595;
  double pageHeightPt = 842;
  // Before the first page: the range the user chose (1-based, may lie outside the page count);
  // the engine clamps it in place.
  std::function<void(int* first, int* last)> begin;
  // Draws page `page` into `context`, whose units are points with y downwards from the paper's
  // top left corner. False: the user asked to stop; no later page is drawn.
  std::function<bool(int page, draw::Context& context, const Paper& paper)> drawPage;
  // After the last page (also when printing stopped).
  std::function<void()> end;
};

enum class Outcome {
  Printed,    // the pages were handed to the printer (or written to the PDF file)
  Cancelled,  // the panel was cancelled: nothing printed
  NoPrinter,  // no print session could be made (the PDF file could not be made): nothing printed
};

// Queues the scripted user's answer to the next print panel: write pages `first`..`last` (0, 0:
// every page) into the PDF file `path`.
void Headless_QueuePrintAnswer(const std::string& path, int first, int last);
// Number of print answers still queued.
std::size_t Headless_QueuedPrintAnswers();
// Runs a print with the next queued answer: begin, every page of the clamped range into a PDF
// file of the request's page size, end. Cancelled when no answer is queued.
Outcome Headless_RunPrint(const Request& request);
// Empties the queue.
void Headless_ResetPrintForTests();

}  // namespace host::print
