// Holding the track lock (`g_TLTrackLock`) for a scope: taken with an unbounded wait when the
// guard is made (unless told not to), released when it ends. Any thread may use it; the lock is
// recursive.
#pragma once

#include "platform/tasks/tasks.h"
#include "song/song_globals.h"

class TrackLockGuard {
 public:
  explicit TrackLockGuard(bool take = true) : m_taken(take) {
    if (m_taken) Mutex_Lock(&g_TLTrackLock, kWaitForever);
  }
  ~TrackLockGuard() {
    if (m_taken) Mutex_Unlock(&g_TLTrackLock);
  }
  TrackLockGuard(const TrackLockGuard&) = delete;
  TrackLockGuard& operator=(const TrackLockGuard&) = delete;

 private:
  bool m_taken;
};
