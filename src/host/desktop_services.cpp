// Spawning a detached helper program without a shell, and the alert beep.
#include "host/desktop_services.h"

#include <gdk/gdk.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace host {

bool SpawnDetached(const std::vector<std::string>& argv) {
  if (argv.empty() || argv.front().empty()) {
    return false;
  }
  std::vector<char*> arguments;
  arguments.reserve(argv.size() + 1);
  for (const std::string& argument : argv) {
    arguments.push_back(const_cast<char*>(argument.c_str()));
  }
  arguments.push_back(nullptr);

  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) {
    return false;
  }
  // Its own session: the opened program does not go away with our terminal.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t child = 0;
  const int result = posix_spawnp(&child, arguments.front(), nullptr, &attributes, arguments.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (result != 0) {
    return false;
  }
  std::thread([child] {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

void Beep() {
  if (GdkDisplay* display = gdk_display_get_default()) {
    gdk_display_beep(display);
    return;
  }
  if (::isatty(STDERR_FILENO) == 1) {
    const char bell = '\a';
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, &bell, 1);
  }
}

}  // namespace host
