// The worker's job protocol and rip run inside the test process: the read throttle, the parent
// and heartbeat check, put-back, dropped inputs, the claim, the rip with its save, a refused
// input, a failed save, a finish-now request, the finishing steps' progress, a second job's start
// at 0 % and a job taken away while it is ripped.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "analysis/analysis_run.h"
#include "audio/audio_globals.h"
#include "audio/open_wave_file.h"
#include "common/written_files.h"
#include "platform/files/files.h"
#include "song/project_file.h"
#include "song/song_globals.h"
#include "worker/rip_run.h"
#include "worker/worker_globals.h"
#include "worker_fixture.h"

namespace {

using namespace worker_test;

constexpr int64_t kSecond = 1'000'000;

// A process id that no longer exists: a child that has ended and been collected.
int32_t DeadProcessId() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  return static_cast<int32_t>(child);
}

uint32_t HeartbeatInFile() {
  const std::vector<uint8_t> bytes = FileBytes(QueuePath());
  if (bytes.size() < 10) return 0;
  return bytes[6] | bytes[7] << 8 | bytes[8] << 16 | static_cast<uint32_t>(bytes[9]) << 24;
}

// What the open task's finishing steps reported: the percentage, then the step's code and the
// job's status in the queue file right after the report.
struct FinishingReport {
  int32_t percent;
  int code;
  int jobStatus;
  bool operator==(const FinishingReport&) const = default;
};
std::mutex g_reportsLock;
std::vector<FinishingReport> g_reports;

void RecordFinishingStep(int32_t percent) {
  ZurivaFinishingStep(percent);
  TCHAR text[kZurivaStepBufferUnits];
  const int code = GetZurivaStatus(text);
  const std::vector<ZurivaEntry> queue = ReadQueue();
  const std::lock_guard<std::mutex> hold(g_reportsLock);
  g_reports.push_back({percent, code, queue.empty() ? -1 : queue[0].status});
}

class ZurivaProtocol : public WorkerTest {
 protected:
  void SetUp() override {
    WorkerTest::SetUp();
    g_ZurivaParentRunning = [] { return true; };
    ASSERT_TRUE(Zuriva_Init());
  }

  ZurivaStatusCode Step() { return Zuriva_Step(buffer_); }
  std::string Text() const { return Str_Utf16ToUtf8(buffer_); }

  // Steps with the real clock until the worker exits (each step at most 0.4 s apart, as the
  // worker loop does); false when it has not within `seconds`.
  bool StepUntilExit(int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (Step() == kZurivaStepExit) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  // The first step and then a second one a second later: the first queue read.
  ZurivaStatusCode FirstRead() {
    host::Clock_InstallManual(5 * kSecond);
    Step();
    host::Clock_Advance(kSecond);
    const ZurivaStatusCode code = Step();
    host::Clock_UseReal();
    return code;
  }

  TCHAR buffer_[kZurivaStepBufferUnits] = {};
};

TEST_F(ZurivaProtocol, ReadsTheQueueAtMostOnceASecondAndExitsWhenThereIsNone) {
  host::Clock_InstallManual(5 * kSecond);
  EXPECT_EQ(Step(), 0);
  EXPECT_EQ(Text(), "Waiting");
  host::Clock_Advance(kSecond - 10'000);
  EXPECT_EQ(Step(), 0);
  EXPECT_FALSE(fs::exists(QueuePath()));  // not opened yet
  host::Clock_Advance(10'000);
  EXPECT_EQ(Step(), kZurivaStepExit);
  EXPECT_EQ(Text(), "Exiting ...");
  EXPECT_TRUE(fs::exists(QueuePath()));
  EXPECT_EQ(fs::file_size(QueuePath()), 0u);
  // Exiting is final.
  host::Clock_Advance(5 * kSecond);
  EXPECT_EQ(Step(), kZurivaStepExit);
}

TEST_F(ZurivaProtocol, AStaleHeartbeatOrNoApplicationLeavesEveryJobUntouched) {
  const fs::path input = folder_ / "a.wav";
  WriteToneWav(input, {440.0}, 0.2);
  // A job claimed under process id 0, which names no worker: an accepted first read puts it
  // back. Its output is one the worker may not write, so it is never claimed here.
  struct Case {
    uint32_t age;
    bool parent;
    bool touched;
  };
  for (const Case c : {Case{11, true, false}, Case{10, true, true}, Case{0, false, false}}) {
    Reset();
    g_ZurivaParentRunning = c.parent ? +[] { return true; } : +[] { return false; };
    ASSERT_TRUE(Zuriva_Init());
    WriteQueue({{input, folder_ / "elsewhere.qtl", 37, kZurivaOptionFromApp, 0}});
    static uint32_t heartbeat;
    heartbeat = HeartbeatInFile();
    static uint32_t age;
    age = c.age;
    g_ZurivaCalendarSeconds = [] { return static_cast<int64_t>(heartbeat) + age; };
    const std::vector<uint8_t> before = FileBytes(QueuePath());
    EXPECT_EQ(FirstRead(), kZurivaStepExit) << c.age;
    EXPECT_EQ(Text(), "Exiting ...");
    const std::vector<ZurivaEntry> after = ReadQueue();
    ASSERT_EQ(after.size(), 1u);
    if (c.touched) {
      EXPECT_EQ(after[0].status, kZurivaQueued) << c.age;
      EXPECT_EQ(HeartbeatInFile(), heartbeat);  // written back as read, never refreshed
    } else {
      EXPECT_EQ(FileBytes(QueuePath()), before) << c.age;
    }
  }
}

TEST_F(ZurivaProtocol, DropsAMissingInputPutsBackADeadWorkersJobAndRipsIt) {
  const fs::path input = folder_ / "Tune.wav";
  WriteToneWav(input, {261.63, 329.63, 392.0}, 0.4);
  const fs::path output = RipsFolder() / "Tune.qtl";
  WriteQueue({{folder_ / "missing.wav", RipsFolder() / "Missing.qtl"},
              {input, output, 37, kZurivaOptionFromApp, DeadProcessId()}});
  EXPECT_EQ(FirstRead(), 0);
  EXPECT_EQ(Text().rfind("Ripping 'Tune' - ", 0), 0u) << Text();
  // Claimed at 0 % by this process; the missing input is gone from the file.
  std::vector<ZurivaEntry> queue = ReadQueue();
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(Str_Utf16ToUtf8(queue[0].inputPath), input.string());
  EXPECT_LE(queue[0].status, 99);
  EXPECT_EQ(queue[0].processId, getpid());

  ASSERT_TRUE(StepUntilExit(120));
  queue = ReadQueue();
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue[0].status, kZurivaFinished);
  ASSERT_TRUE(fs::exists(output));
  TLResetSongForTests();
  ASSERT_EQ(TLOpenProject(Wide(output).c_str(), false, false, false, -1), 0);
  EXPECT_GT(g_TLTracks[0].lists[0].count, 0u);
}

TEST_F(ZurivaProtocol, RefusedAudioIsReportedAndTakenOffTheQueue) {
  const fs::path input = folder_ / "noise.wav";
  std::ofstream(input) << "this is no wave file at all";
  WriteQueue({{input, RipsFolder() / "noise.qtl"}});
  EXPECT_EQ(FirstRead(), 0);
  // The engine's reason, then that the job has left the queue.
  EXPECT_EQ(Zuriva_AlertCountForTests(), 2);
  EXPECT_NE(Str_Utf16ToUtf8(Zuriva_LastAlertForTests()).find("'noise' cannot be ripped"), std::string::npos);
  EXPECT_TRUE(ReadQueue().empty());
  ASSERT_TRUE(StepUntilExit(10));
}

TEST_F(ZurivaProtocol, AFailedSaveLeavesTheJobUnfinished) {
  const fs::path input = folder_ / "Tune.wav";
  WriteToneWav(input, {440.0, 523.25}, 0.4);
  const fs::path output = RipsFolder() / "Blocked.qtl";
  WriteQueue({{input, output}});
  EXPECT_EQ(FirstRead(), 0);
  {
    // The save cannot be written whole: no file may grow past 2 KiB (the queue stays smaller).
    const melo_test::FileSizeLimit limit(2048);
    ASSERT_TRUE(limit.Set());
    ASSERT_TRUE(StepUntilExit(120));
  }
  const std::vector<ZurivaEntry> queue = ReadQueue();
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_LT(queue[0].status, kZurivaFinished);
  EXPECT_EQ(queue[0].processId, getpid());
  EXPECT_FALSE(fs::exists(output));
  EXPECT_NE(Str_Utf16ToUtf8(Zuriva_LastAlertForTests()).find("could not be saved"), std::string::npos);
  EXPECT_TRUE(melo_test::TemporariesIn(RipsFolder()).empty());
}

TEST_F(ZurivaProtocol, AJobWithAnOutputOutsideTheRipsFolderIsLeftAlone) {
  const fs::path input = folder_ / "Tune.wav";
  WriteToneWav(input, {440.0}, 0.2);
  WriteQueue({{input, RipsFolder() / ".." / "Escaped.qtl"}, {input, folder_ / "Song.qtl"}});
  const std::vector<uint8_t> before = FileBytes(QueuePath());
  EXPECT_EQ(FirstRead(), kZurivaStepExit);
  EXPECT_EQ(FileBytes(QueuePath()), before);
}

// A queued job naming the project of another job, finished or being ripped, is never claimed: the
// other job's rip is not written over.
TEST_F(ZurivaProtocol, AJobNamingAnotherJobsProjectIsNeverClaimed) {
  const fs::path input = folder_ / "Tune.wav";
  WriteToneWav(input, {440.0}, 0.2);
  const fs::path done = RipsFolder() / "Done.qtl";
  std::ofstream(done) << "finished project";
  for (const uint8_t ownerStatus : {kZurivaFinished, uint8_t{40}}) {
    SCOPED_TRACE(static_cast<int>(ownerStatus));
    Reset();
    g_ZurivaParentRunning = [] { return true; };
    ASSERT_TRUE(Zuriva_Init());
    // The owner is claimed by this process, so that it is not put back as a dead worker's job.
    WriteQueue({{folder_ / "first.wav", done, ownerStatus, kZurivaOptionFromApp, getpid()}, {input, done}});
    const std::vector<uint8_t> before = FileBytes(QueuePath());
    EXPECT_EQ(FirstRead(), kZurivaStepExit);
    EXPECT_EQ(FileBytes(QueuePath()), before);
    const std::vector<uint8_t> kept = FileBytes(done);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "finished project");
  }
}

TEST_F(ZurivaProtocol, FinishNowShowsFinishingAndSavesTheShortenedResult) {
  const fs::path input = folder_ / "Long.wav";
  WriteToneWav(input, {220.0, 330.0, 440.0, 550.0, 660.0, 770.0, 880.0, 990.0}, 2.0);
  const fs::path output = RipsFolder() / "Long.qtl";
  WriteQueue({{input, output}});
  EXPECT_EQ(FirstRead(), 0);
  // The application asks for the job to finish now.
  FILE* file = nullptr;
  ASSERT_TRUE(ReadZurivaQueue(&file));
  g_ZurivaEntries[0].options |= kZurivaOptionFinishNow;
  ASSERT_TRUE(WriteZurivaQueue(file));
  bool finishing = false;
  for (int i = 0; i < 100 && !finishing; ++i) {
    finishing = Step() == kZurivaStepFinishing;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(finishing);
  EXPECT_EQ(Text(), "Finishing 'Long' ...");
  ASSERT_TRUE(StepUntilExit(120));
  EXPECT_EQ(ReadQueue().at(0).status, kZurivaFinished);
  EXPECT_TRUE(fs::exists(output));
}

TEST_F(ZurivaProtocol, TheFinishingStepsReport91Then94Then97) {
  g_reports.clear();
  g_TLOpenFinishingStep = RecordFinishingStep;
  const fs::path input = folder_ / "Chord.wav";
  WriteToneWav(input, {261.63, 329.63, 392.0}, 1.0);
  const fs::path output = RipsFolder() / "Chord.qtl";
  WriteQueue({{input, output}});
  EXPECT_EQ(FirstRead(), 0);
  ASSERT_TRUE(StepUntilExit(120));
  g_TLOpenFinishingStep = ZurivaFinishingStep;
  const std::vector<FinishingReport> expected = {{91, 91, 91}, {94, 94, 94}, {97, 97, 97}};
  EXPECT_EQ(g_reports, expected);
  EXPECT_EQ(ReadQueue().at(0).status, kZurivaFinished);
  EXPECT_TRUE(fs::exists(output));
}

// The second job of one worker starts at 0 %, whatever the analysis of the first one left. The
// second job's open task is held before it plans its analysis (the test holds the wave file
// lock), so its rip task's first report can only come from what the first job left behind; the
// clock stands still between queue reads, so that report is the only one.
TEST_F(ZurivaProtocol, TheNextJobStartsAtZeroPercent) {
  const fs::path first = folder_ / "First.wav";
  const fs::path second = folder_ / "Second.wav";
  WriteToneWav(first, {261.63, 329.63, 392.0}, 1.0);
  WriteToneWav(second, {440.0}, 0.5);
  WriteQueue({{first, RipsFolder() / "First.qtl"}});
  host::Clock_InstallManual(5 * kSecond);
  Step();
  host::Clock_Advance(kSecond);
  EXPECT_EQ(Step(), 0);
  ASSERT_TRUE(g_Zuriva.ripRunning);
  for (int i = 0; i < 1200 && g_Zuriva.ripRunning; ++i) {
    Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_FALSE(g_Zuriva.ripRunning);
  EXPECT_EQ(ReadQueue().at(0).status, kZurivaFinished);
  EXPECT_GT(TLGetAnalysisProgress(), 0.0f);  // what the first job's analysis left

  Mutex_Lock(&TLWaveFileLock, kWaitForever);
  WriteQueue({{second, RipsFolder() / "Second.qtl"}});
  host::Clock_Advance(kSecond);
  EXPECT_EQ(Step(), 0);
  ASSERT_TRUE(g_Zuriva.ripRunning);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(Step(), 0);
  EXPECT_EQ(Text(), "Ripping 'Second' - 0%");
  EXPECT_EQ(ReadQueue().at(0).status, 0);
  Mutex_Unlock(&TLWaveFileLock);

  host::Clock_UseReal();
  ASSERT_TRUE(StepUntilExit(120));
  EXPECT_EQ(ReadQueue().at(0).status, kZurivaFinished);
}

TEST_F(ZurivaProtocol, AJobTakenOffTheQueueWhileRippingEndsWithoutAResult) {
  const fs::path input = folder_ / "Long.wav";
  WriteToneWav(input, {220.0, 330.0, 440.0, 550.0, 660.0, 770.0, 880.0, 990.0}, 2.0);
  const fs::path output = RipsFolder() / "Gone.qtl";
  WriteQueue({{input, output}});
  EXPECT_EQ(FirstRead(), 0);
  WriteQueue({});  // the application cancelled the rip
  ASSERT_TRUE(StepUntilExit(120));
  EXPECT_FALSE(fs::exists(output));
  EXPECT_TRUE(ReadQueue().empty());
}

}  // namespace
