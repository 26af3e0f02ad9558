/*
 * Checks lock calls that work on a slot, a MutexHandle that may start null: they take its address,
 * so that the first lock can fill it and a destroy can null it. Contention comes from a LockHolder
 * or a short-lived std::thread, because the lock is recursive and a second take on the same thread
 * would succeed. Success reads in opposite senses: taking returns 0, while releasing returns 1.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/tasks/tasks.h"

namespace {

// Holds a lock on another thread until told to let go.
class LockHolder {
 public:
  // Returns only once the new thread has the lock, so a test can count on contention from its next
  // line.
  explicit LockHolder(MutexHandle* slot) : slot_(slot) {
    thread_ = std::thread([this] {
      Mutex_Lock(slot_, kWaitForever);
      holding_ = true;
      while (!release_) {
        Task_Sleep(1);
      }
      Mutex_Unlock(slot_);
      holding_ = false;
    });
    while (!holding_) {
      Task_Sleep(1);
    }
  }
  ~LockHolder() {
    release_ = true;
    // The thread uses this object's members and must end before they go; destroying a joinable
    // std::thread would also terminate the program.
    thread_.join();
  }
  void Release() { release_ = true; }

 private:
  MutexHandle* slot_;
  std::atomic<bool> holding_{false};
  std::atomic<bool> release_{false};
  std::thread thread_;
};

// A lock slot of one test; its lock is destroyed when the test ends (after any holder).
struct LockSlot {
  MutexHandle slot = nullptr;
  ~LockSlot() { Mutex_Destroy(&slot); }
};

TEST(MutexTest, FirstLockMakesTheLockAndTheSameThreadMayTakeItAgain) {
  MutexHandle slot = nullptr;
  ASSERT_EQ(Mutex_Lock(&slot, kWaitForever), 0);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(Mutex_Lock(&slot, 0), 0);

  // Held twice: after one release another thread still cannot take it.
  EXPECT_EQ(Mutex_Unlock(&slot), 1);
  int otherResult = -1;
  // Joining at once makes the plain int readable here without a data race.
  std::thread([&] { otherResult = Mutex_Lock(&slot, 0); }).join();
  EXPECT_EQ(otherResult, kWaitTimeout);

  EXPECT_EQ(Mutex_Unlock(&slot), 1);
  std::thread([&] {
    otherResult = Mutex_Lock(&slot, 0);
    Mutex_Unlock(&slot);
  }).join();
  EXPECT_EQ(otherResult, 0);
  Mutex_Destroy(&slot);
  EXPECT_EQ(slot, nullptr);
}

TEST(MutexTest, TimedLockGivesUpWith258WhileAnotherThreadHoldsIt) {
  // Declared before the holder, so it is destroyed after it, when the holder's thread has already
  // unlocked.
  LockSlot owned;
  MutexHandle& slot = owned.slot;
  Mutex_Create(&slot);
  LockHolder holder(&slot);

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Mutex_Lock(&slot, 50), kWaitTimeout);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(45));

  EXPECT_EQ(Mutex_Lock(&slot, 0), kWaitTimeout);
  // The holder lets go only in its destructor, so reading -1 as an endless wait would hang here.
  EXPECT_EQ(Mutex_Lock(&slot, -1), kWaitTimeout);
}

TEST(MutexTest, UnboundedLockWaitsForTheRelease) {
  LockSlot owned;
  MutexHandle& slot = owned.slot;
  LockHolder holder(&slot);
  std::thread releaser([&] {
    Task_Sleep(20);
    holder.Release();
  });
  EXPECT_EQ(Mutex_Lock(&slot, kWaitForever), 0);
  EXPECT_EQ(Mutex_Unlock(&slot), 1);
  // The releaser refers to the holder, so it must finish before the holder goes out of scope.
  releaser.join();
}

TEST(MutexTest, ReleaseIsRefusedForAnEmptySlotAndForAThreadThatDoesNotHoldIt) {
  MutexHandle empty = nullptr;
  EXPECT_EQ(Mutex_Unlock(&empty), 0);
  EXPECT_EQ(empty, nullptr);

  LockSlot owned;
  MutexHandle& slot = owned.slot;
  LockHolder holder(&slot);
  EXPECT_EQ(Mutex_Unlock(&slot), 0);
  EXPECT_EQ(Mutex_Lock(&slot, 0), kWaitTimeout);  // still held by the holder
}

TEST(MutexTest, CreatingIntoAFilledSlotKeepsTheLockInUse) {
  LockSlot owned;
  MutexHandle& slot = owned.slot;
  Mutex_Create(&slot);
  const MutexHandle made = slot;
  ASSERT_EQ(Mutex_Lock(&slot, kWaitForever), 0);
  // Had this replaced the lock, the other thread below would find a free one and get 0.
  Mutex_Create(&slot);
  EXPECT_EQ(slot, made);
  int otherResult = -1;
  std::thread([&] { otherResult = Mutex_Lock(&slot, 0); }).join();
  EXPECT_EQ(otherResult, kWaitTimeout);
  EXPECT_EQ(Mutex_Unlock(&slot), 1);
}

TEST(MutexTest, DestroyLeavesALockThatAnotherThreadHolds) {
  MutexHandle slot = nullptr;
  {
    // The slot is still null, so the holder's own first lock makes the lock.
    LockHolder holder(&slot);
    Mutex_Destroy(&slot);
    EXPECT_NE(slot, nullptr);
  }
  Mutex_Destroy(&slot);
  EXPECT_EQ(slot, nullptr);
}

TEST(MutexTest, ThreadsRacingForAnEmptySlotShareOneLock) {
  LockSlot owned;
  MutexHandle& slot = owned.slot;
  constexpr int kThreads = 8;
  constexpr int kRounds = 2000;
  // 8 threads times 2000 rounds must give 16000; two threads locking different locks could lose
  // increments.
  int counter = 0;  // guarded by the lock only
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      while (!go) {
        std::this_thread::yield();
      }
      for (int i = 0; i < kRounds; ++i) {
        Mutex_Lock(&slot, kWaitForever);
        ++counter;
        Mutex_Unlock(&slot);
      }
    });
  }
  go = true;
  for (auto& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(counter, kThreads * kRounds);
}

}  // namespace
