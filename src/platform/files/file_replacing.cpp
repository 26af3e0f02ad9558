// Replacing whole files through a temporary file beside the target, and the start-up sweep of
// temporaries left behind.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "host/temporary_files.h"
#include "platform/files/file_internal.h"
#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/files/preferences.h"
#include "platform/messages/message_box.h"

namespace {

// The message names the target, not the temporary, and takes the error number as an argument
// because later calls can change errno.
void ReportNoTemporary(const TCHAR* target, int systemError) {
  TCHAR text[kFileOpenFailureUnits];
  File_FormatOpenFailure(text, kFileOpenFailureUnits, target, systemError);
  ReportError(0, text, 0);
}

// The folder of a path from File_*Path, without the trailing slash an empty name leaves.
std::string SystemFolder(const TCHAR* path) {
  // Gives an empty string when the path does not convert, which the sweep skips. The size test
  // below keeps a bare "/" from being trimmed to nothing.
  std::string folder = melo::files::SystemPath(path);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

}  // namespace

FILE* File_OpenReplacement(const TCHAR* target, std::u16string* temporary, bool report,
                           uint32_t bufferBytes) {
  const std::string systemTarget = melo::files::SystemPath(target);
  if (systemTarget.empty() || temporary == nullptr) {
    if (report) ReportNoTemporary(target, ENAMETOOLONG);
    return nullptr;
  }
  std::string made;
  const int descriptor = host::CreateTemporaryBeside(systemTarget, &made);
  if (descriptor < 0) {
    if (report) ReportNoTemporary(target, errno);
    return nullptr;
  }
  FILE* stream = ::fdopen(descriptor, "wb");
  if (stream == nullptr) {
    // Saved first, since close and unlink can overwrite errno before the report reads it.
    const int systemError = errno;
    ::close(descriptor);
    ::unlink(made.c_str());
    if (report) ReportNoTemporary(target, systemError);
    return nullptr;
  }
  // The temporary's 16-bit path: the target's folder as given, then the leaf (plain ASCII).
  const std::u16string given(target, melo::files::UnitLength(target));
  // Keeps the folder in the caller's own form, so that it converts back to the folder the
  // temporary was made in. For "Disk/Songs/a" the result is "Disk/Songs/" plus the leaf, without
  // the "/volumes/" that `made` carries; for "a" it is the leaf alone.
  const size_t slash = given.rfind(u'/');
  *temporary = slash == std::u16string::npos ? std::u16string() : given.substr(0, slash + 1);
  for (size_t at = made.rfind('/') + 1; at < made.size(); ++at)
    temporary->push_back(static_cast<TCHAR>(made[at]));
  if (bufferBytes != 0) File_AttachBuffer(stream, bufferBytes, kFileReasonWrite);
  return stream;
}

bool File_CommitReplacement(FILE* stream, const std::u16string& temporary, const TCHAR* target,
                            bool written) {
  // Turns false at the first failed step, and the && chains then skip the remaining checks and the
  // rename.
  bool done = written && stream != nullptr;
  if (stream != nullptr) {
    // Everything on the disk before the rename, so that a crash never leaves a short target.
    done = done && File_FlushBuffer(stream) == nullptr && std::fflush(stream) == 0 &&
           std::ferror(stream) == 0 && ::fsync(::fileno(stream)) == 0;
    // File_Close stands on the left of && so that the stream is closed and its buffer row freed
    // even after an earlier failure.
    done = File_Close(stream) == nullptr && done;
  }
  done = done && File_RenameOver(temporary.c_str(), target);
  // Also reached when the rename itself fails. An empty path must not get to File_Delete, because
  // it converts to "/volumes/" and the removal would be tried on that folder.
  if (!done && !temporary.empty()) File_Delete(temporary.c_str());
  return done;
}

int File_SweepStaleTemporaries() {
  TCHAR path[kFolderPathUnits];
  std::vector<std::string> folders;
  for (const TCHAR* name : {u"", u"RipWaves", u"TDir", u"AIFFTemp"}) {
    // `path` is reused for each folder, so it is converted and stored before the next call
    // overwrites it.
    File_SharedPath(path, name);
    folders.push_back(SystemFolder(path));
  }
  File_FarrowdunSharedPath(path, u"");
  folders.push_back(SystemFolder(path));
  for (const TCHAR* name : {u"Zuriva", u"RipLists"}) {
    File_DocumentsPath(path, name);
    folders.push_back(SystemFolder(path));
  }
  File_DocumentsPath(path, nullptr);
  folders.push_back(SystemFolder(path));
  // These go into the list as returned, without SystemFolder, because they are already byte
  // strings and not 16-bit paths.
  folders.push_back(Reg_DomainFolder(kRegApplicationDomain));
  folders.push_back(Reg_DomainFolder(kRegWorkerDomain));
  int removed = 0;
  for (const std::string& folder : folders) {
    if (!folder.empty()) removed += host::SweepTemporaries(folder, host::kStaleTemporarySeconds);
  }
  return removed;
}
