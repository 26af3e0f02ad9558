// Standard MIDI File reader: header, chunk walk and event parsing over bytes held in memory.
#include "audio/smf_reader.h"

#include <cstring>
#include <utility>

#include "platform/files.h"

namespace {

constexpr uint32_t kHeaderLength = 6;

uint32_t Be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// Data bytes each channel message carries, by the status's high nibble.
int ChannelDataBytes(uint8_t status) {
  const uint8_t kind = status & 0xF0;
  return (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
}

// Parses the events of one chunk body, data[begin, end). `running` carries the running status in
// and out.
SmfStatus ParseTrack(const std::vector<uint8_t>& bytes, size_t begin, size_t end, uint8_t* running,
                     SmfTrack* track) {
  const uint8_t* data = bytes.data();
  size_t pos = begin;
  uint64_t tick = 0;
  track->endTick = 0;
  while (pos < end) {
    uint32_t delta = 0;
    if (!TLReadMidiVarLen(data, end, &pos, &delta)) return SmfStatus::kBadEvent;
    tick += delta;
    if (pos >= end) return SmfStatus::kBadEvent;
    SmfEvent event{tick, 0, 0, 0, 0, 0};
    uint8_t status = data[pos];
    if (status & 0x80) {
      ++pos;
    } else {
      if (*running == 0) return SmfStatus::kBadEvent;
      status = *running;  // the byte is the first data byte
    }
    event.status = status;
    if (status < 0xF0) {
      *running = status;
      const int count = ChannelDataBytes(status);
      if (end - pos < static_cast<size_t>(count)) return SmfStatus::kBadEvent;
      event.data1 = data[pos];
      event.data2 = count == 2 ? data[pos + 1] : 0;
      if ((event.data1 | event.data2) & 0x80) return SmfStatus::kBadEvent;
      pos += static_cast<size_t>(count);
    } else if (status == 0xFF || status == 0xF0 || status == 0xF7) {
      if (status == 0xFF) {
        if (pos >= end) return SmfStatus::kBadEvent;
        event.data1 = data[pos++];
      }
      uint32_t length = 0;
      if (!TLReadMidiVarLen(data, end, &pos, &length)) return SmfStatus::kBadEvent;
      if (length > end - pos) return SmfStatus::kBadEvent;
      event.offset = static_cast<uint32_t>(pos);
      event.length = length;
      pos += length;
    } else {
      // System common and real-time bytes have no place in a file.
      return SmfStatus::kBadEvent;
    }
    track->events.push_back(event);
    track->endTick = tick;
    if (status == 0xFF && event.data1 == kSmfMetaEndOfTrack) break;
  }
  return SmfStatus::kOk;
}

SmfStatus ParseBytes(const std::vector<uint8_t>& bytes, SmfFile* out) {
  const uint8_t* data = bytes.data();
  const size_t size = bytes.size();
  if (size < 8 || std::memcmp(data, "MThd", 4) != 0) return SmfStatus::kNotMidi;
  const uint32_t headerLength = Be32(data + 4);
  if (headerLength != kHeaderLength) return SmfStatus::kBadHeader;
  if (size < 8 + kHeaderLength) return SmfStatus::kBadChunk;
  out->format = Be16(data + 8);
  const uint16_t trackCount = Be16(data + 10);
  out->division = Be16(data + 12);
  if (trackCount == 0 || (out->format == 0 && trackCount != 1)) return SmfStatus::kBadHeader;
  if (out->division & 0x8000) {
    if (SmfSmpteProduct(out->division) == 0) return SmfStatus::kBadHeader;
  } else if (out->division == 0) {
    return SmfStatus::kBadHeader;
  }
  size_t pos = 8 + kHeaderLength;
  uint8_t running = 0;
  out->tracks.reserve(trackCount);
  while (out->tracks.size() < trackCount) {
    if (size - pos < 8) return SmfStatus::kBadChunk;
    const uint32_t length = Be32(data + pos + 4);
    const bool isTrack = std::memcmp(data + pos, "MTrk", 4) == 0;
    pos += 8;
    if (length > size - pos) return SmfStatus::kBadChunk;
    if (isTrack) {
      out->tracks.emplace_back();
      const SmfStatus status = ParseTrack(bytes, pos, pos + length, &running, &out->tracks.back());
      if (status != SmfStatus::kOk) return status;
    }
    pos += length;
  }
  return SmfStatus::kOk;
}

}  // namespace

uint32_t SmfSmpteProduct(uint16_t division) {
  if ((division & 0x8000) == 0) return 0;
  const int framesPerSecond = -static_cast<int8_t>(division >> 8);
  const int ticksPerFrame = division & 0xFF;
  if (framesPerSecond <= 0) return 0;
  return static_cast<uint32_t>(framesPerSecond * ticksPerFrame);
}

bool TLReadMidiVarLen(const uint8_t* data, size_t size, size_t* pos, uint32_t* value) {
  uint32_t result = 0;
  size_t at = *pos;
  for (int i = 0; i < 4; ++i) {
    if (at >= size) return false;
    const uint8_t byte = data[at++];
    result = (result << 7) | (byte & 0x7F);
    if ((byte & 0x80) == 0) {
      *pos = at;
      *value = result;
      return true;
    }
  }
  return false;
}

SmfStatus SmfParse(std::vector<uint8_t> bytes, SmfFile* out) {
  *out = SmfFile{};
  if (bytes.size() > kSmfMaxFileBytes) return SmfStatus::kTooLarge;
  const SmfStatus status = ParseBytes(bytes, out);
  if (status != SmfStatus::kOk) {
    *out = SmfFile{};
    return status;
  }
  out->bytes = std::move(bytes);
  return SmfStatus::kOk;
}

SmfStatus SmfReadFile(const TCHAR* path, SmfFile* out, bool report) {
  *out = SmfFile{};
  FILE* stream = File_Open(path, kFileReasonRead, report, 0);
  if (stream == nullptr) return SmfStatus::kUnreadable;
  const int32_t size = File_GetSize(stream);
  if (size < 0) {
    File_Close(stream);
    return SmfStatus::kUnreadable;
  }
  if (static_cast<size_t>(size) > kSmfMaxFileBytes) {
    File_Close(stream);
    return SmfStatus::kTooLarge;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  const int32_t missing = size > 0 ? File_ReadBytes(stream, bytes.data(), size) : 0;
  File_Close(stream);
  if (missing != 0) return SmfStatus::kUnreadable;
  return SmfParse(std::move(bytes), out);
}
