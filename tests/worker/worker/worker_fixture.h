// Shared fixtures of the worker's tests: tone WAV files, the ripping queue written as the
// application writes it, and a test base that puts the worker's state back.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/run_folder.h"
#include "common/test_support.h"
#include "host/clock.h"
#include "platform/files/folders.h"
#include "platform/text/text.h"
#include "song/rip_list.h"
#include "song/rip_queue_file.h"
#include "song/ripping_jobs.h"
#include "song/song_globals.h"
#include "tone_wav.h"
#include "worker/zuriva_text.h"
#include "worker/zuriva_worker.h"

namespace worker_test {

namespace fs = std::filesystem;

inline std::u16string Wide(const fs::path& path) { return Str_Utf8ToUtf16(path.string()); }

struct QueuedJob {
  fs::path input;
  fs::path output;
  uint8_t status = kZurivaQueued;
  uint32_t options = kZurivaOptionFromApp;
  int32_t processId = 0;
};

// Writes the queue as the application does (under its lock, with a fresh heartbeat).
inline void WriteQueue(const std::vector<QueuedJob>& jobs) {
  FILE* file = nullptr;
  ASSERT_TRUE(TLReadZurivaFiles(&file));
  g_ZurivaEntryCount = static_cast<int32_t>(jobs.size());
  ASSERT_TRUE(TLResizeZurivaEntries());
  for (size_t i = 0; i < jobs.size(); ++i) {
    ZurivaEntry& entry = g_ZurivaEntries[i];
    entry = ZurivaEntry{};
    const std::u16string input = Wide(jobs[i].input);
    const std::u16string output = Wide(jobs[i].output);
    std::copy(input.begin(), input.end(), entry.inputPath);
    std::copy(output.begin(), output.end(), entry.outputPath);
    entry.status = jobs[i].status;
    entry.options = jobs[i].options;
    entry.processId = jobs[i].processId;
    entry.rangeStart = -1.0f;
    entry.rangeEnd = -1.0f;
  }
  ASSERT_TRUE(TLWriteZurivaFiles(file));
}

// The queue as it stands in the file.
inline std::vector<ZurivaEntry> ReadQueue() {
  std::vector<ZurivaEntry> entries;
  FILE* file = nullptr;
  if (!TLReadZurivaFiles(&file)) return entries;
  entries.assign(g_ZurivaEntries, g_ZurivaEntries + g_ZurivaEntryCount);
  TLCloseZurivaFiles(file);
  return entries;
}

// Keeps the queue's heartbeat fresh, as the running application's rip poll does, from a thread
// of its own until it is destroyed: a worker slow to start (a loaded machine, the sanitizers)
// still finds a heartbeat at most 10 s old at its first read.
class HeartbeatKeeper {
 public:
  HeartbeatKeeper()
      : thread_([this] {
          std::unique_lock<std::mutex> wait(stopLock_);
          while (!stop_) {
            // The queue file's lock guards the image, as between the worker's own threads.
            FILE* file = nullptr;
            if (TLReadZurivaFiles(&file)) TLWriteZurivaFiles(file);
            stopped_.wait_for(wait, std::chrono::seconds(1), [this] { return stop_; });
          }
        }) {}
  ~HeartbeatKeeper() {
    {
      const std::lock_guard<std::mutex> hold(stopLock_);
      stop_ = true;
    }
    stopped_.notify_all();
    thread_.join();
  }

 private:
  std::mutex stopLock_;
  std::condition_variable stopped_;
  bool stop_ = false;
  std::thread thread_;
};

inline std::vector<uint8_t> FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The folder the worker saves its projects in ("Zuriva" in the documents folder).
inline fs::path RipsFolder() {
  TCHAR folder[kFolderPathUnits];
  File_ZurivaPath(folder, nullptr);
  const fs::path path = Str_Utf16ToUtf8(folder);
  fs::create_directories(path);
  return path;
}

inline fs::path QueuePath() { return Str_Utf16ToUtf8(File_ZurivaFilesPath()); }

class WorkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Workers started by a test stay headless, whatever display the test runs under.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    Reset();
    File_CreateSharedFolders(false);
    folder_ =
        melo_test::RunFolder("worker") / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(folder_);
  }
  void TearDown() override { Reset(); }

  static void Reset() {
    Zuriva_ResetForTests();  // waits for a rip still running before the engine is reset
    melo_test::ResetEngine();
    host::Clock_UseReal();
    File_InitFolderPaths();
    std::error_code ignored;
    fs::remove(QueuePath(), ignored);
  }

  fs::path folder_;
};

}  // namespace worker_test
