// The song's name texts (song_names.h).
#include "song/song_names.h"

#include "platform/files/folders.h"
#include "platform/text/text.h"
#include "song/song_globals.h"

void TLSetSongNames(const TCHAR* name) {
  Str_CopyPadded(g_TLProjectName, name, kFolderPathUnits);
  // Each document text gets the same bound as the project name, so a long name is cut alike
  // everywhere.
  for (TCHAR* document : g_TLDocumentNames) Str_CopyPadded(document, name, kFolderPathUnits);
}
