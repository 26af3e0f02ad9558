// Standard MIDI File writer: variable-length quantities, events, chunks and the safe file write.
#include "audio/smf_writer.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/files/files.h"
#include "platform/text/text.h"

// Builds MIDI tracks as byte vectors and saves them as one file. The event methods of
// SmfTrackWriter first call Delta, which turns the absolute tick into a delta time through this
// function, and then append the event's own bytes. SmfBuildFile puts the header and chunk lengths
// around the finished bodies and copies them unchanged, so the caller must end a track with End.
// SmfWriteFileBytes then stores the result.
void WriteMidiVarLen(std::vector<uint8_t>& out, uint32_t value) {
  if (value > kSmfMaxVarLen) value = kSmfMaxVarLen;
  // Four groups are enough because the value was capped to 28 bits above.
  uint8_t groups[4];
  int count = 0;
  do {
    // Groups come out lowest first and are written in reverse: 200 gives 0x48 and then 1, written
    // as 81 48.
    groups[count++] = static_cast<uint8_t>(value & 0x7F);
    value >>= 7;
  } while (value != 0);
  while (count > 1) out.push_back(static_cast<uint8_t>(groups[--count] | 0x80));
  out.push_back(groups[0]);
}

void SmfTrackWriter::Delta(uint64_t tick) {
  // Without this the unsigned subtraction would wrap. After tick 480, an event at 470 gets delta 0
  // and m_lastTick stays 480.
  if (tick < m_lastTick) tick = m_lastTick;
  const uint64_t delta = tick - m_lastTick;
  WriteMidiVarLen(m_bytes, delta > kSmfMaxVarLen ? kSmfMaxVarLen : static_cast<uint32_t>(delta));
  m_lastTick = tick;
}

void SmfTrackWriter::Channel(uint64_t tick, uint8_t status, uint8_t data1, uint8_t data2) {
  Delta(tick);
  m_bytes.push_back(static_cast<uint8_t>(status | 0x80));
  m_bytes.push_back(data1 & 0x7F);
  // This must agree with ChannelDataBytes in the reader, or the bytes that follow would be read as
  // the wrong events.
  const uint8_t kind = status & 0xF0;
  if (kind != 0xC0 && kind != 0xD0) m_bytes.push_back(data2 & 0x7F);
}

void SmfTrackWriter::Meta(uint64_t tick, uint8_t type, const uint8_t* data, uint32_t length) {
  Delta(tick);
  m_bytes.push_back(0xFF);
  m_bytes.push_back(type);
  WriteMidiVarLen(m_bytes, length);
  // The test lets End pass a null pointer with length 0.
  if (length > 0) m_bytes.insert(m_bytes.end(), data, data + length);
}

void SmfTrackWriter::SysEx(uint64_t tick, const std::vector<uint8_t>& data) {
  Delta(tick);
  m_bytes.push_back(0xF0);
  // The length covers data with its closing F7, but not the F0 just written.
  WriteMidiVarLen(m_bytes, static_cast<uint32_t>(data.size()));
  m_bytes.insert(m_bytes.end(), data.begin(), data.end());
}

void SmfTrackWriter::End(uint64_t tick) { Meta(tick, 0x2F, nullptr, 0); }

namespace {

void PutBe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  // Highest byte first: 480 in two bytes is 01 E0.
  for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
    out.push_back(static_cast<uint8_t>(value >> shift));
}

}  // namespace

std::vector<uint8_t> SmfBuildFile(uint16_t format, uint16_t division,
                                  const std::vector<SmfTrackWriter>& tracks) {
  std::vector<uint8_t> out;
  // The header chunk takes 4 + 4 + 6 = 14 bytes, and a track adds 8 for its tag and length.
  size_t total = 14;
  for (const SmfTrackWriter& track : tracks) total += 8 + track.Bytes().size();
  out.reserve(total);
  out.insert(out.end(), {'M', 'T', 'h', 'd'});
  PutBe(out, 6, 4);
  PutBe(out, format, 2);
  PutBe(out, static_cast<uint32_t>(tracks.size()), 2);
  PutBe(out, division, 2);
  for (const SmfTrackWriter& track : tracks) {
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    PutBe(out, static_cast<uint32_t>(track.Bytes().size()), 4);
    out.insert(out.end(), track.Bytes().begin(), track.Bytes().end());
  }
  return out;
}

SmfWriteStatus SmfWriteFileBytes(const TCHAR* path, const std::vector<uint8_t>& bytes) {
  std::u16string temporary;
  FILE* stream = File_OpenReplacement(path, &temporary, true, 0);
  if (stream == nullptr) return SmfWriteStatus::kNoOpen;
  bool ok = true;
  // Written in slices that fit the file library's 32-bit counts.
  constexpr size_t kSlice = size_t{1} << 24;
  for (size_t at = 0; ok && at < bytes.size(); at += kSlice) {
    const size_t count = std::min(kSlice, bytes.size() - at);
    // A null result means that the slice was written.
    ok = File_WriteBytes(stream, bytes.data() + at, static_cast<int32_t>(count)) == nullptr;
  }
  // Called after a failed write too, since it also closes the stream and removes the temporary
  // when ok is false.
  return File_CommitReplacement(stream, temporary, path, ok) ? SmfWriteStatus::kOk : SmfWriteStatus::kNoWrite;
}
