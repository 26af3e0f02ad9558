// Fuzz target for the reader of the instrument data file "idat": the input is the whole file.
// Whatever reads must stay within the tables, and every group and description it stores must be
// whole (harmonic counts within 48); the tables are emptied after each input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "common/run_folder.h"
#include "song/instrument_models.h"
#include "song/song_globals.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = (melo_test::RunFolder("melo-fuzz-idat") / "data.idat").string();
  FILE* file = std::fopen(path.c_str(), "wb+");
  if (file == nullptr) return 0;
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fflush(file);
  std::rewind(file);
  TLReadInstrumentData(file);
  std::fclose(file);
  if (g_TLTimbreGroupCount > kTLMaxTimbreGroups || g_TLTimbreDescriptionCount > kTLMaxTimbreDescriptions) {
    __builtin_trap();
  }
  for (int32_t i = 0; i < g_TLTimbreDescriptionCount; ++i) {
    if (g_TLTimbreDescriptions[i]->harmonicCount > kTLMaxHarmonics) __builtin_trap();
  }
  TLFreeInstruments();
  std::remove(path.c_str());
  return 0;
}
