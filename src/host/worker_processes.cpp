// Launching the ripping worker from the application's folder, finding its processes in /proc,
// killing them and reaping finished ones.
#include "host/worker_processes.h"

#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

extern char** environ;

namespace host {
namespace {

std::mutex g_launchedLock;
std::set<pid_t> g_launched;  // started here and not reaped yet

// The canonical path of `path`, or `path` itself when it cannot be resolved.
std::string Canonical(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

bool Launched(pid_t pid) {
  std::lock_guard<std::mutex> hold(g_launchedLock);
  return g_launched.count(pid) != 0;
}

// The home folder a process was started with ("" without one); nullopt when its environment
// cannot be read (another user's process).
std::optional<std::string> HomeOf(const std::string& procEntry) {
  std::ifstream environment(procEntry + "/environ", std::ios::binary);
  if (!environment) return std::nullopt;
  std::string entry;
  while (std::getline(environment, entry, '\0')) {
    if (entry.rfind("HOME=", 0) == 0) return entry.substr(5);
  }
  return environment.eof() ? std::optional<std::string>("") : std::nullopt;
}

// The pids of live processes whose /proc/<pid>/exe names `canonical` and that serve this
// process's folders: started by this user with the same home folder (a worker of another user
// or home works on another queue). A zombie has no executable link and is never listed.
std::vector<pid_t> ProcessesOf(const std::string& canonical) {
  const char* ownHome = std::getenv("HOME");
  const std::string home = ownHome != nullptr ? ownHome : "";
  std::vector<pid_t> found;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return found;
  while (const dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != 0 || pid <= 0) continue;
    const std::string link = std::string("/proc/") + entry->d_name + "/exe";
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    if (length <= 0) continue;
    if (canonical != std::string(target, static_cast<size_t>(length))) continue;
    // Our own children are ours, also in the moment after their start when their environment
    // cannot be read yet.
    if (Launched(static_cast<pid_t>(pid))) {
      found.push_back(static_cast<pid_t>(pid));
      continue;
    }
    struct stat owner {};
    if (::stat((std::string("/proc/") + entry->d_name).c_str(), &owner) != 0 || owner.st_uid != ::getuid())
      continue;
    if (HomeOf(std::string("/proc/") + entry->d_name) != home) continue;
    found.push_back(static_cast<pid_t>(pid));
  }
  ::closedir(proc);
  return found;
}

}  // namespace

pid_t LaunchWorker(const std::string& executable) {
  const std::string::size_type slash = executable.rfind('/');
  std::string name = slash == std::string::npos ? executable : executable.substr(slash + 1);
  char* arguments[] = {name.data(), nullptr};
  posix_spawnattr_t attributes;
  if (::posix_spawnattr_init(&attributes) != 0) return -1;
  // Its own session: the worker does not go away with the application's terminal.
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t child = -1;
  const int result = ::posix_spawn(&child, executable.c_str(), nullptr, &attributes, arguments, environ);
  ::posix_spawnattr_destroy(&attributes);
  if (result != 0) return -1;
  std::lock_guard<std::mutex> hold(g_launchedLock);
  g_launched.insert(child);
  return child;
}

void ReapWorkers() {
  std::lock_guard<std::mutex> hold(g_launchedLock);
  for (auto it = g_launched.begin(); it != g_launched.end();) {
    int status = 0;
    const pid_t result = ::waitpid(*it, &status, WNOHANG);
    // Ended and collected, or no longer our child at all (collected elsewhere).
    it = result == *it || (result < 0 && errno == ECHILD) ? g_launched.erase(it) : std::next(it);
  }
}

pid_t FindRunningProcess(const std::string& executable) {
  const std::vector<pid_t> found = ProcessesOf(Canonical(executable));
  return found.empty() ? 0 : found.front();
}

int CountWorkers(const std::string& executable) {
  ReapWorkers();
  return static_cast<int>(ProcessesOf(Canonical(executable)).size());
}

int TerminateWorkers(const std::string& executable) {
  ReapWorkers();
  const std::vector<pid_t> running = ProcessesOf(Canonical(executable));
  int signalled = 0;
  for (pid_t pid : running) {
    if (::kill(pid, SIGKILL) == 0) ++signalled;
  }
  std::lock_guard<std::mutex> hold(g_launchedLock);
  for (pid_t pid : running) {
    if (g_launched.count(pid) == 0) continue;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    g_launched.erase(pid);
  }
  return signalled;
}

int UnreapedWorkerCount() {
  std::lock_guard<std::mutex> hold(g_launchedLock);
  return static_cast<int>(g_launched.size());
}

}  // namespace host
