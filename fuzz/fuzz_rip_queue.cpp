// Fuzz target for the ripping queue reader: the input is the whole queue file. Whatever reads,
// whole or the part of a damaged image before its damage, is written back as version 3 and must read again
// with the same entries (lines cut to their capacity, CRs inside names and ranges beyond 32 bits included).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/run_folder.h"
#include "song/rip_queue_file.h"
#include "song/song_globals.h"

namespace {

std::string QueueFilePath() {
  static const std::string path = (melo_test::RunFolder("melo-fuzz-queue") / "queue.dat").string();
  return path;
}

bool SameEntry(const ZurivaEntry& a, const ZurivaEntry& b) {
  return std::memcmp(a.inputPath, b.inputPath, sizeof a.inputPath) == 0 &&
         std::memcmp(a.outputPath, b.outputPath, sizeof a.outputPath) == 0 && a.status == b.status &&
         a.options == b.options && a.processId == b.processId &&
         TLZurivaRangeWord(a.rangeStart) == TLZurivaRangeWord(b.rangeStart) &&
         TLZurivaRangeWord(a.rangeEnd) == TLZurivaRangeWord(b.rangeEnd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = QueueFilePath();
  FILE* file = std::fopen(path.c_str(), "wb+");
  if (file == nullptr) return 0;
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fflush(file);
  const ZurivaParse parsed = TLParseZurivaFiles(file);
  // A damaged image keeps the entries read before the damage: those must survive the round trip
  // as the whole image's do.
  if (parsed == ZurivaParse::kOutOfMemory) {
    std::fclose(file);
    TLResetZurivaFilesForTests();
    std::remove(path.c_str());
    return 0;
  }
  const std::vector<ZurivaEntry> first(g_ZurivaEntries, g_ZurivaEntries + g_ZurivaEntryCount);
  if (!TLWriteZurivaFiles(file)) __builtin_trap();  // closes the file
  file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) __builtin_trap();
  if (TLParseZurivaFiles(file) != ZurivaParse::kWhole) __builtin_trap();
  std::fclose(file);
  if (static_cast<size_t>(g_ZurivaEntryCount) != first.size()) __builtin_trap();
  for (size_t i = 0; i < first.size(); ++i) {
    if (!SameEntry(first[i], g_ZurivaEntries[i])) __builtin_trap();
  }
  TLResetZurivaFilesForTests();
  std::remove(path.c_str());
  return 0;
}
