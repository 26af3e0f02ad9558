// The crash marker: an empty "crash_check.log" in the shared folder, made at start-up when there
// is none. Nothing deletes it while the program runs, so finding it at start-up tells that the
// marker was left by an earlier run.
#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/platform_globals.h"
#include "platform/program_flavour.h"

bool File_CheckCrashMarker() {
  if (melo::IsWorkerProgram()) {
    return false;
  }
  TCHAR path[kFolderPathUnits];
  File_SharedPath(path, u"crash_check.log");
  g_FileCrashMarkerFound = File_Exists(path);
  if (!g_FileCrashMarkerFound) {
    if (FILE* marker = File_Open(path, kFileReasonWrite, false, 0)) {
      File_Close(marker);
    }
  }
  return g_FileCrashMarkerFound;
}
