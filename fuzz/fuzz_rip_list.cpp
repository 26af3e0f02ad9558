// Fuzz target for the rip-list reader: the input is the whole "RipList.riplist" file. Whatever
// reads is saved as version 7 and must read again with as many rips and cuts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/run_folder.h"
#include "platform/text/text.h"
#include "song/rip_list.h"
#include "song/song_globals.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = (melo_test::RunFolder("melo-fuzz-riplist") / "list.riplist").string();
  static const std::string saved = (melo_test::RunFolder("melo-fuzz-riplist") / "saved.riplist").string();
  FILE* file = std::fopen(path.c_str(), "wb+");
  if (file == nullptr) return 0;
  if (size > 0) std::fwrite(data, 1, size, file);
  // The stream was just written, and C requires a flush or a seek before the same stream is read.
  std::fflush(file);
  const RipListParse parsed = TLParseRipList(file);
  std::fclose(file);
  if (parsed == RipListParse::kRead) {
    std::vector<int> cuts;
    // The second parse fills the same globals, so the counts are copied out first: rips with 3 and
    // 0 cuts leave {3, 0} to compare with.
    for (int32_t i = 0; i < g_TLRipCount; ++i) cuts.push_back(g_TLRips[i].cutCount);
    const int32_t current = g_TLCurrentRip;
    // With the old copy gone, the reopening below cannot succeed on a file left by an earlier
    // input.
    std::remove(saved.c_str());
    if (!TLSaveRipList(Str_ToWide(saved.c_str()), false)) __builtin_trap();
    FILE* again = std::fopen(saved.c_str(), "rb");
    if (again == nullptr || TLParseRipList(again) != RipListParse::kRead) __builtin_trap();
    std::fclose(again);
    // The totals must agree before the loop, which indexes the copied counts by rip and would run
    // past them if more rips came back.
    if (g_TLRipCount != static_cast<int32_t>(cuts.size()) || g_TLCurrentRip != current) __builtin_trap();
    for (int32_t i = 0; i < g_TLRipCount; ++i) {
      if (g_TLRips[i].cutCount != cuts[static_cast<size_t>(i)]) __builtin_trap();
    }
  }
  // Runs after a refused list too, so nothing a parse left in the globals reaches the next input.
  TLResetRipListForTests();
  std::remove(path.c_str());
  std::remove(saved.c_str());
  return 0;
}
