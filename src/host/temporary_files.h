// The temporary files that writers fill beside their target before renaming them over it: the
// one way every writer of a user's or the program's file makes one, the writer that replaces a
// file through one, and the sweep of those a crash or a kill left behind.
//
// A temporary's leaf is ".~melo-" followed by 16 hexadecimal digits and ".tmp": unpredictable,
// short enough for any target's folder, and recognisable by the sweep.
//
// Global records: none. Threads: any.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// A writer fills its temporary at least this often; one untouched for longer was left by a
// program that ended (a crash or a kill) and is swept.
inline constexpr int64_t kStaleTemporarySeconds = 600;

// True when `leaf` has the form of a temporary's leaf.
bool IsTemporaryLeaf(std::string_view leaf);

// Creates a new, empty file for writing in the folder of `target` (a UTF-8 path; the folder is
// "." when it has no '/'), under a fresh temporary leaf, with O_CREAT | O_EXCL | O_NOFOLLOW, so
// that no existing file or symbolic link is ever opened; mode 0666 less the umask. The open
// descriptor (close-on-exec), with the path in `temporary`; -1 with errno set when no file could
// be made (a name already taken is tried again with other digits, a few times). The folder's
// stale temporaries (kStaleTemporarySeconds) are swept first, so that the ones a killed save left
// in a user's folder go at the next save there.
int CreateTemporaryBeside(const std::string& target, std::string* temporary);

// A whole file written to a temporary beside its target (CreateTemporaryBeside) and renamed over
// the target by Commit() once every write, the flush to the disk and the close succeeded. Any
// failure leaves the target as it was and the temporary removed; destroyed without a Commit(),
// the temporary is removed. One thread at a time.
class ReplacementFile {
 public:
  explicit ReplacementFile(std::string target);
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // True while the temporary is open and no write has failed.
  bool ok() const { return descriptor_ >= 0 && error_ == 0; }
  // The errno of the first failure (the temporary's creation included); 0 when none.
  int error() const { return error_; }
  const std::string& temporary() const { return temporary_; }

  // Appends `count` bytes (all of them, or the write fails). False once anything failed.
  bool Write(const void* bytes, size_t count);
  // Writes `count` bytes at `offset` from the start without moving the append position.
  bool WriteAt(int64_t offset, const void* bytes, size_t count);
  // Syncs, closes and renames the temporary over the target; true when the target now holds
  // what was written. On false, error() says why.
  bool Commit();
  // Closes and removes the temporary; the target is untouched.
  void Abandon();

 private:
  void Fail(int systemError);
  std::string target_;
  std::string temporary_;
  int descriptor_ = -1;
  int error_ = 0;
};

// Removes from `folder` (not its subfolders) the regular files with a temporary's leaf that were
// last modified at least `minimumAgeSeconds` before now; symbolic links and anything else are
// left alone. The number removed; 0 when the folder does not open.
int SweepTemporaries(const std::string& folder, int64_t minimumAgeSeconds);

}  // namespace host
