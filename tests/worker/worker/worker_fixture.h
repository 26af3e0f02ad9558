// Shared fixtures of the worker's tests: tone WAV files, the ripping queue written as the
// application writes it, and a test base that puts the worker's state back.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/run_folder.h"
#include "host/clock.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "song/rip_list.h"
#include "song/rip_queue_file.h"
#include "song/ripping_jobs.h"
#include "song/song_globals.h"
#include "worker/zuriva_text.h"
#include "worker/zuriva_worker.h"

namespace worker_test {

namespace fs = std::filesystem;

inline std::u16string Wide(const fs::path& path) { return Str_Utf8ToUtf16(path.string()); }

// A 16-bit mono PCM file at 44,100 Hz: notes of `frequencies` one after another, each
// `noteSeconds` long, with harmonics so that the analysis finds each as one note.
inline void WriteToneWav(const fs::path& path, const std::vector<double>& frequencies, double noteSeconds) {
  constexpr uint32_t kRate = 44100;
  const auto perNote = static_cast<uint32_t>(noteSeconds * kRate);
  std::vector<int16_t> samples;
  samples.reserve(static_cast<size_t>(perNote) * frequencies.size());
  for (double frequency : frequencies) {
    for (uint32_t i = 0; i < perNote; ++i) {
      const double t = static_cast<double>(i) / kRate;
      const double envelope = std::min(1.0, std::min(i, perNote - i) / 441.0);
      double value = 0.0;
      for (int h = 1; h <= 4; ++h) value += std::sin(2.0 * M_PI * frequency * h * t) / (h * h);
      samples.push_back(static_cast<int16_t>(9000.0 * envelope * value));
    }
  }
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&out](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&out](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  u32(36 + dataBytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(kRate);
  u32(kRate * 2);
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(dataBytes);
  out.write(reinterpret_cast<const char*>(samples.data()), dataBytes);
}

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
    File_InitFolderPaths();
    File_CreateSharedFolders(false);
    Reset();
    folder_ =
        melo_test::RunFolder("worker") / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(folder_);
  }
  void TearDown() override { Reset(); }

  static void Reset() {
    Zuriva_ResetForTests();
    host::Clock_UseReal();
    TLResetZurivaFilesForTests();
    TLResetSongForTests();
    Zuriva_ResetAlertsForTests();
    std::error_code ignored;
    fs::remove(QueuePath(), ignored);
  }

  fs::path folder_;
};

}  // namespace worker_test
