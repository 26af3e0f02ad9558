// Folders, paths and the crash marker.
//
// Every file the programs keep lives in a few folders whose paths are worked out once at start-up
// (File_InitFolderPaths): the executable's folder (with "Resources/"), the maker's root
// "<Application Support>/Quillmere", the sister brand's root "<Application Support>/Farrowdun",
// and the program's folder "<Documents>/Melograver". On Linux, Application Support is
// $XDG_DATA_HOME (default ~/.local/share) and Documents is the XDG documents folder
// ($XDG_DOCUMENTS_DIR, else the user-dirs.dirs entry, else ~/Documents).
//
// In the ripping worker (melo::IsWorkerProgram) both roots are "<Application Support>/Farrowdun" and
// the shared folder is "Farrowdun Shared", the folder that holds the ripping queue; the worker
// makes no documents folder and no crash marker.
//
// All paths are 16-bit strings with '/' as separator, in caller buffers of kFolderPathUnits units.
//
// Start-up order: File_InitFolderPaths, File_CreateSharedFolders(false), File_CheckCrashMarker.
// Global records: g_FolderRoots (set by File_InitFolderPaths, read-only afterwards),
// g_FileCrashMarkerFound and g_Velmorin; File_ResetFolderPathsForTests clears them.
#pragma once

#include <cstdint>

#include "platform/text/tchar.h"

// Capacity of every path buffer of this header, in units, terminator included.
inline constexpr int kFolderPathUnits = 1024;
// The executable's folder is cut to this capacity (at most 255 units) before the "/" is added.
inline constexpr int kExecutableFolderUnits = 256;
// Capacity of Str_SplitPath's base-name output (at most 255 units).
inline constexpr int kSplitBaseUnits = 256;

// The folder roots.
struct FolderRoots {
  TCHAR executableFolder[kFolderPathUnits];           // ends in "/"
  char executableFolderNarrow[kFolderPathUnits * 3];  // the same, in the system's encoding
  TCHAR makerRoot[kFolderPathUnits];                  // no trailing "/"
  TCHAR sisterRoot[kFolderPathUnits];                 // no trailing "/"
};

// The external notation application: the transfer score-format version, the detected version,
// and the program found from the "External notation application" setting (argv template).
struct VelmorinRecord {
  int transferFormatVersion;
  int detectedVersion;
  bool found;
  TCHAR applicationPath[kFolderPathUnits];  // empty when not found
};

// Clears the roots, the crash-marker flag and g_Velmorin (tests).
void File_ResetFolderPathsForTests();

// ---- Path builders: each writes a path into `out` (kFolderPathUnits units) ----

void File_AppPath(TCHAR* out, const TCHAR* name);       // executable folder + name
void File_ResourcePath(TCHAR* out, const TCHAR* name);  // executable folder + "Resources/" + name
// maker root + "/Quillmere Shared" (worker: "/Farrowdun Shared"), then "/" + name when a name
// is given; an empty name gives a trailing "/".
void File_SharedPath(TCHAR* out, const TCHAR* name);
// sister root + "/Farrowdun Shared" + "/" + name.
void File_FarrowdunSharedPath(TCHAR* out, const TCHAR* name);
// Documents + "/Melograver" (created, with the Documents folder, when missing), then "/" + name
// when a name is given (the named item is not created).
void File_DocumentsPath(TCHAR* out, const TCHAR* name);
void File_ZurivaPath(TCHAR* out, const TCHAR* name);    // File_DocumentsPath of "Zuriva[/name]"
void File_RipListsPath(TCHAR* out, const TCHAR* name);  // File_DocumentsPath of "RipLists[/name]"
void File_RipWavesPath(TCHAR* out, const TCHAR* name);  // File_SharedPath of "RipWaves[/name]"
void File_BackupFilePath(TCHAR* out);                   // File_SharedPath of "_BackupFile_"
void File_BackupScorePath(TCHAR* out);                  // File_SharedPath of "BackupScore.qtl"

// ---- System folders ----

// Standard folder kinds and domains of File_GetSystemFolder.
enum class SystemFolderKind { kApplicationSupport, kDocuments };
enum class SystemFolderDomain { kUser, kLocal, kSystem };

// The folder of the running executable, cut to capacity-1 units.
void File_GetExecutableFolder(int capacity, TCHAR* out);
// The path the system gives for a standard folder kind in a domain. False when there is none
// (only the user domain has these folders here); `out` is then left as it was.
bool File_GetSystemFolder(TCHAR* out, SystemFolderKind kind, SystemFolderDomain domain);
void File_GetAppSupportFolder(TCHAR* out);
void File_GetDocumentsFolder(TCHAR* out);

// ---- The tree ----

// Sets the three roots from the executable's folder and the Application Support folder.
void File_InitFolderPaths();
// Creates the folder tree; with `wipe`, first deletes the two shared folders with their contents.
// Reports nothing: a folder that cannot be made stays missing.
void File_CreateSharedFolders(bool wipe);
// Application: creates an empty "crash_check.log" in the shared folder when there is none, and
// records in g_FileCrashMarkerFound whether it was already there (the result). Worker: nothing;
// false.
bool File_CheckCrashMarker();

// ---- Paths and listings ----

// Splits a path: drive = "" ; folder = up to and including the last '/' (kFolderPathUnits);
// base = the leaf up to its last '.' when that '.' follows the last '/', else the whole leaf (at
// most 255 units, kSplitBaseUnits); extension = from that '.' on, else "" (kFolderPathUnits).
// Any output may be null.
void Str_SplitPath(const TCHAR* path, TCHAR* drive, TCHAR* folder, TCHAR* base, TCHAR* extension);

// An open folder listing; null before the first call and after the end of a listing.
struct FolderListing;
using FolderIterator = FolderListing*;

// The next entry of a folder (names beginning with '.' are skipped), in the file system's order:
// true with the name (kFolderPathUnits units) and the is-folder flag; false at the end of the
// folder (the listing is closed and the iterator set back to null) or when it cannot be opened.
bool File_NextFolderEntry(const TCHAR* folder, FolderIterator* iterator, TCHAR* name, bool* isFolder);

// Deletes a folder and everything in it (never through a shell). Refuses null, empty, a path
// beginning with '*' and a path of 11 units or fewer. Always 0.
int File_DeleteTree(const TCHAR* path);
// Deletes everything inside a folder whose name does not begin with '.'. Refuses null, empty, a
// path beginning with '*' and a path of fewer than 20 units. Always 0.
int File_EmptyFolder(const TCHAR* path);
// For n = 0..0xFFFE: when base + "%04x/" is a folder, deletes its files "Data0000".."Data001f"
// and then the folder (when it is then empty). `base` ends in "/". Always 0.
int File_PurgeDataFolders(const TCHAR* base);

// ---- The external notation application ----

// Looks for the program named by the "External notation application" setting (its first word,
// searched in PATH unless it holds a '/'); keeps its path in g_Velmorin. True when found.
bool Vel_FindApplication();
// When an instance of the application found (g_Velmorin.applicationPath, started by this user)
// is running, brings its windows in front of the desktop. True when one is running.
bool Vel_BringRunningApplicationForward();
// Transfer format version 5, detected version 0, then Vel_FindApplication; its result.
bool Vel_Init();
