// The worker's state record, its status text and its job's entry in the ripping queue: what the
// step (zuriva_worker.cpp) and the rip run (rip_run.cpp) both read and write.
#include "worker/zuriva_queue.h"

#include <climits>
#include <mutex>

#include "platform/files/byte_reader.h"
#include "platform/files/files.h"
#include "platform/text/wide_format.h"
#include "song/rip_queue_file.h"
#include "song/song_globals.h"

ZurivaWorkerState g_Zuriva;

namespace {

// The status text and progress byte: written by the rip task and the step thread, read by the
// step thread.
std::mutex g_statusLock;
TCHAR g_statusText[kZurivaStatusUnits] = {};
uint8_t g_progress = 0;

constexpr int32_t kTickWrap = INT32_MAX;

void WriteExiting(TCHAR* buffer) { Zuriva_CopyText(buffer, kZurivaStepBufferUnits, kZurivaExitingText); }

// The heartbeat as last read and the header word, from the committed header of the open file.
void ReadHeader(FILE* file) {
  if (File_GetSize(file) < kZurivaHeaderBytes || File_Seek(file, 6) != nullptr) return;
  ByteReader in(file);
  g_Zuriva.heartbeat = in.U32();
  g_Zuriva.headerWord = in.U16();
}

}  // namespace

void Zuriva_CopyText(TCHAR* out, int capacity, const TCHAR* text) {
  int units = 0;
  while (text != nullptr && units < capacity - 1 && text[units] != 0) {
    out[units] = text[units];
    ++units;
  }
  out[units] = 0;
}

int64_t Zuriva_Ticks() {
  int64_t now = Time_Centiseconds();
  if (g_Zuriva.lastTickSet && now < g_Zuriva.lastTick) now += int64_t{kTickWrap} + 1;
  return now;
}

void SetZurivaStatus(const TCHAR* text, uint8_t progress) {
  std::lock_guard<std::mutex> hold(g_statusLock);
  Zuriva_CopyText(g_statusText, kZurivaStatusUnits, text);
  g_progress = progress;
}

ZurivaStatusCode GetZurivaStatus(TCHAR* buffer) {
  if (!g_Zuriva.ripRunning && g_Zuriva.exiting) {
    WriteExiting(buffer);
    return kZurivaStepExit;
  }
  std::lock_guard<std::mutex> hold(g_statusLock);
  Zuriva_CopyText(buffer, kZurivaStepBufferUnits, g_statusText);
  return g_Zuriva.finishing ? kZurivaStepFinishing : g_progress;
}

bool ReadZurivaQueue(FILE** slot) {
  if (g_Zuriva.exiting) return false;
  FILE* file = nullptr;
  // The song's reader takes the lock (50 tries, 100-199 ms apart), reads the entries and
  // empties a file without its commit mark; the header's own fields are read here.
  if (!TLReadZurivaFiles(&file)) return false;
  ReadHeader(file);
  if (slot != nullptr) {
    *slot = file;
  } else {
    TLCloseZurivaFiles(file);
  }
  return true;
}

bool WriteZurivaQueue(FILE* file) {
  return TLWriteZurivaFilesStamped(file, g_Zuriva.heartbeat, g_Zuriva.headerWord);
}

bool SetRipEntryStatus(uint8_t status) {
  FILE* file = nullptr;
  if (!ReadZurivaQueue(&file)) return false;
  for (int32_t i = 0; i < g_ZurivaEntryCount; ++i) {
    if (Str_ICompare(g_ZurivaEntries[i].inputPath, g_Zuriva.claimedInput) == 0) {
      TLSetZurivaEntryStatus(i, status);
      return WriteZurivaQueue(file);
    }
  }
  // The application took the job off the queue (its rip was cancelled): stop without a result.
  TLCloseZurivaFiles(file);
  g_Zuriva.finishing = true;
  g_Zuriva.abort = true;
  return false;
}

bool RemoveRipEntry() {
  FILE* file = nullptr;
  if (!ReadZurivaQueue(&file)) return false;
  for (int32_t i = 0; i < g_ZurivaEntryCount; ++i) {
    if (Str_ICompare(g_ZurivaEntries[i].inputPath, g_Zuriva.claimedInput) == 0) {
      TLRemoveZurivaEntry(i);
      return WriteZurivaQueue(file);
    }
  }
  TLCloseZurivaFiles(file);
  return true;
}
