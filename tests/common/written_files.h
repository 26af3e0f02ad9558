// Test helpers about files being written: a file-size limit on the test process, and the
// temporaries that writers leave in a folder.
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/temporary_files.h"

namespace melo_test {

// While it lives, no write makes any file of this process grow past `bytes` (the soft
// RLIMIT_FSIZE, which binds root too): such a write fails with EFBIG, SIGXFSZ being ignored as
// the programs ignore it. The earlier limit and signal action come back at the end.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &action_);
    getrlimit(RLIMIT_FSIZE, &earlier_);
    const rlimit limit = {bytes, earlier_.rlim_max};
    set_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &earlier_);
    sigaction(SIGXFSZ, &action_, nullptr);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool Set() const { return set_; }

 private:
  struct sigaction action_ {};
  rlimit earlier_{};
  bool set_ = false;
};

// The names of the writers' temporaries (host::IsTemporaryLeaf) in `folder`, links included.
inline std::vector<std::string> TemporariesIn(const std::filesystem::path& folder) {
  std::vector<std::string> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string leaf = entry.path().filename().string();
    if (host::IsTemporaryLeaf(leaf)) found.push_back(leaf);
  }
  return found;
}

}  // namespace melo_test
