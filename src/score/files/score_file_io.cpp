// Whole-file reads and safe whole-file writes for the score's files.
#include <cstdio>
#include <string>

#include "platform/files/files.h"
#include "score/files/score_file.h"

bool WriteFileReplacing(const TCHAR* path, const uint8_t* bytes, size_t count) {
  if (path == nullptr || count > static_cast<size_t>(INT32_MAX)) return false;
  // The whole file is written beside the target and renamed over it only when complete, so a
  // failed save leaves the file the user has as it was.
  std::u16string temporary;
  FILE* file = File_OpenReplacement(path, &temporary, false, 0);
  if (file == nullptr) return false;
  const bool written = count == 0 || File_WriteBytes(file, bytes, static_cast<int32_t>(count)) == nullptr;
  return File_CommitReplacement(file, temporary, path, written);
}

bool ReadWholeFile(const TCHAR* path, std::vector<uint8_t>& out, int32_t maxBytes) {
  out.clear();
  FILE* file = File_Open(path, kFileReasonRead, false, 0);
  if (file == nullptr) return false;
  const int32_t size = File_GetSize(file);
  bool ok = size >= 0 && size <= maxBytes;
  if (ok) {
    out.resize(static_cast<size_t>(size));
    ok = size == 0 || File_ReadBytes(file, out.data(), size) == 0;
  }
  File_Close(file);
  if (!ok) out.clear();
  return ok;
}
