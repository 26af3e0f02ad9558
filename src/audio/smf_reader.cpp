// Standard MIDI File reader: header, chunk walk and event parsing over bytes held in memory.
#include "audio/smf_reader.h"

#include <utility>

#include "platform/files/byte_reader.h"
#include "platform/files/files.h"

namespace {

// Turns the bytes of a MIDI file into one event list per track. SmfReadFile loads the file and
// passes its bytes to SmfParse, where ParseBytes checks the header and walks the chunks and
// ParseTrack reads each track body. Events hold offsets into the bytes instead of copies of their
// payloads, so the bytes travel with the result. A failure at any level is returned upwards as its
// status, and SmfParse then empties the result.
constexpr uint32_t kHeaderLength = 6;

// Data bytes each channel message carries, by the status's high nibble.
int ChannelDataBytes(uint8_t status) {
  const uint8_t kind = status & 0xF0;
  return (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
}

// Parses the events of one chunk body, data[begin, end). `running` carries the running status in
// and out.
SmfStatus ParseTrack(const std::vector<uint8_t>& bytes, size_t begin, size_t end, uint8_t* running,
                     SmfTrack* track) {
  // The reader starts at the file's first byte but stops at the chunk's end, so positions are
  // offsets into the whole file while remaining() counts to the end of this chunk.
  ByteReader in(bytes.data(), end);
  in.Seek(begin);
  uint64_t tick = 0;
  track->endTick = 0;
  while (in.remaining() > 0) {
    tick += in.VarLen();
    uint8_t status = in.U8();
    if (!in.ok()) return SmfStatus::kBadEvent;
    // A clear high bit means the status was left out. After 90 3C 40, the bytes 00 3E 40 are delta
    // 0 and another 0x90 event with data 3E 40.
    if ((status & 0x80) == 0) {
      if (*running == 0) return SmfStatus::kBadEvent;
      in.Seek(in.position() - 1);  // the byte is the first data byte
      status = *running;
    }
    SmfEvent event{tick, status, 0, 0, 0, 0};
    if (status < 0xF0) {
      *running = status;
      event.data1 = in.U8();
      event.data2 = ChannelDataBytes(status) == 2 ? in.U8() : 0;
      // One test covers both data bytes, since data2 is 0 for one-byte messages.
      if (!in.ok() || ((event.data1 | event.data2) & 0x80)) return SmfStatus::kBadEvent;
    } else if (status == 0xFF || status == 0xF0 || status == 0xF7) {
      if (status == 0xFF) event.data1 = in.U8();
      const uint32_t length = in.VarLen();
      if (!in.ok() || length > in.remaining()) return SmfStatus::kBadEvent;
      // The cast loses nothing because SmfParse has already refused files above kSmfMaxFileBytes.
      event.offset = static_cast<uint32_t>(in.position());
      event.length = length;
      in.Skip(length);
    } else {
      // System common and real-time bytes have no place in a file.
      return SmfStatus::kBadEvent;
    }
    track->events.push_back(event);
    track->endTick = tick;
    if (status == 0xFF && event.data1 == kSmfMetaEndOfTrack) break;
  }
  // A chunk that runs out without an End of Track event is accepted; an empty one gives no events
  // and endTick 0.
  return SmfStatus::kOk;
}

SmfStatus ParseBytes(const std::vector<uint8_t>& bytes, SmfFile* out) {
  ByteReader in(bytes.data(), bytes.size());
  if (bytes.size() < 8 || !in.Tag("MThd")) return SmfStatus::kNotMidi;
  if (in.U32BE() != kHeaderLength) return SmfStatus::kBadHeader;
  if (in.remaining() < kHeaderLength) return SmfStatus::kBadChunk;
  out->format = in.U16BE();
  const uint16_t trackCount = in.U16BE();
  out->division = in.U16BE();
  if (trackCount == 0 || (out->format == 0 && trackCount != 1)) return SmfStatus::kBadHeader;
  if (out->division & 0x8000) {
    // With the high bit set the frame rate is at least 1, so a zero product means zero ticks per
    // frame.
    if (SmfSmpteProduct(out->division) == 0) return SmfStatus::kBadHeader;
  } else if (out->division == 0) {
    return SmfStatus::kBadHeader;
  }
  uint8_t running = 0;
  out->tracks.reserve(trackCount);
  // Other chunks do not count towards trackCount, and bytes after the last named track are not
  // looked at.
  while (out->tracks.size() < trackCount) {
    if (in.remaining() < 8) return SmfStatus::kBadChunk;
    const bool isTrack = in.Tag("MTrk");
    const uint32_t length = in.U32BE();
    if (length > in.remaining()) return SmfStatus::kBadChunk;
    if (isTrack) {
      out->tracks.emplace_back();
      const size_t begin = in.position();
      const SmfStatus status = ParseTrack(bytes, begin, begin + length, &running, &out->tracks.back());
      if (status != SmfStatus::kOk) return status;
    }
    // ParseTrack used its own reader, so this one still stands at the body's start and skips all
    // of it, even when End of Track came early.
    in.Skip(length);
  }
  return SmfStatus::kOk;
}

}  // namespace

uint32_t SmfSmpteProduct(uint16_t division) {
  if ((division & 0x8000) == 0) return 0;
  // The high byte is a negated frame rate: for 0xE728, 0xE7 is -25 and 0x28 is 40, giving 25 x 40
  // = 1000 ticks per second.
  const int framesPerSecond = -static_cast<int8_t>(division >> 8);
  const int ticksPerFrame = division & 0xFF;
  if (framesPerSecond <= 0) return 0;
  return static_cast<uint32_t>(framesPerSecond * ticksPerFrame);
}

bool TLReadMidiVarLen(const uint8_t* data, size_t size, size_t* pos, uint32_t* value) {
  ByteReader in(data, size);
  in.Seek(*pos);
  const uint32_t read = in.VarLen();
  // On failure neither *pos nor *value has been changed.
  if (!in.ok()) return false;
  *pos = in.position();
  *value = read;
  return true;
}

SmfStatus SmfParse(std::vector<uint8_t> bytes, SmfFile* out) {
  *out = SmfFile{};
  if (bytes.size() > kSmfMaxFileBytes) return SmfStatus::kTooLarge;
  const SmfStatus status = ParseBytes(bytes, out);
  if (status != SmfStatus::kOk) {
    *out = SmfFile{};
    return status;
  }
  // Moved only after parsing, which reads from this vector; the events stay valid because they
  // hold offsets, not pointers.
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
  // An empty file skips the read and is then refused by SmfParse as kNotMidi.
  const int32_t missing = size > 0 ? File_ReadBytes(stream, bytes.data(), size) : 0;
  File_Close(stream);
  if (missing != 0) return SmfStatus::kUnreadable;
  return SmfParse(std::move(bytes), out);
}
