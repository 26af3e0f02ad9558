// Tasks are detached POSIX threads with a 1 MiB stack; start semaphores are counting semaphores
// with a maximum of 1.
#include "platform/tasks/tasks.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

struct TaskSemaphore {
  std::mutex lock;
  std::condition_variable signalled;
  int count = 0;  // 0 or 1
};

namespace {

constexpr std::size_t kTaskStackBytes = 0x100000;

std::atomic<TaskId> g_nextTaskId{1};
std::atomic<bool> g_mainTaskRecorded{false};
pthread_t g_mainTask{};

struct TaskStart {
  TaskEntry entry;
  void* parameter;
  int nice;
};

void* RunTask(void* data) {
  const TaskStart start = *static_cast<TaskStart*>(data);
  delete static_cast<TaskStart*>(data);
  // A thread starts at its creator's nice value; going below it needs a privilege, so a
  // capture task made by a nicer task runs at that task's value.
  const auto threadId = static_cast<id_t>(syscall(SYS_gettid));
  if (getpriority(PRIO_PROCESS, threadId) < start.nice) {
    setpriority(PRIO_PROCESS, threadId, start.nice);
  }
  start.entry(start.parameter);
  return nullptr;
}

void Signal(SemaphoreHandle semaphore) {
  std::lock_guard<std::mutex> hold(semaphore->lock);
  semaphore->count = 1;
  semaphore->signalled.notify_one();
}

}  // namespace

int Task_NiceForWeight(std::int32_t weight) {
  if (weight >= kTaskWeightCapture) {
    return 0;
  }
  const double halvings = std::log2(static_cast<double>(kTaskWeightCapture) / std::max(weight, 1));
  return std::clamp(static_cast<int>(std::lround(halvings / 2.0)), 0, 19);
}

int Task_Create(TaskHandle* handle, TaskEntry entry, void* parameter, SemaphoreHandle* semaphoreSlot,
                std::int32_t startSuspended, std::int32_t weight) {
  handle->task = kNoTask;
  handle->semaphore = semaphoreSlot;
  if (semaphoreSlot != nullptr && *semaphoreSlot == nullptr) {
    *semaphoreSlot = new TaskSemaphore;
  }

  pthread_attr_t attributes;
  int status = pthread_attr_init(&attributes);
  if (status != 0) {
    return status;
  }
  status = pthread_attr_setstacksize(&attributes, kTaskStackBytes);
  if (status == 0) {
    status = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  }
  if (status == 0) {
    auto* start = new TaskStart{entry, parameter, Task_NiceForWeight(weight)};
    pthread_t thread;
    status = pthread_create(&thread, &attributes, RunTask, start);
    if (status == 0) {
      handle->task = g_nextTaskId.fetch_add(1);
    } else {
      delete start;
    }
  }
  pthread_attr_destroy(&attributes);
  if (status != 0) {
    return status;
  }
  if (startSuspended == 0) {
    Task_Resume(handle);
  }
  return 0;
}

void Task_Resume(TaskHandle* handle) {
  if (handle == nullptr || handle->task == kNoTask || handle->semaphore == nullptr ||
      *handle->semaphore == nullptr) {
    return;
  }
  Signal(*handle->semaphore);
}

int Task_WaitSemaphore(SemaphoreHandle semaphore, std::int32_t timeoutMs) {
  if (semaphore == nullptr) {
    return -1;
  }
  std::unique_lock<std::mutex> hold(semaphore->lock);
  const auto isSignalled = [semaphore] { return semaphore->count > 0; };
  if (timeoutMs == kWaitForever) {
    semaphore->signalled.wait(hold, isSignalled);
  } else if (!semaphore->signalled.wait_for(hold, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                                            isSignalled)) {
    return kWaitTimeout;
  }
  semaphore->count = 0;
  return 0;
}

void Task_DeleteSemaphore(TaskHandle* handle) {
  if (handle == nullptr || handle->semaphore == nullptr) {
    return;
  }
  delete *handle->semaphore;
  *handle->semaphore = nullptr;
  handle->semaphore = nullptr;
}

void Task_Sleep(std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void Task_RecordMainTask() {
  g_mainTask = pthread_self();
  g_mainTaskRecorded.store(true, std::memory_order_release);
}

bool Task_IsMainTask() {
  return g_mainTaskRecorded.load(std::memory_order_acquire) && pthread_equal(g_mainTask, pthread_self()) != 0;
}
