// The progress of an edit that runs over the tracks one by one (the rhythm recalculation of
// several tracks, bar insertion): the progress window opens only once half a second has passed
// while fewer than half of the tracks are done, then shows the share done after each track.
// Main thread; reports through the engine hooks' progress bar.
#pragma once

#include <cstdint>

#include "platform/hooks.h"
#include "platform/messages/message_tables.h"
#include "platform/platform_globals.h"
#include "platform/tasks/tasks.h"

class TrackRunProgress {
 public:
  // `titleKey`: the message key of the window's title; `allowed` false shows nothing.
  TrackRunProgress(const char* titleKey, bool allowed) : allowed_(allowed), startCs_(Time_Centiseconds()) {
    Msg_LookupKey(titleKey, title_, kTitleUnits);
  }
  // Track `index` of `count` is done.
  void TrackDone(uint32_t index, uint32_t count) {
    if (allowed_ && !shown_ && Time_Centiseconds() - startCs_ >= kDelayCs && index < count / 2) {
      shown_ = true;
      g_Hooks.progressBegin(title_);
    }
    if (shown_) g_Hooks.progressSet(static_cast<int32_t>((index * 100 + 100) / count));
  }
  void End() {
    if (shown_) g_Hooks.progressEnd();
  }

 private:
  static constexpr int kTitleUnits = 256;
  // The window waits this long (centiseconds) before it opens.
  static constexpr int32_t kDelayCs = 50;
  bool allowed_;
  bool shown_ = false;
  int32_t startCs_;
  TCHAR title_[kTitleUnits] = {};
};
