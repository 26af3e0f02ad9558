// MIDI driver mode's echo task (recording.h). It owns a queue of notes to echo to the MIDI output
// port control and a count word: the queued notes in its low 16 bits, the stop flag in bit 16,
// both under the echo lock. Nothing in this program queues a note and no port control exists,
// so the task only waits for its stop; it sends no MIDI message.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "audio/recording.h"
#include "platform/tasks/tasks.h"

namespace {

constexpr uint32_t kStopBit = 1u << 16;
constexpr uint32_t kPollMs = 10;
constexpr int32_t kEchoWeight = 8000;

std::mutex g_echoLock;  // the echo lock: the count, and the task's handle and semaphore
uint32_t g_echoCount = 0;
TaskHandle g_echoTask{};
SemaphoreHandle g_echoSemaphore = nullptr;
std::atomic<bool> g_echoRunning{false};

}  // namespace

int TLMidiEchoTask(void*) {
  Task_WaitSemaphore(g_echoSemaphore, kWaitForever);
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(g_echoLock);
      if ((g_echoCount & kStopBit) != 0) break;
      // Queued notes (the count's low 16 bits) would be sent here: there never are any.
    }
    Task_Sleep(kPollMs);
  }
  std::lock_guard<std::mutex> lock(g_echoLock);
  g_echoCount = 0;
  Task_DeleteSemaphore(&g_echoTask);
  g_echoTask = TaskHandle{};
  g_echoRunning = false;
  return 0;
}

void TLCreateMidiEchoTask(bool suspended) {
  std::lock_guard<std::mutex> lock(g_echoLock);
  if (g_echoRunning.load()) return;
  g_echoCount = 0;
  g_echoRunning = true;
  if (Task_Create(&g_echoTask, TLMidiEchoTask, nullptr, &g_echoSemaphore, suspended ? 1 : 0, kEchoWeight) !=
      0) {
    g_echoRunning = false;
    g_echoTask = TaskHandle{};
  }
}

void TLResumeMidiEchoTask() {
  std::lock_guard<std::mutex> lock(g_echoLock);
  if (g_echoRunning.load()) Task_Resume(&g_echoTask);
}

void TLStopMidiEchoTask() {
  std::lock_guard<std::mutex> lock(g_echoLock);
  if (!g_echoRunning.load()) return;
  g_echoCount |= kStopBit;
  Task_Resume(&g_echoTask);
}

bool TLMidiEchoTaskExists() { return g_echoRunning.load(); }
