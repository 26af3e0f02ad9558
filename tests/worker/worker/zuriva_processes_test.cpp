// The worker program as the application runs it: started through the application's launcher,
// several at once, one killed in the middle of a job.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "host/worker_processes.h"
#include "song/project_file.h"
#include "song/song_globals.h"
#include "worker_fixture.h"

extern char** environ;

namespace {

using namespace worker_test;

// A stand-in for the running application: a process whose executable is called "melograver"
// (a copy of sleep), which is all the workers' parent check looks for.
class FakeApplication {
 public:
  explicit FakeApplication(const fs::path& folder) {
    const fs::path program = folder / "melograver";
    fs::create_directories(folder);
    fs::copy_file("/bin/sleep", program, fs::copy_options::overwrite_existing);
    std::string name = "melograver";
    std::string seconds = "600";
    char* arguments[] = {name.data(), seconds.data(), nullptr};
    if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, arguments, environ) != 0) pid_ = -1;
  }
  ~FakeApplication() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  bool Running() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

// Sends the test process's standard error (which the workers inherit) into a file meanwhile.
class CapturedStderr {
 public:
  explicit CapturedStderr(const fs::path& path) : path_(path) {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
    dup2(fd, STDERR_FILENO);
    close(fd);
  }
  ~CapturedStderr() { Restore(); }
  std::string Restore() {
    if (saved_ >= 0) {
      std::fflush(stderr);
      dup2(saved_, STDERR_FILENO);
      close(saved_);
      saved_ = -1;
    }
    std::ifstream in(path_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  fs::path path_;
  int saved_ = -1;
};

// Waits for a worker this process started; its exit status, or -1 when it has not ended within
// `seconds` (it is then killed).
int WaitForWorker(pid_t pid, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  while (std::chrono::steady_clock::now() < end) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

// Whether `pid` is a zombie child of this process.
bool IsZombie(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// Waits until `worker` has claimed the queue's only job (status below 100 with its pid).
bool WaitForClaim(pid_t worker) {
  for (int i = 0; i < 600; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::vector<ZurivaEntry> queue = ReadQueue();
    if (queue.size() == 1 && queue[0].status <= 99 && queue[0].processId == worker) return true;
  }
  return false;
}

void ExpectProjectWithNotes(const fs::path& output) {
  ASSERT_TRUE(fs::exists(output)) << output;
  TLResetSongForTests();
  ASSERT_EQ(TLOpenProject(Wide(output).c_str(), false, false, false, -1), 0) << output;
  EXPECT_GT(g_TLTracks[0].lists[0].count, 0u) << output;
}

class ZurivaProcesses : public WorkerTest {};

TEST_F(ZurivaProcesses, ThreeWorkersRipFiveJobsEachOnce) {
  FakeApplication application(folder_ / "app");
  ASSERT_TRUE(application.Running());
  std::vector<QueuedJob> jobs;
  const double roots[] = {261.63, 293.66, 329.63, 349.23, 392.0};
  for (int i = 0; i < 5; ++i) {
    const std::string name = "Tune" + std::to_string(i + 1);
    WriteToneWav(folder_ / (name + ".wav"), {roots[i], roots[i] * 1.5, roots[i] * 2}, 0.5);
    jobs.push_back({folder_ / (name + ".wav"), RipsFolder() / (name + ".qtl"), kZurivaQueued,
                    kZurivaOptionFromApp | kZurivaOptionParallel});
  }
  WriteQueue(jobs);
  HeartbeatKeeper heartbeat;

  CapturedStderr captured(folder_ / "stderr.txt");
  std::vector<pid_t> workers;
  for (int i = 0; i < 3; ++i) workers.push_back(host::LaunchWorker(MELO_VEYRA_ZURIVA));
  std::vector<int> statuses;
  for (pid_t pid : workers) statuses.push_back(pid > 0 ? WaitForWorker(pid, 240) : -2);
  const std::string log = captured.Restore();
  for (int status : statuses) EXPECT_EQ(status, 0) << log;
  host::ReapWorkers();
  EXPECT_EQ(host::UnreapedWorkerCount(), 0);
  for (pid_t pid : workers) EXPECT_FALSE(IsZombie(pid));

  // Each job was claimed by one worker only, once: a claim is a worker's first "Ripping" line of
  // a job after a line about anything else (a fast rip may be past 0 % before the line is shown).
  std::map<std::string, std::set<std::string>> rippers;
  std::map<std::string, int> claims;
  std::map<std::string, std::string> ripping;  // pid -> the job its last line was about
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    // veyra-zuriva[<pid>]: Ripping '<name>' - <p>%...
    const std::string prefix = "veyra-zuriva[";
    const size_t pidEnd = line.find("]: ");
    if (line.rfind(prefix, 0) != 0 || pidEnd == std::string::npos) continue;
    const std::string pid = line.substr(prefix.size(), pidEnd - prefix.size());
    const std::string ripsPrefix = "]: Ripping '";
    const size_t nameEnd = line.find("' - ", pidEnd);
    if (line.compare(pidEnd, ripsPrefix.size(), ripsPrefix) != 0 || nameEnd == std::string::npos) {
      ripping[pid].clear();
      continue;
    }
    const size_t nameAt = pidEnd + ripsPrefix.size();
    const std::string name = line.substr(nameAt, nameEnd - nameAt);
    rippers[name].insert(pid);
    if (ripping[pid] != name) ++claims[name];
    ripping[pid] = name;
  }
  const std::vector<ZurivaEntry> queue = ReadQueue();
  ASSERT_EQ(queue.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    const std::string name = "Tune" + std::to_string(i + 1);
    EXPECT_EQ(queue[i].status, kZurivaFinished) << name;
    EXPECT_EQ(rippers[name].size(), 1u) << name << "\n" << log;
    EXPECT_EQ(claims[name], 1) << name;
    ExpectProjectWithNotes(jobs[i].output);
  }
}

TEST_F(ZurivaProcesses, AKilledWorkersJobIsPutBackAndFinishedByTheNext) {
  FakeApplication application(folder_ / "app");
  ASSERT_TRUE(application.Running());
  const fs::path input = folder_ / "Long.wav";
  WriteToneWav(input, {220.0, 277.18, 329.63, 440.0, 554.37, 659.25, 880.0, 1108.73}, 2.0);
  const fs::path output = RipsFolder() / "Long.qtl";
  WriteQueue({{input, output}});
  HeartbeatKeeper heartbeat;

  CapturedStderr captured(folder_ / "stderr.txt");
  const pid_t first = host::LaunchWorker(MELO_VEYRA_ZURIVA);
  ASSERT_GT(first, 0);
  // Killed once it has claimed the job.
  ASSERT_TRUE(WaitForClaim(first));
  kill(first, SIGKILL);
  EXPECT_EQ(WaitForWorker(first, 30), 128 + SIGKILL);
  EXPECT_FALSE(fs::exists(output));

  const pid_t second = host::LaunchWorker(MELO_VEYRA_ZURIVA);
  ASSERT_GT(second, 0);
  const int status = WaitForWorker(second, 240);
  const std::string log = captured.Restore();
  EXPECT_EQ(status, 0) << log;
  const std::vector<ZurivaEntry> queue = ReadQueue();
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue[0].status, kZurivaFinished);
  EXPECT_EQ(queue[0].processId, second);
  ExpectProjectWithNotes(output);
  host::ReapWorkers();
  EXPECT_EQ(host::UnreapedWorkerCount(), 0);
}

TEST_F(ZurivaProcesses, QuitsOnSigtermWhileRipping) {
  FakeApplication application(folder_ / "app");
  ASSERT_TRUE(application.Running());
  const fs::path input = folder_ / "Long.wav";
  WriteToneWav(input, {220.0, 277.18, 329.63, 440.0, 554.37, 659.25, 880.0, 1108.73}, 2.0);
  WriteQueue({{input, RipsFolder() / "Long.qtl"}});
  HeartbeatKeeper heartbeat;
  CapturedStderr captured(folder_ / "stderr.txt");
  const pid_t worker = host::LaunchWorker(MELO_VEYRA_ZURIVA);
  ASSERT_GT(worker, 0);
  ASSERT_TRUE(WaitForClaim(worker));
  kill(worker, SIGTERM);
  // The quit is noticed within a loop pass; the wait is generous for a loaded machine.
  EXPECT_EQ(WaitForWorker(worker, 30), 0) << captured.Restore();
  host::ReapWorkers();
}

}  // namespace
