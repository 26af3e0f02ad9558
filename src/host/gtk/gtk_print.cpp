// The GTK print dialog and its pages.
#include "host/gtk/gtk_print.h"

#include <gtk/gtk.h>

#include "host/cairo_draw.h"

namespace host::ui {

namespace {

// Runs one print through GTK's dialog and has the request's callbacks draw the pages. Gtk_RunPrint
// hands a PrintRun on its stack to the three signal handlers, which use it to reach the request
// and to remember how far the job got. GTK emits begin-print, then draw-page for each page it
// wants, then end-print. Queued scripted answers bypass all of this.
struct PrintRun {
  const print::Request* request = nullptr;
  bool stopped = false;
  bool ended = false;
};

void OnBeginPrint(GtkPrintOperation*, GtkPrintContext*, gpointer data) {
  auto* run = static_cast<PrintRun*>(data);
  // GTK draws only the pages of the range chosen in its dialog; the engine learns the whole span.
  int first = 1, last = run->request->pageCount;
  if (run->request->begin) run->request->begin(&first, &last);
}

// The paper of the context's page set-up, in points, y downwards.
print::Paper PaperOf(GtkPrintContext* context) {
  // Margins become an origin and a size: paper 612 points wide with 18 point margins on both sides
  // gives printableX 18 and printableWidth 612 - 18 - 18 = 576.
  GtkPageSetup* setup = gtk_print_context_get_page_setup(context);
  print::Paper paper;
  paper.width = gtk_page_setup_get_paper_width(setup, GTK_UNIT_POINTS);
  paper.height = gtk_page_setup_get_paper_height(setup, GTK_UNIT_POINTS);
  paper.printableX = gtk_page_setup_get_left_margin(setup, GTK_UNIT_POINTS);
  paper.printableY = gtk_page_setup_get_top_margin(setup, GTK_UNIT_POINTS);
  paper.printableWidth =
      paper.width - paper.printableX - gtk_page_setup_get_right_margin(setup, GTK_UNIT_POINTS);
  paper.printableHeight =
      paper.height - paper.printableY - gtk_page_setup_get_bottom_margin(setup, GTK_UNIT_POINTS);
  return paper;
}

void OnDrawPage(GtkPrintOperation*, GtkPrintContext* context, gint pageIndex, gpointer data) {
  auto* run = static_cast<PrintRun*>(data);
  // Once drawPage has returned false, it is not called again for the later pages of this run.
  if (run->stopped || !run->request->drawPage) return;
  draw::CairoContext cairo(gtk_print_context_get_cairo_context(context));
  // GTK counts pages from 0 and the request from 1, so index 0 is drawn as page 1.
  run->stopped = !run->request->drawPage(pageIndex + 1, cairo, PaperOf(context));
}

void OnEndPrint(GtkPrintOperation*, GtkPrintContext*, gpointer data) {
  auto* run = static_cast<PrintRun*>(data);
  // Keeps the request's end callback to one call per run.
  if (run->ended) return;
  run->ended = true;
  if (run->request->end) run->request->end();
}

}  // namespace

print::Outcome Gtk_RunPrint(const print::Request& request) {
  // Checked first, so a scripted answer is used even for a request without pages.
  if (print::Headless_QueuedPrintAnswers() > 0) return print::Headless_RunPrint(request);
  if (request.pageCount <= 0) return print::Outcome::Cancelled;
  GtkPrintOperation* operation = gtk_print_operation_new();
  gtk_print_operation_set_n_pages(operation, request.pageCount);
  // The engine places the page on the paper itself: the context starts at the paper's corner.
  gtk_print_operation_set_use_full_page(operation, TRUE);
  gtk_print_operation_set_unit(operation, GTK_UNIT_POINTS);
  PrintRun run;
  // Handlers keep this address; it stays valid because the run call below blocks until the
  // operation is over, GTK's default when asynchronous running is not allowed.
  run.request = &request;
  g_signal_connect(operation, "begin-print", G_CALLBACK(OnBeginPrint), &run);
  g_signal_connect(operation, "draw-page", G_CALLBACK(OnDrawPage), &run);
  g_signal_connect(operation, "end-print", G_CALLBACK(OnEndPrint), &run);
  GError* error = nullptr;
  const GtkPrintOperationResult result =
      gtk_print_operation_run(operation, GTK_PRINT_OPERATION_ACTION_PRINT_DIALOG, nullptr, &error);
  // The message is dropped; the result code alone decides the outcome.
  if (error != nullptr) g_error_free(error);
  g_object_unref(operation);
  switch (result) {
    case GTK_PRINT_OPERATION_RESULT_APPLY:
    case GTK_PRINT_OPERATION_RESULT_IN_PROGRESS:
      return print::Outcome::Printed;
    case GTK_PRINT_OPERATION_RESULT_CANCEL:
      return print::Outcome::Cancelled;
    case GTK_PRINT_OPERATION_RESULT_ERROR:
      break;
  }
  return print::Outcome::NoPrinter;
}

}  // namespace host::ui
