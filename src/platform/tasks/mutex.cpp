// Recursive locks with an owner and a depth, so that a release by a thread that does not hold
// the lock is refused instead of corrupting it.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/tasks/tasks.h"

struct RecursiveLock {
  std::timed_mutex lock;
  std::atomic<std::thread::id> owner{};
  int depth = 0;  // written only by the owner
};

namespace {

// The slot as seen by every thread: filling an empty slot is one compare-and-swap, so threads
// racing for a lock that nobody created all end up with the same lock.
RecursiveLock* LockOf(MutexHandle* slot, bool create) {
  std::atomic_ref<MutexHandle> shared(*slot);
  RecursiveLock* current = shared.load(std::memory_order_acquire);
  if (current != nullptr || !create) {
    return current;
  }
  auto* made = new RecursiveLock;
  if (shared.compare_exchange_strong(current, made, std::memory_order_acq_rel)) {
    return made;
  }
  delete made;
  return current;
}

}  // namespace

void Mutex_Create(MutexHandle* slot) { LockOf(slot, true); }

int Mutex_Lock(MutexHandle* slot, std::int32_t timeoutMs) {
  RecursiveLock* mutex = LockOf(slot, true);
  const std::thread::id self = std::this_thread::get_id();
  if (mutex->owner.load(std::memory_order_relaxed) == self) {
    ++mutex->depth;
    return 0;
  }
  if (timeoutMs == kWaitForever) {
    mutex->lock.lock();
  } else if (!mutex->lock.try_lock_for(std::chrono::milliseconds(std::max(timeoutMs, 0)))) {
    return kWaitTimeout;
  }
  mutex->owner.store(self, std::memory_order_relaxed);
  mutex->depth = 1;
  return 0;
}

int Mutex_Unlock(MutexHandle* slot) {
  RecursiveLock* mutex = LockOf(slot, false);
  if (mutex == nullptr || mutex->owner.load(std::memory_order_relaxed) != std::this_thread::get_id()) {
    return 0;
  }
  if (--mutex->depth == 0) {
    mutex->owner.store(std::thread::id(), std::memory_order_relaxed);
    mutex->lock.unlock();
  }
  return 1;
}

void Mutex_Destroy(MutexHandle* slot) {
  RecursiveLock* mutex = LockOf(slot, false);
  if (mutex == nullptr) {
    return;
  }
  const bool heldByCaller = mutex->owner.load(std::memory_order_relaxed) == std::this_thread::get_id();
  if (!heldByCaller && !mutex->lock.try_lock()) {
    return;
  }
  mutex->lock.unlock();
  std::atomic_ref<MutexHandle>(*slot).store(nullptr, std::memory_order_release);
  delete mutex;
}
