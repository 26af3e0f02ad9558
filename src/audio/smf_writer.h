// The one writer of Standard MIDI Files. Track chunks are built in memory event by event (at
// absolute tick positions, written as delta times; no running status), then the whole file is
// written to a temporary beside it, checked and renamed over the target, so a failed or abandoned write
// never leaves a partial file and never harms the file that was there.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/text/tchar.h"

// The largest value a variable-length quantity holds (four bytes).
inline constexpr uint32_t kSmfMaxVarLen = 0x0FFFFFFF;

// Appends `value` (values above kSmfMaxVarLen are written as kSmfMaxVarLen) as a variable-length
// quantity: 7 bits per byte, most significant first, the high bit set on all but the last.
void WriteMidiVarLen(std::vector<uint8_t>& out, uint32_t value);

// The events of one track chunk.
class SmfTrackWriter {
 public:
  // A channel message: `status` 0x80..0xEF; one data byte for program change and channel
  // pressure (0xC0, 0xD0), otherwise two. Data bytes are masked to 7 bits.
  void Channel(uint64_t tick, uint8_t status, uint8_t data1, uint8_t data2 = 0);
  // A meta event of `type` with its payload.
  void Meta(uint64_t tick, uint8_t type, const uint8_t* data, uint32_t length);
  void Meta(uint64_t tick, uint8_t type, const std::vector<uint8_t>& data) {
    Meta(tick, type, data.data(), static_cast<uint32_t>(data.size()));
  }
  // A system-exclusive event: F0, the length, then `data` (which ends with F7).
  void SysEx(uint64_t tick, const std::vector<uint8_t>& data);
  // The End of Track meta event.
  void End(uint64_t tick);

  // Tick of the last event written (0 before any).
  uint64_t LastTick() const { return m_lastTick; }
  const std::vector<uint8_t>& Bytes() const { return m_bytes; }

 private:
  // Writes the delta time from the last event; a tick before it is written at delta 0.
  void Delta(uint64_t tick);

  std::vector<uint8_t> m_bytes;
  uint64_t m_lastTick = 0;
};

// The whole file as bytes: "MThd" (length 6, format, track count, division) and one "MTrk"
// chunk per track.
std::vector<uint8_t> SmfBuildFile(uint16_t format, uint16_t division,
                                  const std::vector<SmfTrackWriter>& tracks);

enum class SmfWriteStatus {
  kOk,
  kNoOpen,   // a temporary beside it could not be created (reported by the file library as "ER_noopen_")
  kNoWrite,  // writing, closing or renaming failed; nothing was left behind
};

// Writes the bytes to a temporary beside it, checks every write and the close, and renames it to `path`.
// On failure the temporary is deleted and the file at `path` is untouched.
SmfWriteStatus SmfWriteFileBytes(const TCHAR* path, const std::vector<uint8_t>& bytes);
