// Whole-file reads and safe whole-file writes for the score's files.
#include <algorithm>
#include <cstdio>

#include "platform/files.h"
#include "platform/folders.h"
#include "score/score_file.h"

namespace {

size_t UnitCount(const TCHAR* text) {
  size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

// The rename runs only when both names have converted, since the chain stops at its first failure.
bool RenameOver(const TCHAR* from, const TCHAR* to) {
  char systemFrom[kFileSystemPathBytes];
  char systemTo[kFileSystemPathBytes];
  return File_ToSystemPath(from, systemFrom, sizeof systemFrom) &&
         File_ToSystemPath(to, systemTo, sizeof systemTo) && std::rename(systemFrom, systemTo) == 0;
}

}  // namespace

// The bytes go to a neighbour of the target, its name plus ".tmp", which takes the target's place
// only once it is written, flushed and closed. Until then a file already at path keeps its
// contents, and each failure after the open removes the neighbour.
bool WriteFileReplacing(const TCHAR* path, const uint8_t* bytes, size_t count) {
  if (path == nullptr || count > static_cast<size_t>(INT32_MAX)) return false;
  const size_t length = UnitCount(path);
  // The 5 covers the four units of the suffix and the terminator.
  if (length == 0 || length + 5 > static_cast<size_t>(kFolderPathUnits)) return false;
  TCHAR temporary[kFolderPathUnits] = {};
  std::copy(path, path + length, temporary);
  static constexpr TCHAR kSuffix[] = u".tmp";
  std::copy(kSuffix, kSuffix + 4, temporary + length);
  FILE* file = File_Open(temporary, kFileReasonWrite, false, 0);
  if (file == nullptr) return false;
  const bool written = count == 0 || File_WriteBytes(file, bytes, static_cast<int32_t>(count)) == nullptr;
  // stdio buffers: a full disk may show only at the flush of the close.
  const bool flushed = std::fflush(file) == 0 && std::ferror(file) == 0;
  const bool closed = File_Close(file) == nullptr;
  if (!written || !flushed || !closed || !RenameOver(temporary, path)) {
    File_Delete(temporary);
    return false;
  }
  return true;
}

bool ReadWholeFile(const TCHAR* path, std::vector<uint8_t>& out, int32_t maxBytes) {
  out.clear();
  FILE* file = File_Open(path, kFileReasonRead, false, 0);
  if (file == nullptr) return false;
  const int32_t size = File_GetSize(file);
  // The size is checked before the buffer grows, so a file above maxBytes costs no allocation; an
  // empty file succeeds with out empty.
  bool ok = size >= 0 && size <= maxBytes;
  if (ok) {
    out.resize(static_cast<size_t>(size));
    ok = size == 0 || File_ReadBytes(file, out.data(), size) == 0;
  }
  File_Close(file);
  // A read that failed midway must not leave partial bytes for the caller.
  if (!ok) out.clear();
  return ok;
}
