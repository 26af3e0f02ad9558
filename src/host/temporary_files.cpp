// Making temporary files beside their targets and sweeping stale ones.
#include "host/temporary_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <random>
#include <utility>

namespace host {
namespace {

// A full name is 27 characters, such as ".~melo-0123456789abcdef.tmp". IsTemporaryLeaf and
// CreateTemporaryBeside share these parts; the "%016llx" format must stay in step with `kDigits`.
constexpr std::string_view kLeafStart = ".~melo-";
constexpr std::string_view kLeafEnd = ".tmp";
constexpr size_t kDigits = 16;
constexpr int kNameTries = 8;

uint64_t RandomWord() {
  uint64_t word = 0;
  if (getrandom(&word, sizeof word, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof word)) return word;
  // No kernel randomness yet (early boot): the library's source is still unpredictable enough
  // for a name that O_EXCL protects anyway.
  std::random_device device;
  return (static_cast<uint64_t>(device()) << 32) ^ device();
}

// "a/b.txt" gives "a", "b.txt" gives "." and "/b.txt" gives "/". Staying in the target's folder
// lets the later rename replace it in one step.
std::string FolderOf(const std::string& target) {
  const size_t slash = target.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : target.substr(0, slash);
}

}  // namespace

bool IsTemporaryLeaf(std::string_view leaf) {
  // The exact length keeps start and end from overlapping and leaves 16 characters between them.
  // SweepTemporaries deletes by this test, so loosening it puts other files at risk.
  if (leaf.size() != kLeafStart.size() + kDigits + kLeafEnd.size()) return false;
  if (!leaf.starts_with(kLeafStart) || !leaf.ends_with(kLeafEnd)) return false;
  for (const char digit : leaf.substr(kLeafStart.size(), kDigits)) {
    const bool hex = (digit >= '0' && digit <= '9') || (digit >= 'a' && digit <= 'f');
    if (!hex) return false;
  }
  return true;
}

// The caller owns the returned descriptor and the file. On -1, `temporary` is untouched.
int CreateTemporaryBeside(const std::string& target, std::string* temporary) {
  const std::string folder = FolderOf(target);
  SweepTemporaries(folder, kStaleTemporarySeconds);
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    char digits[kDigits + 1];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(RandomWord()));
    std::string path = folder == "/" ? std::string("/") : folder + "/";
    path.append(kLeafStart).append(digits).append(kLeafEnd);
    // O_EXCL fails on an existing name instead of opening it; the umask narrows 0666.
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor >= 0) {
      if (temporary != nullptr) *temporary = path;
      return descriptor;
    }
    // Only a name clash is worth another random name; an error such as a missing folder would just
    // repeat.
    if (errno != EEXIST) return -1;
  }
  return -1;
}

int SweepTemporaries(const std::string& folder, int64_t minimumAgeSeconds) {
  DIR* entries = ::opendir(folder.c_str());
  if (entries == nullptr) return 0;
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  int removed = 0;
  while (const dirent* entry = ::readdir(entries)) {
    if (!IsTemporaryLeaf(entry->d_name)) continue;
    struct stat facts {};
    // lstat: a link of that name is not ours, whatever it points at.
    if (::fstatat(::dirfd(entries), entry->d_name, &facts, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // The age spares temporaries still being written: with a minimum of 60, one changed 59 seconds
    // ago stays.
    if (!S_ISREG(facts.st_mode) || now - static_cast<int64_t>(facts.st_mtime) < minimumAgeSeconds) continue;
    if (::unlinkat(::dirfd(entries), entry->d_name, 0) == 0) ++removed;
  }
  ::closedir(entries);
  return removed;
}

ReplacementFile::ReplacementFile(std::string target) : target_(std::move(target)) {
  descriptor_ = CreateTemporaryBeside(target_, &temporary_);
  // A failed creation is recorded, not thrown, and `error_` is never left at 0.
  if (descriptor_ < 0) error_ = errno != 0 ? errno : EIO;
}

ReplacementFile::~ReplacementFile() { Abandon(); }

// Keeps the first error, so a close that fails after a failed write does not hide the cause.
void ReplacementFile::Fail(int systemError) {
  if (error_ == 0) error_ = systemError != 0 ? systemError : EIO;
}

// Loops because write may take only part: if 4 of 10 bytes go out, `at` moves on by 4 and 6
// remain. An interrupted call is simply repeated.
bool ReplacementFile::Write(const void* bytes, size_t count) {
  const char* at = static_cast<const char*>(bytes);
  while (ok() && count > 0) {
    const ssize_t written = ::write(descriptor_, at, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // A write of zero bytes would loop forever, so it counts as a full disk.
      Fail(written < 0 ? errno : ENOSPC);
      break;
    }
    at += written;
    count -= static_cast<size_t>(written);
  }
  return ok();
}

// pwrite leaves the file position alone: after 100 bytes from Write, a WriteAt at offset 4 does
// not move the next Write from 100.
bool ReplacementFile::WriteAt(int64_t offset, const void* bytes, size_t count) {
  const char* at = static_cast<const char*>(bytes);
  while (ok() && count > 0) {
    const ssize_t written = ::pwrite(descriptor_, at, count, static_cast<off_t>(offset));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      Fail(written < 0 ? errno : ENOSPC);
      break;
    }
    at += written;
    offset += written;
    count -= static_cast<size_t>(written);
  }
  return ok();
}

bool ReplacementFile::Commit() {
  if (descriptor_ < 0) {
    Fail(EBADF);
    return false;
  }
  // Everything on the disk before the rename, so that a crash never leaves a short target.
  if (ok() && ::fsync(descriptor_) != 0) Fail(errno);
  // Closed even after an error, and before the rename, so an error reported by close still keeps
  // the old target in place.
  if (::close(descriptor_) != 0) Fail(errno);
  descriptor_ = -1;
  if (error_ == 0 && ::rename(temporary_.c_str(), target_.c_str()) != 0) Fail(errno);
  if (error_ != 0) {
    ::unlink(temporary_.c_str());
    return false;
  }
  // The name now belongs to nothing; clearing it makes the destructor's Abandon a no-op.
  temporary_.clear();
  return true;
}

// Can be called repeatedly, as both members are reset. The target is not touched.
void ReplacementFile::Abandon() {
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

}  // namespace host
