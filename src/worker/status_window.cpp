// The worker's status window and the quit question.
#include "platform/windows/status_window.h"

#include <chrono>
#include <thread>

#include "platform/tasks/main_queue.h"
#include "worker/status_window.h"
#include "worker/worker_globals.h"

namespace {

// The window's background (the worker view's fill) and its text.
constexpr double kBackground[3] = {0.0625, 0.07421875, 0.08203125};
constexpr double kText[3] = {0.86, 0.88, 0.89};
constexpr auto kQuitPoll = std::chrono::microseconds(10);
// This is the zero-based position of "No" in the button list of `ZurivaQuitAlert`; the two must
// change together, or the answers swap meaning.
constexpr int kAnswerNo = 1;

}  // namespace

host::ui::Alert ZurivaQuitAlert() {
  host::ui::Alert alert;
  alert.message = u"Close Veyra Zuriva?";
  alert.informativeText =
      u"Closing Veyra Zuriva will stop the track being ripped.\n\nAre you sure you want to do this?";
  alert.kind = host::ui::AlertKind::Warning;
  alert.buttons = {u"Yes", u"No"};
  return alert;
}

// The calling thread is held here until the loop has stopped, so the worker loop must run on
// another thread.
bool ZurivaAllowQuit(const std::function<bool()>& loopEnded) {
  if (StatusWindow_RunAlert(ZurivaQuitAlert()) == kAnswerNo) return false;
  // A loop that ended through its exit step never sets the status to `kZurivaLoopStopped`, so
  // `loopEnded` is what tells of it, here and in the wait below.
  if (loopEnded && loopEnded()) return true;
  g_ZurivaQuitStatus = kZurivaQuitRequested;
  // The loop stops after its current step; it may also have ended by itself meanwhile.
  while (g_ZurivaQuitStatus.load() == kZurivaQuitRequested && !(loopEnded && loopEnded())) {
    std::this_thread::sleep_for(kQuitPoll);
  }
  return true;
}

bool ZurivaOpenStatusWindow(const std::function<bool()>& loopEnded) {
  host::ui::StatusWindowLook look;
  look.title = u"Veyra Zuriva";
  for (int i = 0; i < 3; ++i) {
    look.background[i] = kBackground[i];
    look.text[i] = kText[i];
  }
  // `loopEnded` is captured by copy because the handler is used after this call has returned.
  return StatusWindow_Open(look, [loopEnded] {
    if (ZurivaAllowQuit(loopEnded)) MainQueue_Quit();
  });
}

void ZurivaCloseStatusWindow() { StatusWindow_Close(); }

ZurivaLoopView ZurivaStatusWindowView() {
  ZurivaLoopView view;
  view.showProgress = [](int progress) {
    // The value is captured by copy, since the step that produced it may be over when the main
    // task runs this.
    MainQueue_Post([progress] { StatusWindow_SetProgress(progress); });
  };
  view.showText = [](const std::u16string& text) { MainQueue_Post([text] { StatusWindow_SetText(text); }); };
  return view;
}
