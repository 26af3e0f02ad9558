// Fuzz target for the reader of the instrument store "Instruments.dat": the input is the whole
// file. Every slot it fills must hold a non-empty name ended within the name's units; the store is
// emptied after each input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "common/run_folder.h"
#include "song/instrument_store.h"
#include "song/song_globals.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path =
      (melo_test::RunFolder("melo-fuzz-instruments") / "Instruments.dat").string();
  FILE* file = std::fopen(path.c_str(), "wb+");
  if (file == nullptr) return 0;
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fflush(file);
  std::rewind(file);
  TLReadInstrumentStore(file);
  std::fclose(file);
  for (const TLInstrument& slot : g_TLInstruments) {
    if (slot.name == nullptr) continue;
    uint32_t units = 0;
    while (units < kTLNameUnits && slot.name[units] != 0) ++units;
    if (units == 0 || units >= kTLNameUnits) __builtin_trap();
  }
  TLFreeInstrumentStore();
  std::remove(path.c_str());
  return 0;
}
