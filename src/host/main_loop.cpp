// The GLib main loop: posting work to the main task, clock-driven timers as a custom GSource,
// and pumping pending work in tests.
#include "host/main_loop.h"

#include <glib-unix.h>
#include <glib.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "host/clock.h"
#include "host/host_globals.h"
#include "host/platform_calls.h"

namespace host {

// Runs work on GLib's default main context: posted functions, repeating timers and a SIGTERM
// handler are each a source attached to it. A timer is itself a GSource whose prepare, check and
// dispatch steps compare its due time with the host clock, so a manual clock drives it too. The
// same sources are served whether the context is run by the loop or pumped by hand. Quitting goes
// through the context as well, and the loop object exists only once the loop has first been run.
struct LoopTimer {
  GSource source;  // first member: GLib allocates the whole record as the source
  std::int64_t intervalMicros;
  std::int64_t dueMicros;
  std::function<void(LoopTimer*)>* callback;
};

namespace {

GMainLoop* g_loop = nullptr;

GMainContext* MainContext() { return g_main_context_default(); }

gboolean RunPosted(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

// GLib calls this when the source is destroyed, so the function is freed even if it never ran.
void DeletePosted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

// ---- Timers on the host clock ----

gboolean TimerPrepare(GSource* source, gint* timeoutMs) {
  auto* timer = reinterpret_cast<LoopTimer*>(source);
  const std::int64_t now = Clock_NowMicros();
  if (now >= timer->dueMicros) {
    *timeoutMs = 0;
    return TRUE;
  }
  if (Clock_IsManual()) {
    *timeoutMs = -1;  // Clock_Advance wakes the context
  } else {
    // Rounded up: 1500 microseconds give 2 ms. Rounding down would wake the poll before the timer
    // is due and make it spin.
    const std::int64_t waitMs = (timer->dueMicros - now + 999) / 1000;
    *timeoutMs = waitMs > G_MAXINT ? G_MAXINT : static_cast<gint>(waitMs);
  }
  return FALSE;
}

gboolean TimerCheck(GSource* source) {
  auto* timer = reinterpret_cast<LoopTimer*>(source);
  return Clock_NowMicros() >= timer->dueMicros;
}

gboolean TimerDispatch(GSource* source, GSourceFunc, gpointer) {
  auto* timer = reinterpret_cast<LoopTimer*>(source);
  const std::int64_t now = Clock_NowMicros();
  // Next firing: the first multiple of the interval after now, counted from the last due time.
  const std::int64_t late = now - timer->dueMicros;
  // With an interval of 10000, a due time of 50000 and now at 73000, late is 23000 and the next
  // due time is 50000 + 3 * 10000 = 80000. Missed firings collapse into one and the phase is kept.
  // This precedes the callback, which therefore sees the new due time.
  timer->dueMicros += (late / timer->intervalMicros + 1) * timer->intervalMicros;
  (*timer->callback)(timer);
  return G_SOURCE_CONTINUE;
}

// Runs when the last reference goes. GLib holds one during dispatch, so a callback may remove its
// own timer without its function being deleted under it.
void TimerFinalize(GSource* source) {
  auto* timer = reinterpret_cast<LoopTimer*>(source);
  delete timer->callback;
  timer->callback = nullptr;
}

GSourceFuncs g_timerFuncs = {TimerPrepare, TimerCheck, TimerDispatch, TimerFinalize, nullptr, nullptr};

}  // namespace

void MainLoop_Post(std::function<void()> work) {
  GSource* source = g_idle_source_new();
  // Raised from idle priority so that posted work ranks equally with the timers.
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, RunPosted, new std::function<void()>(std::move(work)), DeletePosted);
  g_source_attach(source, MainContext());
  g_source_unref(source);
}

void MainLoop_PostAndWait(const std::function<void()>& work) {
  // The main task would block forever waiting for work that only it can run, so it runs the work
  // directly.
  if (g_PlatformCalls.isMainTask()) {
    work();
    return;
  }
  std::mutex doneLock;
  std::condition_variable doneSignal;
  bool done = false;
  MainLoop_Post([&] {
    work();
    // Notifying under the lock keeps the waiter from returning, and destroying the lock and signal
    // on its stack, while notify_all is still using them.
    std::lock_guard<std::mutex> hold(doneLock);
    done = true;
    doneSignal.notify_all();
  });
  std::unique_lock<std::mutex> hold(doneLock);
  doneSignal.wait(hold, [&] { return done; });
}

void MainLoop_Run() {
  if (g_loop == nullptr) {
    g_loop = g_main_loop_new(MainContext(), FALSE);
  }
  g_main_loop_run(g_loop);
}

namespace {
std::atomic<bool> g_quitRequested{false};
}  // namespace

bool MainLoop_QuitRequested() { return g_quitRequested.load(); }
void MainLoop_ResetQuitRequest() { g_quitRequested = false; }

void MainLoop_Quit() {
  g_quitRequested = true;
  // The loop is made before the main task runs it; a quit before that is posted, so it takes
  // effect once the loop runs.
  MainLoop_Post([] {
    // If the context is pumped before the loop was ever made, the posted quit is used up here
    // without effect; only the flag remains.
    if (g_loop != nullptr) {
      g_main_loop_quit(g_loop);
    }
  });
}

void MainLoop_QuitWhenIdle() {
  GSource* source = g_idle_source_new();
  // The lower priority lets ready posted work and due timers go first. Unlike MainLoop_Quit, this
  // leaves the quit flag alone.
  g_source_set_priority(source, G_PRIORITY_DEFAULT_IDLE);
  g_source_set_callback(
      source,
      [](gpointer) -> gboolean {
        if (g_loop != nullptr) {
          g_main_loop_quit(g_loop);
        }
        return G_SOURCE_REMOVE;
      },
      nullptr, nullptr);
  g_source_attach(source, MainContext());
  g_source_unref(source);
}

int MainLoop_PumpPending() {
  // Bounded, so a timer whose interval is shorter than one pass cannot keep this from returning.
  constexpr int kMaxIterations = 100000;
  int dispatched = 0;
  while (dispatched < kMaxIterations && g_main_context_iteration(MainContext(), FALSE)) {
    ++dispatched;
  }
  return dispatched;
}

bool MainLoop_PumpUntil(const std::function<bool()>& done, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Pumping comes before the deadline test, so a timeout of 0 still gives pending work one pass.
    MainLoop_PumpPending();
    if (done()) {
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return done();
    }
    g_usleep(1000);
  }
}

LoopTimer* MainLoop_AddTimer(std::uint32_t intervalMs, std::function<void(LoopTimer*)> callback) {
  GSource* source = g_source_new(&g_timerFuncs, sizeof(LoopTimer));
  auto* timer = reinterpret_cast<LoopTimer*>(source);
  // Zero becomes 1 ms, since dispatch divides by the interval.
  timer->intervalMicros = static_cast<std::int64_t>(intervalMs == 0 ? 1 : intervalMs) * 1000;
  timer->dueMicros = Clock_NowMicros() + timer->intervalMicros;
  timer->callback = new std::function<void(LoopTimer*)>(std::move(callback));
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_attach(source, MainContext());
  return timer;  // keeps the reference from g_source_new until MainLoop_RemoveTimer
}

void MainLoop_RemoveTimer(LoopTimer* timer) {
  if (timer == nullptr) {
    return;
  }
  // Destroying detaches the source so it fires no more; the unref gives up the caller's reference,
  // after which the pointer must not be used.
  g_source_destroy(&timer->source);
  g_source_unref(&timer->source);
}

std::int64_t MainLoop_TimerDueMicros(const LoopTimer* timer) { return timer->dueMicros; }

namespace {
std::function<void()> g_terminateHandler;
guint g_terminateSource = 0;

// GLib calls this from the main loop and not in signal context, so the handler is free to do
// ordinary work.
gboolean RunTerminateHandler(gpointer) {
  if (g_terminateHandler) g_terminateHandler();
  return G_SOURCE_CONTINUE;
}
}  // namespace

void MainLoop_OnTerminateSignal(std::function<void()> handler) {
  g_terminateHandler = std::move(handler);
  // One source serves every handler: setting another only swaps the function, and an empty one
  // removes the source and restores SIGTERM's default action.
  if (g_terminateHandler && g_terminateSource == 0) {
    g_terminateSource = g_unix_signal_add(SIGTERM, RunTerminateHandler, nullptr);
  } else if (!g_terminateHandler && g_terminateSource != 0) {
    g_source_remove(g_terminateSource);
    g_terminateSource = 0;
    signal(SIGTERM, SIG_DFL);
  }
}

}  // namespace host
