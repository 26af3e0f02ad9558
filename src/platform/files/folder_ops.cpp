// Splitting paths, listing folders, and deleting folder trees, folder contents and numbered
// working folders. Deletion uses std::filesystem directly: no path is ever put into a command
// line, so names holding spaces, quotes, backslashes or shell characters are deleted as they
// stand. The refusal rules on short and wild-card paths stay: they keep a mistaken short path
// (a root, a home folder) from being deleted.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/files/file_internal.h"
#include "platform/files/files.h"
#include "platform/files/folders.h"

struct FolderListing {
  DIR* folder = nullptr;
  std::string path;
};

namespace {

namespace fs = std::filesystem;

// A path that the deleters refuse: null, empty, beginning with '*', or shorter than `minUnits`.
bool Refused(const TCHAR* path, size_t minUnits) {
  return path == nullptr || path[0] == 0 || path[0] == u'*' || melo::files::UnitLength(path) < minUnits;
}

}  // namespace

void Str_SplitPath(const TCHAR* path, TCHAR* drive, TCHAR* folder, TCHAR* base, TCHAR* extension) {
  if (drive != nullptr) {
    drive[0] = 0;
  }
  const size_t length = melo::files::UnitLength(path);
  size_t afterSlash = 0;  // index just after the last '/'
  size_t lastDot = length;
  for (size_t i = 0; i < length; ++i) {
    if (path[i] == u'/') {
      afterSlash = i + 1;
    } else if (path[i] == u'.') {
      lastDot = i;
    }
  }
  const bool hasExtension = lastDot < length && lastDot >= afterSlash;
  const size_t leafEnd = hasExtension ? lastDot : length;
  const auto copyRange = [path](TCHAR* out, size_t capacity, size_t from, size_t to) {
    if (out == nullptr) {
      return;
    }
    size_t count = std::min(to - from, capacity - 1);
    for (size_t i = 0; i < count; ++i) {
      out[i] = path[from + i];
    }
    out[count] = 0;
  };
  copyRange(folder, kFolderPathUnits, 0, afterSlash);
  copyRange(base, kSplitBaseUnits, afterSlash, leafEnd);
  copyRange(extension, kFolderPathUnits, leafEnd, length);
}

bool File_NextFolderEntry(const TCHAR* folder, FolderIterator* iterator, TCHAR* name, bool* isFolder) {
  if (iterator == nullptr) {
    return false;
  }
  if (*iterator == nullptr) {
    const std::string path = melo::files::SystemPath(folder);
    DIR* opened = path.empty() ? nullptr : ::opendir(path.c_str());
    if (opened == nullptr) {
      return false;
    }
    *iterator = new FolderListing{opened, path};
  }
  FolderListing* listing = *iterator;
  while (const dirent* entry = ::readdir(listing->folder)) {
    if (entry->d_name[0] == '.') {
      continue;
    }
    bool folderEntry = entry->d_type == DT_DIR;
    if (entry->d_type == DT_UNKNOWN) {
      struct stat info {};
      const std::string full = listing->path + "/" + entry->d_name;
      folderEntry = ::lstat(full.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }
    if (isFolder != nullptr) {
      *isFolder = folderEntry;
    }
    if (name != nullptr) {
      melo::files::FromSystemText(entry->d_name, name, kFolderPathUnits);
    }
    return true;
  }
  ::closedir(listing->folder);
  delete listing;
  *iterator = nullptr;
  return false;
}

int File_DeleteTree(const TCHAR* path) {
  if (Refused(path, 12)) {
    return 0;
  }
  const std::string systemPath = melo::files::SystemPath(path);
  if (!systemPath.empty()) {
    std::error_code ignored;
    fs::remove_all(systemPath, ignored);
  }
  return 0;
}

int File_EmptyFolder(const TCHAR* path) {
  if (Refused(path, 20)) {
    return 0;
  }
  const std::string systemPath = melo::files::SystemPath(path);
  std::error_code error;
  if (systemPath.empty() || !fs::is_directory(fs::symlink_status(systemPath, error))) {
    return 0;
  }
  // Everything a "folder/*" pattern names: entries whose names do not begin with '.'.
  for (fs::directory_iterator it(systemPath, error), end; !error && it != end; it.increment(error)) {
    if (it->path().filename().string().front() != '.') {
      std::error_code ignored;
      fs::remove_all(it->path(), ignored);
    }
  }
  return 0;
}

int File_PurgeDataFolders(const TCHAR* base) {
  const std::string basePath = melo::files::SystemPath(base);
  if (basePath.empty()) {
    return 0;
  }
  for (unsigned n = 0; n <= 0xFFFE; ++n) {
    char folderName[8];
    std::snprintf(folderName, sizeof folderName, "%04x", n);
    const std::string folder = basePath + folderName;
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      continue;
    }
    for (unsigned i = 0; i < 32; ++i) {
      char fileName[16];
      std::snprintf(fileName, sizeof fileName, "/Data%04x", i);
      std::remove((folder + fileName).c_str());
    }
    std::remove(folder.c_str());
  }
  return 0;
}
