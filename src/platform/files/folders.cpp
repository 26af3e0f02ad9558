// The folder roots of both programs, the path builders, the user's standard folders and the
// folder tree made at start-up.
#include "platform/files/folders.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files/file_internal.h"
#include "platform/files/files.h"
#include "platform/platform_globals.h"
#include "platform/program_flavour.h"
#include "platform/text/text.h"

// File_InitFolderPaths fills these roots from the environment and the executable's location, and
// the path builders below start from them, so it must run before a builder's result is used. While
// the roots are still zeroed, File_SharedPath would give "/Quillmere Shared/..." at the top of the
// file system.
FolderRoots g_FolderRoots{};
bool g_FileCrashMarkerFound = false;

namespace {

using melo::files::AppendAscii;
using melo::files::AppendUnits;
using melo::files::CopyUnits;

constexpr size_t kUnits = kFolderPathUnits;

// The shared folder's name: the worker shares the sister brand's folder.
const char* SharedFolderName() { return melo::IsWorkerProgram() ? "/Farrowdun Shared" : "/Quillmere Shared"; }

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  // Building a std::string from a null pointer is undefined, so an unset HOME becomes an empty
  // string here.
  return home != nullptr ? std::string(home) : std::string();
}

// An XDG variable when it holds an absolute path, else the home folder + fallback.
std::string XdgFolder(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  // The '/' test also turns down an empty value, so a variable that is set but blank or relative
  // falls through to the default.
  if (value != nullptr && value[0] == '/') {
    return value;
  }
  return HomeFolder() + fallback;
}

// The documents entry of $XDG_CONFIG_HOME/user-dirs.dirs (XDG_DOCUMENTS_DIR="$HOME/..."), or "".
std::string DocumentsFromUserDirs() {
  std::ifstream file(XdgFolder("XDG_CONFIG_HOME", "/.config") + "/user-dirs.dirs");
  std::string line;
  const std::string key = "XDG_DOCUMENTS_DIR=";
  while (std::getline(file, line)) {
    // A starts-with test: a line commented out with '#' does not match. When the file cannot be
    // opened, the loop body never runs and the result is "".
    if (line.rfind(key, 0) != 0) {
      continue;
    }
    std::string value = line.substr(key.size());
    // The size test keeps a lone quote from counting as both the opening and the closing one,
    // which would make size() - 2 wrap around.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    // With HOME=/home/user, "$HOME/Papers" drops its five leading characters and becomes
    // "/home/user/Papers".
    if (value.rfind("$HOME", 0) == 0) {
      value = HomeFolder() + value.substr(5);
    }
    // The first matching line settles the result: a relative or empty value gives "", and
    // DocumentsFolder then uses ~/Documents.
    return value.empty() || value[0] != '/' ? std::string() : value;
  }
  return {};
}

std::string DocumentsFolder() {
  const char* value = std::getenv("XDG_DOCUMENTS_DIR");
  if (value != nullptr && value[0] == '/') {
    return value;
  }
  std::string fromFile = DocumentsFromUserDirs();
  return fromFile.empty() ? HomeFolder() + "/Documents" : fromFile;
}

// "make": when the path does not exist, create the folder.
void MakeFolder(const TCHAR* path) {
  if (!File_Exists(path)) {
    File_CreateFolder(path);
  }
}

void MakeShared(const char* name) {
  TCHAR path[kUnits];
  TCHAR wide[kUnits] = {};
  AppendAscii(wide, kUnits, name);
  File_SharedPath(path, wide);
  MakeFolder(path);
}

// File_DocumentsPath / File_SharedPath of "<folder>" or "<folder>/<name>".
void SubPath(void (*builder)(TCHAR*, const TCHAR*), TCHAR* out, const char* folder, const TCHAR* name) {
  // The relative path is built here before the builder writes to out. With folder "Zuriva", a null
  // name gives "Zuriva", an empty one "Zuriva/", and "a.txt" gives "Zuriva/a.txt".
  TCHAR relative[kUnits] = {};
  AppendAscii(relative, kUnits, folder);
  if (name != nullptr) {
    AppendAscii(relative, kUnits, "/");
    AppendUnits(relative, kUnits, name);
  }
  builder(out, relative);
}

}  // namespace

void File_ResetFolderPathsForTests() {
  g_FolderRoots = FolderRoots{};
  g_FileCrashMarkerFound = false;
  g_Velmorin = VelmorinRecord{};
}

// No separator is added because the root already ends in "/". The root is written to out before
// name is read, so name must not point into out.
void File_AppPath(TCHAR* out, const TCHAR* name) {
  CopyUnits(out, kUnits, g_FolderRoots.executableFolder);
  AppendUnits(out, kUnits, name);
}

void File_ResourcePath(TCHAR* out, const TCHAR* name) {
  CopyUnits(out, kUnits, g_FolderRoots.executableFolder);
  AppendAscii(out, kUnits, "Resources/");
  AppendUnits(out, kUnits, name);
}

void File_SharedPath(TCHAR* out, const TCHAR* name) {
  CopyUnits(out, kUnits, g_FolderRoots.makerRoot);
  AppendAscii(out, kUnits, SharedFolderName());
  if (name != nullptr) {
    AppendAscii(out, kUnits, "/");
    AppendUnits(out, kUnits, name);
  }
}

// In the worker both roots are equal, so for a given name this yields the same path as
// File_SharedPath.
void File_FarrowdunSharedPath(TCHAR* out, const TCHAR* name) {
  CopyUnits(out, kUnits, g_FolderRoots.sisterRoot);
  AppendAscii(out, kUnits, "/Farrowdun Shared/");
  AppendUnits(out, kUnits, name);
}

void File_DocumentsPath(TCHAR* out, const TCHAR* name) {
  TCHAR documents[kUnits];
  File_GetDocumentsFolder(documents);
  CopyUnits(out, kUnits, documents);
  AppendAscii(out, kUnits, "/Melograver");
  // This must come before name is appended, while out holds just the program's folder; later, the
  // named item itself would be created as a folder.
  if (!File_Exists(out)) {
    // The user's Documents folder itself may be missing on a fresh Linux account.
    std::error_code ignored;
    std::filesystem::create_directories(melo::files::SystemPath(out), ignored);
  }
  if (name != nullptr) {
    AppendAscii(out, kUnits, "/");
    AppendUnits(out, kUnits, name);
  }
}

void File_ZurivaPath(TCHAR* out, const TCHAR* name) { SubPath(File_DocumentsPath, out, "Zuriva", name); }

void File_RipListsPath(TCHAR* out, const TCHAR* name) { SubPath(File_DocumentsPath, out, "RipLists", name); }

void File_RipWavesPath(TCHAR* out, const TCHAR* name) { SubPath(File_SharedPath, out, "RipWaves", name); }

void File_BackupFilePath(TCHAR* out) { File_SharedPath(out, u"_BackupFile_"); }

void File_BackupScorePath(TCHAR* out) { File_SharedPath(out, u"BackupScore.qtl"); }

void File_GetExecutableFolder(int capacity, TCHAR* out) {
  if (out == nullptr || capacity <= 0) {
    return;
  }
  std::error_code error;
  // The link names the running binary whatever the working directory. For "/opt/app/bin/tool" the
  // parent is "/opt/app/bin", without the final "/" that File_InitFolderPaths adds.
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  const std::string folder = error ? std::string() : executable.parent_path().string();
  melo::files::FromSystemText(folder.c_str(), out, static_cast<size_t>(capacity));
}

bool File_GetSystemFolder(TCHAR* out, SystemFolderKind kind, SystemFolderDomain domain) {
  if (out == nullptr || domain != SystemFolderDomain::kUser) {
    return false;
  }
  const std::string folder = kind == SystemFolderKind::kApplicationSupport
                                 ? XdgFolder("XDG_DATA_HOME", "/.local/share")
                                 : DocumentsFolder();
  // A relative HOME makes the fallback paths relative too, and they are rejected here before out
  // is touched.
  if (folder.empty() || folder[0] != '/') {
    return false;
  }
  melo::files::FromSystemText(folder.c_str(), out, kUnits);
  return true;
}

// The result is dropped, so on failure out keeps its old content. Callers hand in an empty string
// to be able to rely on it.
void File_GetAppSupportFolder(TCHAR* out) {
  File_GetSystemFolder(out, SystemFolderKind::kApplicationSupport, SystemFolderDomain::kUser);
}

void File_GetDocumentsFolder(TCHAR* out) {
  File_GetSystemFolder(out, SystemFolderKind::kDocuments, SystemFolderDomain::kUser);
}

void File_InitFolderPaths() {
  TCHAR* executable = g_FolderRoots.executableFolder;
  executable[0] = 0;
  File_GetExecutableFolder(kExecutableFolderUnits, executable);
  AppendAscii(executable, kUnits, "/");
  const std::string narrow = Str_Utf16ToUtf8(executable);
  // The folder has at most 255 units plus "/", and UTF-8 needs at most three bytes per UTF-16
  // unit, so 768 bytes and the terminator fit.
  std::snprintf(g_FolderRoots.executableFolderNarrow, sizeof g_FolderRoots.executableFolderNarrow, "%s",
                narrow.c_str());

  TCHAR* maker = g_FolderRoots.makerRoot;
  maker[0] = 0;
  File_GetAppSupportFolder(maker);
  AppendAscii(maker, kUnits, "/");
  // Copied while maker still holds only "<Application Support>/", the common prefix; each root
  // then gets its own last part.
  CopyUnits(g_FolderRoots.sisterRoot, kUnits, maker);
  AppendAscii(g_FolderRoots.sisterRoot, kUnits, "Farrowdun");
  if (melo::IsWorkerProgram()) {
    CopyUnits(maker, kUnits, g_FolderRoots.sisterRoot);
  } else {
    AppendAscii(maker, kUnits, "Quillmere");
  }
}

void File_CreateSharedFolders(bool wipe) {
  // $XDG_DATA_HOME may not exist yet on a fresh account; the roots are made inside it.
  TCHAR support[kUnits] = {};
  File_GetAppSupportFolder(support);
  if (!File_Exists(support)) {
    std::error_code ignored;
    std::filesystem::create_directories(melo::files::SystemPath(support), ignored);
  }

  TCHAR path[kUnits];
  MakeFolder(g_FolderRoots.makerRoot);
  // A null name gives the shared folder itself, without a trailing "/". The wipe must precede the
  // MakeFolder calls, which rebuild the tree from parent to child.
  File_SharedPath(path, nullptr);
  if (wipe) {
    File_DeleteTree(path);
  }
  MakeFolder(path);

  for (const char* name : {"Saved", "PDF", "Transfers", "Working Documents", "VST"}) {
    MakeShared(name);
  }

  MakeFolder(g_FolderRoots.sisterRoot);
  CopyUnits(path, kUnits, g_FolderRoots.sisterRoot);
  AppendAscii(path, kUnits, "/Farrowdun Shared");
  // In the worker this path is the shared folder handled above, so a second wipe would delete the
  // subfolders just made.
  if (wipe && !melo::IsWorkerProgram()) {
    File_DeleteTree(path);
  }
  MakeFolder(path);

  MakeShared("Saved");
  if (!melo::IsWorkerProgram()) {
    // The worker uses no documents folder.
    File_ZurivaPath(path, nullptr);
    // Building the path has already created "<Documents>/Melograver" if it was missing, so only
    // the last folder remains to be made.
    MakeFolder(path);
    File_RipListsPath(path, nullptr);
    MakeFolder(path);
  }
  MakeShared("RipWaves");
}
