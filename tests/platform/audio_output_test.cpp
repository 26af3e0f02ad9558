// The audio output queues: the pull of buffers on the file back end paced by a manual clock, the
// file back end as fast as possible, the null back end at real time, stops that never hang and
// a named ALSA device that does not exist.
#include "host/audio_output.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/test_support.h"
#include "common/wait_until.h"
#include "common/written_files.h"
#include "host/clock.h"

namespace {

namespace out = host::audio;
namespace fs = std::filesystem;

constexpr double kRate = 8000.0;
constexpr uint32_t kFrames = 800;  // 0.1 s per buffer

// Buffers filled with a running count (mono), so the WAV shows their order. The fill callback
// refills and re-enqueues until `total` buffers were queued, then asks for a stop after them.
struct Feeder {
  std::atomic<int> fills{0};
  std::atomic<int> queuedBuffers{0};
  std::atomic<int> listenerStops{0};
  int total = 0;
  int16_t next = 0;

  void Fill(out::OutputQueue* queue, out::OutputBuffer* buffer) {
    auto* samples = static_cast<int16_t*>(buffer->data);
    for (uint32_t i = 0; i < buffer->capacity / 2; ++i) samples[i] = next++;
    buffer->byteSize = buffer->capacity;
    EXPECT_TRUE(out::Output_Enqueue(queue, buffer));
    if (++queuedBuffers == total) out::Output_Stop(queue, false);
  }
  static void OnFill(void* user, out::OutputQueue* queue, out::OutputBuffer* buffer) {
    auto* self = static_cast<Feeder*>(user);
    ++self->fills;
    if (self->queuedBuffers < self->total) self->Fill(queue, buffer);
  }
  static void OnRunning(void* user, out::OutputQueue*, bool running) {
    if (!running) ++static_cast<Feeder*>(user)->listenerStops;
  }
};

std::vector<int16_t> WavSamples(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> samples;
  if (bytes.size() < 44 || std::memcmp(bytes.data(), "RIFF", 4) != 0) return samples;
  samples.resize((bytes.size() - 44) / 2);
  std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
  return samples;
}

class AudioOutputTest : public testing::Test {
 protected:
  void SetUp() override {
    out::Output_ResetForTests();
    fs::create_directories(Folder());
  }
  void TearDown() override {
    host::Clock_UseReal();
    out::Output_ResetForTests();
  }
  static fs::path Folder() { return melo_test::TestHome() / "audio_output"; }

  // A queue with three primed buffers of the feeder.
  out::OutputQueue* Primed(Feeder& feeder, int total) {
    feeder.total = total;
    out::OutputQueue* queue = out::Output_NewQueue({kRate, 1}, Feeder::OnFill, &feeder);
    EXPECT_NE(queue, nullptr);
    out::Output_SetRunningListener(queue, Feeder::OnRunning, &feeder);
    for (int i = 0; i < 3 && feeder.queuedBuffers < total; ++i) {
      feeder.Fill(queue, out::Output_AllocateBuffer(queue, kFrames * 2));
    }
    return queue;
  }
};

// With a manual clock the file back end plays a buffer only when the clock has passed its end:
// the pull hands each buffer back in turn, the position follows the clock inside a buffer, and
// the WAV holds every buffer once, in order.
TEST_F(AudioOutputTest, FileBackEndPullsBuffersAtTheInjectedClocksPace) {
  host::Clock_InstallManual(1'000'000);
  const fs::path wav = Folder() / "paced.wav";
  out::Output_SelectBackend(out::OutputBackend::kFile, wav.string(), out::OutputPacing::kClock);
  Feeder feeder;
  out::OutputQueue* queue = Primed(feeder, 5);
  EXPECT_EQ(out::Output_SetDevice(queue, ""), out::OutputDeviceResult::kOk);
  ASSERT_TRUE(out::Output_Start(queue));
  EXPECT_TRUE(out::Output_IsRunning(queue));

  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(feeder.fills.load(), 0);  // the clock stands still: nothing has played
  EXPECT_EQ(out::Output_PlayedFrames(queue), 0);
  host::Clock_Advance(50'000);  // half of the first buffer
  EXPECT_EQ(out::Output_PlayedFrames(queue), kFrames / 2);
  host::Clock_Advance(50'000);
  ASSERT_TRUE(melo_test::WaitUntil([&] { return feeder.fills == 1; }, 2000));
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(feeder.fills.load(), 1);  // three in flight: one back, refilled
  EXPECT_EQ(feeder.queuedBuffers.load(), 4);
  for (int i = 0; i < 4; ++i) host::Clock_Advance(100'000);
  ASSERT_TRUE(melo_test::WaitUntil([&] { return feeder.listenerStops == 1; }, 2000));
  EXPECT_FALSE(out::Output_IsRunning(queue));
  EXPECT_EQ(out::Output_PlayedFrames(queue), 5 * kFrames);
  out::Output_Dispose(queue);

  const std::vector<int16_t> samples = WavSamples(wav);
  ASSERT_EQ(samples.size(), 5u * kFrames);
  for (size_t i = 0; i < samples.size(); ++i) ASSERT_EQ(samples[i], static_cast<int16_t>(i)) << i;
  EXPECT_FALSE(fs::exists(wav.string() + ".tmp"));
}

// As fast as possible: 50 buffers (5 s of audio) are written without waiting on any clock.
TEST_F(AudioOutputTest, FileBackEndAsFastAsPossibleWritesEveryBuffer) {
  host::Clock_InstallManual(0);  // never advanced
  const fs::path wav = Folder() / "fast.wav";
  out::Output_SelectBackend(out::OutputBackend::kFile, wav.string(), out::OutputPacing::kAsFastAsPossible);
  Feeder feeder;
  out::OutputQueue* queue = Primed(feeder, 50);
  ASSERT_TRUE(out::Output_Start(queue));
  ASSERT_TRUE(melo_test::WaitUntil([&] { return feeder.listenerStops == 1; }, 5000));
  EXPECT_EQ(out::Output_PlayedFrames(queue), 50 * kFrames);
  out::Output_Dispose(queue);
  EXPECT_EQ(WavSamples(wav).size(), 50u * kFrames);
}

// The file back end's WAV replaces its file only when whole: a link planted at the name beside
// it is never written through, and a write that fails (a file-size limit) keeps the older file and
// leaves no temporary.
TEST_F(AudioOutputTest, FileBackEndReplacesItsFileOnlyWhenWholeAndNeverThroughALink) {
  host::Clock_InstallManual(0);
  const fs::path wav = Folder() / "played.wav";
  const fs::path victim = Folder() / "victim";
  std::ofstream(victim) << "victim";
  fs::remove(fs::path(wav.string() + ".tmp"));
  fs::create_symlink(victim, wav.string() + ".tmp");
  struct Case {
    const char* name;
    rlim_t sizeLimit;  // 0: none
    size_t samples;    // in the file after the play; 0: the older file kept
  };
  for (const Case& c : {Case{"written", 0, 20u * kFrames}, Case{"the disk is full", 4096, 0}}) {
    SCOPED_TRACE(c.name);
    std::ofstream(wav, std::ios::trunc) << "older";
    out::Output_SelectBackend(out::OutputBackend::kFile, wav.string(), out::OutputPacing::kAsFastAsPossible);
    Feeder feeder;
    {
      std::unique_ptr<melo_test::FileSizeLimit> limit;
      if (c.sizeLimit != 0) limit = std::make_unique<melo_test::FileSizeLimit>(c.sizeLimit);
      out::OutputQueue* queue = Primed(feeder, 20);
      ASSERT_TRUE(out::Output_Start(queue));
      ASSERT_TRUE(melo_test::WaitUntil([&] { return feeder.listenerStops == 1; }, 5000));
      out::Output_Dispose(queue);
    }
    EXPECT_EQ(WavSamples(wav).size(), c.samples);
    if (c.samples == 0) {
      std::ifstream in(wav);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "older");
    }
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "victim");
    EXPECT_TRUE(fs::is_symlink(wav.string() + ".tmp"));
    EXPECT_TRUE(melo_test::TemporariesIn(Folder()).empty());
  }
}

// The null back end has no device, consumes the buffers at real time and stops at once when told,
// whether it is playing, waiting for a buffer or never started.
TEST_F(AudioOutputTest, NullBackEndAdvancesAtRealTimeAndNeverHangs) {
  Feeder feeder;
  out::OutputQueue* queue = Primed(feeder, 3);
  EXPECT_EQ(out::Output_QueueBackend(queue), out::OutputBackend::kNull);
  EXPECT_EQ(out::Output_SetDevice(queue, ""), out::OutputDeviceResult::kNoDevice);
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(out::Output_Start(queue));
  ASSERT_TRUE(melo_test::WaitUntil([&] { return feeder.listenerStops == 1; }, 3000));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_GE(seconds, 0.28);  // three buffers of 0.1 s
  EXPECT_EQ(out::Output_PlayedFrames(queue), 3 * kFrames);
  out::Output_Dispose(queue);

  struct Case {
    const char* what;
    bool start;
    int buffers;
  };
  const Case cases[] = {{"playing", true, 1000}, {"never started", false, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Feeder other;
    out::OutputQueue* q = Primed(other, c.buffers);
    if (c.start) {
      ASSERT_TRUE(out::Output_Start(q));
    }
    const auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(out::Output_Stop(q, true));
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count(), 0.5);
    EXPECT_FALSE(out::Output_IsRunning(q));
    EXPECT_EQ(other.listenerStops.load(), c.start ? 1 : 0);
    EXPECT_FALSE(out::Output_Start(q));  // a stopped queue never restarts
    out::Output_Dispose(q);
  }
}

// A named ALSA device that does not exist is refused (nothing plays); the queue is not moved to the
// null back end, unlike a machine without any device.
TEST_F(AudioOutputTest, AMissingNamedAlsaDeviceIsRefused) {
  out::Output_SelectBackend(out::OutputBackend::kAlsa);
  EXPECT_EQ(out::Output_DefaultDeviceUid(), "default");
  Feeder feeder;
  out::OutputQueue* queue = out::Output_NewQueue({kRate, 1}, Feeder::OnFill, &feeder);
  EXPECT_EQ(out::Output_SetDevice(queue, "melograver_no_such_device"), out::OutputDeviceResult::kFailed);
  EXPECT_EQ(out::Output_QueueBackend(queue), out::OutputBackend::kAlsa);
  out::Output_Dispose(queue);
  EXPECT_EQ(out::Output_NewQueue({0.0, 1}, Feeder::OnFill, &feeder), nullptr);
  EXPECT_EQ(out::Output_NewQueue({kRate, 0}, Feeder::OnFill, &feeder), nullptr);
}

}  // namespace
