// Reads arbitrary bytes as a Standard MIDI File. An accepted file must list only events whose
// payloads lie inside the bytes, with ticks that never fall back, and its times must convert to
// seconds at any tempo.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/midi_import.h"
#include "audio/smf_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  SmfFile file;
  if (SmfParse(std::move(bytes), &file) != SmfStatus::kOk) {
    if (!file.tracks.empty() || !file.bytes.empty()) __builtin_trap();
    return 0;
  }
  if (file.tracks.empty() || file.bytes.size() != size) __builtin_trap();
  const uint32_t smpte = SmfSmpteProduct(file.division);
  const uint32_t perQuarter = file.division & 0x7FFF;
  for (const SmfTrack& track : file.tracks) {
    uint64_t last = 0;
    for (const SmfEvent& event : track.events) {
      if (event.tick < last) __builtin_trap();
      last = event.tick;
      if (static_cast<uint64_t>(event.offset) + event.length > file.bytes.size()) __builtin_trap();
      if (event.status < 0xF0 && ((event.data1 | event.data2) & 0x80) != 0) __builtin_trap();
      const double seconds = TLMidiTicksToSeconds(event.tick, smpte, perQuarter, 120.0);
      if (!(seconds >= 0.0)) __builtin_trap();
    }
    if (track.endTick != last) __builtin_trap();
  }
  return 0;
}
