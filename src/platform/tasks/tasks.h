// Background tasks, start semaphores, recursive locks, monotonic clocks and the processor and
// memory figures of the machine. Both programs use these services; they hold no per-flavour state.
//
// Global records (tasks.cpp, clocks.cpp): the main task's identity, recorded once per process,
// and the processor and memory figures, which `Sys_ResetFiguresForTests` puts back to their
// defaults.
#pragma once

#include <climits>
#include <cstdint>

#include "platform/tasks/mutex_handle.h"

// ---- Tasks and semaphores -------------------------------------------------------------------

// A counting semaphore whose count never exceeds 1 (maximum 1, initial 0). Opaque; made by
// `Task_Create` into the caller's slot and deleted by `Task_DeleteSemaphore`.
struct TaskSemaphore;
using SemaphoreHandle = TaskSemaphore*;

// The identifier of a task: a process-wide serial number, 0 (`kNoTask`) while no task exists.
using TaskId = std::uint64_t;
inline constexpr TaskId kNoTask = 0;

// The entry function of a task, called once on the new thread with the parameter given to
// `Task_Create`. Its result is ignored.
using TaskEntry = int (*)(void* parameter);

// A task and the caller's semaphore slot (which the caller owns, usually a global, so the
// semaphore outlives the handle and may be shared by the handles of one kind of task).
struct TaskHandle {
  TaskId task = kNoTask;
  SemaphoreHandle* semaphore = nullptr;
};

// Waits without limit: the time-out every caller passes to `Task_WaitSemaphore` and
// `Mutex_Lock`.
inline constexpr std::int32_t kWaitForever = INT_MAX;

// The result of a wait whose time-out passed first (`Task_WaitSemaphore`, `Mutex_Lock`).
inline constexpr int kWaitTimeout = 258;

// Task weights used by the engine: the audio capture task and every other task. Only the
// relation matters; a weight becomes the nice value of the task's thread (weight 8000 and
// above: nice 0; one step nicer for every two halvings of the weight below that: 100 is nice 3).
inline constexpr std::int32_t kTaskWeightCapture = 8000;
inline constexpr std::int32_t kTaskWeightNormal = 100;

// Creates a task running `entry(parameter)` on a new thread with a 1 MiB stack. Sets
// `handle->task` to 0 and `handle->semaphore` to `semaphoreSlot` first; when a slot is given and
// holds no semaphore, makes one (maximum 1, initial 0) into it. Unless `startSuspended` is
// non-zero, signals the semaphore once (`Task_Resume`) so the task passes its first wait.
// Returns 0 when all went well, otherwise the thread library's error number (no task exists).
int Task_Create(TaskHandle* handle, TaskEntry entry, void* parameter, SemaphoreHandle* semaphoreSlot,
                std::int32_t startSuspended, std::int32_t weight);

// Signals the task's semaphore when the task and its semaphore exist; otherwise nothing.
void Task_Resume(TaskHandle* handle);

// Waits until `semaphore` is signalled (0, taking the signal) or `timeoutMs` passes
// (`kWaitTimeout`). `kWaitForever` waits without limit; a time-out of 0 or below only tests.
// A null semaphore answers -1 at once.
int Task_WaitSemaphore(SemaphoreHandle semaphore, std::int32_t timeoutMs);

// Deletes the handle's semaphore when one exists and clears the caller's slot and the handle's
// pointer to it. Nobody may wait on the semaphore any more.
void Task_DeleteSemaphore(TaskHandle* handle);

// Blocks the calling thread for `ms` milliseconds of real time.
void Task_Sleep(std::uint32_t ms);

// Records the calling thread as the main task. The programs call it while they load, before
// start-up; the test main calls it before the first test.
void Task_RecordMainTask();

// True when called on the thread recorded by `Task_RecordMainTask` (false before it ran).
bool Task_IsMainTask();

// The nice value that a task of this weight runs at (see `kTaskWeightCapture`).
int Task_NiceForWeight(std::int32_t weight);

// ---- Locks -----------------------------------------------------------------------------------

// The lock handle type `MutexHandle`: mutex_handle.h.

// Makes a recursive lock into an empty slot. A slot that already holds a lock keeps it (a second
// lock would let two threads in at once).
void Mutex_Create(MutexHandle* slot);

// Takes the slot's lock (making it first when the slot is empty). `timeoutMs` is
// `kWaitForever` to wait without limit; otherwise waits at most that many milliseconds (0 or
// below: one try). Returns 0 when the caller holds the lock, `kWaitTimeout` (258) when the
// time-out passed first. The same thread may take a lock again; each take needs its release.
int Mutex_Lock(MutexHandle* slot, std::int32_t timeoutMs);

// Releases one take of the slot's lock by the calling thread: 1; 0 when the slot is empty or
// the caller does not hold the lock.
int Mutex_Unlock(MutexHandle* slot);

// Destroys the slot's lock and clears the slot when the lock is free (or held only by the
// caller); a lock that another thread holds is left in place.
void Mutex_Destroy(MutexHandle* slot);

// ---- Clocks -----------------------------------------------------------------------------------

// Time since the system started in 1/100 s: the low 31 bits of the microsecond count / 10000.
// Reads the host clock (host/clock.h), which tests may replace with a manual clock.
std::int32_t Time_Centiseconds();

// The same in milliseconds: the low 31 bits of the microsecond count / 1000.
std::int32_t Time_Milliseconds();

// ---- Processor and memory figures ----------------------------------------------------------

// Reads the physical core count (distinct cores of the online processors' topology), the
// logical core count (online processors), both counting only the processors the calling thread
// may run on (its CPU affinity), and the processor clock (MHz) into the figures of
// platform_globals.h;
// a figure that cannot be read keeps its default. Returns the physical core count.
std::int32_t Sys_GetProcessorInfo();

// Installed memory in MiB (also stored in `g_SysMemoryMB`); 0 when it cannot be read.
std::int32_t Sys_GetMemoryMB();

// Puts the processor and memory figures back to their defaults.
void Sys_ResetFiguresForTests();
