// A stand-in for the ripping worker in the song tests. FAKE_ZURIVA_MODE picks what it does:
// "exit" ends at once; "finish" claims every job of the queue and marks it finished (100), then
// ends; anything else waits until it is killed.
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/files/folders.h"
#include "song/rip_queue_file.h"
#include "song/song_globals.h"

int main() {
  const char* mode = std::getenv("FAKE_ZURIVA_MODE");
  if (mode != nullptr && std::strcmp(mode, "exit") == 0) return 0;
  if (mode != nullptr && std::strcmp(mode, "finish") == 0) {
    File_InitFolderPaths();
    FILE* file = nullptr;
    if (!TLReadZurivaFiles(&file)) return 1;
    for (int32_t i = 0; i < g_ZurivaEntryCount; ++i) {
      g_ZurivaEntries[i].status = kZurivaFinished;
      g_ZurivaEntries[i].processId = static_cast<int32_t>(getpid());
    }
    return TLWriteZurivaFiles(file) ? 0 : 1;
  }
  for (;;) pause();
}
