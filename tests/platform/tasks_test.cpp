/*
 * Starts real threads through the task functions and checks their stack, priority, start and
 * signalling. ProbeEntry runs on the new thread, writes what it sees into a TaskProbe and then
 * fulfils a promise, which the test waits for before reading the results. A semaphore lives in a
 * slot owned by the caller: Task_Create fills an empty slot, Task_Resume signals it, and
 * Task_DeleteSemaphore sets it back to null. Several handles may point at one slot, so it should
 * be deleted only after the tasks waiting on it are done.
 */
#include "platform/tasks/tasks.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>

namespace {

// Generous real-time bound for things that happen "at once"; never reached when all is well.
constexpr std::int32_t kPromptMs = 10000;

// What a test task saw, filled in on the task's thread.
struct TaskProbe {
  // Points to the slot, not the semaphore, because Task_Create fills the slot after the probe has
  // been set up.
  SemaphoreHandle* startSlot = nullptr;  // waited on before the work, when set
  std::promise<void> done;               // set when the work is done
  std::atomic<bool> worked{false};
  // Starts as the wrong answer, so a false can only have been written by the task.
  std::atomic<bool> onMainTask{true};
  std::atomic<long> stackBytes{0};
  // -100 lies outside the nice range of -20 to 19, so it marks a value not yet read.
  std::atomic<int> nice{-100};
};

SemaphoreHandle g_startSemaphore = nullptr;

int ProbeEntry(void* parameter) {
  auto* probe = static_cast<TaskProbe*>(parameter);
  if (probe->startSlot != nullptr) {
    Task_WaitSemaphore(*probe->startSlot, kWaitForever);
  }
  pthread_attr_t attributes;
  // Asks for the attributes of the running thread, so the size is the one really in force. On
  // failure stackBytes stays 0 and the stack check fails.
  if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
    size_t bytes = 0;
    pthread_attr_getstacksize(&attributes, &bytes);
    probe->stackBytes = static_cast<long>(bytes);
    pthread_attr_destroy(&attributes);
  }
  // On Linux each thread has its own nice value, so the thread's id is passed here instead of the
  // process's.
  probe->nice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
  probe->onMainTask = Task_IsMainTask();
  probe->worked = true;
  // Must come last: the test reads the other fields as soon as the future is ready.
  probe->done.set_value();
  return 0;
}

class TaskTest : public testing::Test {
 protected:
  void TearDown() override {
    // Deletion works through the slot, so a handle without a task is enough. It leaves the slot
    // null for the next test.
    TaskHandle start{kNoTask, &g_startSemaphore};
    Task_DeleteSemaphore(&start);
  }
  bool DoneWithin(int ms) {
    // Waiting does not consume the result, so a test may call this again after a timeout.
    return done_.wait_for(std::chrono::milliseconds(ms)) == std::future_status::ready;
  }
  TaskProbe probe_;
  // Must stay below probe_: members are initialised in order of declaration, and this one takes
  // its future from the probe's promise.
  std::future<void> done_ = probe_.done.get_future();
};

TEST_F(TaskTest, TaskStartedAtOnceRunsOnItsOwnThreadWithAOneMebibyteStack) {
  TaskHandle handle;
  probe_.startSlot = &g_startSemaphore;
  // The 0 means start at once: ProbeEntry still waits on the semaphore but gets through without a
  // Task_Resume. With 1 it would stay blocked until one comes.
  ASSERT_EQ(Task_Create(&handle, ProbeEntry, &probe_, &g_startSemaphore, 0, kTaskWeightNormal), 0);
  EXPECT_NE(handle.task, kNoTask);
  EXPECT_EQ(handle.semaphore, &g_startSemaphore);
  ASSERT_NE(g_startSemaphore, nullptr);

  ASSERT_TRUE(DoneWithin(kPromptMs));
  EXPECT_TRUE(probe_.worked);
  EXPECT_FALSE(probe_.onMainTask);
  EXPECT_EQ(probe_.stackBytes, 0x100000);
  EXPECT_TRUE(Task_IsMainTask());
}

TEST_F(TaskTest, SuspendedTaskWaitsForItsOwnersResume) {
  TaskHandle handle;
  probe_.startSlot = &g_startSemaphore;
  ASSERT_EQ(Task_Create(&handle, ProbeEntry, &probe_, &g_startSemaphore, 1, kTaskWeightNormal), 0);

  // Gives a wrongly started task 50 ms to show itself.
  EXPECT_FALSE(DoneWithin(50));
  EXPECT_FALSE(probe_.worked);

  Task_Resume(&handle);
  ASSERT_TRUE(DoneWithin(kPromptMs));
  EXPECT_TRUE(probe_.worked);
}

TEST_F(TaskTest, TaskRunsAtTheNiceValueOfItsWeight) {
  TaskHandle handle;
  ASSERT_EQ(Task_Create(&handle, ProbeEntry, &probe_, nullptr, 0, kTaskWeightNormal), 0);
  ASSERT_TRUE(DoneWithin(kPromptMs));
  const int processNice = getpriority(PRIO_PROCESS, 0);
  // An unprivileged thread cannot lower its nice value below the inherited one. If the process
  // runs at nice 5 and the weight asks for less, 5 is the expected result.
  EXPECT_EQ(probe_.nice, std::max(processNice, Task_NiceForWeight(kTaskWeightNormal)));
}

TEST(TaskWeightTest, HeavierTasksAreNeverNicer) {
  struct Case {
    std::int32_t weight;
    int nice;
  };
  // Weights of 8000 and above share nice 0, and zero or negative weights are treated like 1, the
  // lightest.
  const Case cases[] = {{20000, 0}, {8000, 0}, {1000, 2}, {100, 3}, {1, 6}, {0, 6}, {-5, 6}};
  for (const Case& c : cases) {
    EXPECT_EQ(Task_NiceForWeight(c.weight), c.nice) << "weight " << c.weight;
  }
}

// The entry function returns at once because only the semaphore matters here. Created with 1, it
// starts without a signal, so both first waits time out.
TEST(SemaphoreTest, CountsToOneAndTimesOut) {
  SemaphoreHandle slot = nullptr;
  TaskHandle handle;
  ASSERT_EQ(Task_Create(
                &handle, [](void*) { return 0; }, nullptr, &slot, 1, kTaskWeightNormal),
            0);
  ASSERT_NE(slot, nullptr);

  EXPECT_EQ(Task_WaitSemaphore(slot, 0), kWaitTimeout);
  EXPECT_EQ(Task_WaitSemaphore(slot, 20), kWaitTimeout);

  // Two signals before a wait count as one.
  Task_Resume(&handle);
  Task_Resume(&handle);
  EXPECT_EQ(Task_WaitSemaphore(slot, 0), 0);
  EXPECT_EQ(Task_WaitSemaphore(slot, 0), kWaitTimeout);

  Task_Resume(&handle);
  EXPECT_EQ(Task_WaitSemaphore(slot, kWaitForever), 0);

  Task_DeleteSemaphore(&handle);
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(handle.semaphore, nullptr);
  Task_Resume(&handle);  // no semaphore any more: nothing happens
  // A missing semaphore gives an error at once instead of a timeout.
  EXPECT_EQ(Task_WaitSemaphore(nullptr, 0), -1);
}

TEST(SemaphoreTest, UnboundedWaitEndsWhenAnotherTaskSignals) {
  SemaphoreHandle slot = nullptr;
  TaskHandle owner;
  ASSERT_EQ(Task_Create(
                &owner, [](void*) { return 0; }, nullptr, &slot, 1, kTaskWeightNormal),
            0);
  TaskHandle signaller;
  ASSERT_EQ(Task_Create(
                &signaller,
                [](void* parameter) {
                  // Lets the main thread usually reach its wait first. The result is the same if
                  // the signal wins, since the semaphore holds one until it is taken.
                  Task_Sleep(20);
                  Task_Resume(static_cast<TaskHandle*>(parameter));
                  return 0;
                },
                &owner, nullptr, 0, kTaskWeightNormal),
            0);
  EXPECT_EQ(Task_WaitSemaphore(slot, kWaitForever), 0);
  Task_DeleteSemaphore(&owner);
}

TEST(SemaphoreTest, SemaphoreSlotIsSharedByTasksOfOneKind) {
  SemaphoreHandle slot = nullptr;
  TaskHandle first;
  TaskHandle second;
  ASSERT_EQ(Task_Create(
                &first, [](void*) { return 0; }, nullptr, &slot, 1, kTaskWeightNormal),
            0);
  SemaphoreHandle made = slot;
  ASSERT_EQ(Task_Create(
                &second, [](void*) { return 0; }, nullptr, &slot, 1, kTaskWeightNormal),
            0);
  // The second task must reuse the semaphore; a fresh one would cut off any task already waiting
  // on the first.
  EXPECT_EQ(slot, made);
  Task_DeleteSemaphore(&second);
  EXPECT_EQ(slot, nullptr);
}

TEST(TaskTestMain, ResumeOfATaskThatDoesNotExistDoesNothing) {
  SemaphoreHandle slot = nullptr;
  TaskHandle handle{kNoTask, &slot};
  Task_Resume(&handle);
  TaskHandle none;
  Task_Resume(&none);
  // Resuming must not create a semaphore in an empty slot either.
  EXPECT_EQ(slot, nullptr);
}

}  // namespace
