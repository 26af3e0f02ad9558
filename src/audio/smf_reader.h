// The one reader of Standard MIDI Files: checks a whole file's bytes and lists the events of each
// track chunk with their times in ticks. Used by the MIDI file import; nothing here knows about
// tracks or notes.
//
// Every count in the file is checked against the bytes that exist: a chunk that claims more
// bytes than the file holds, fewer track chunks than the header names, an event or a delta time
// that runs past its chunk, a data byte with the high bit set or a data byte without a running
// status all refuse the file. A refused file yields no events at all.
//
// Running status carries over from event to event and from one chunk to the next; meta and
// system-exclusive events neither set nor clear it. System-exclusive events (F0 and the F7
// escape) are skipped by their stated length. Events after an End of Track meta event are not
// read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/text/tchar.h"

// Why a file was refused.
enum class SmfStatus {
  kOk,
  kNotMidi,     // no "MThd" header chunk at the start
  kBadHeader,   // header length not 6, no track chunks, a zero division, format 0 with several tracks
  kBadChunk,    // a chunk length past the end of the file, or fewer track chunks than named
  kBadEvent,    // an event or delta time past its chunk, a bad data byte, no running status
  kTooLarge,    // larger than kSmfMaxFileBytes
  kUnreadable,  // the file does not open or cannot be read
};

// Files larger than this are refused before they are read.
inline constexpr size_t kSmfMaxFileBytes = size_t{64} << 20;

// Meta event types the engine reads and writes.
inline constexpr uint8_t kSmfMetaText = 0x01;
inline constexpr uint8_t kSmfMetaCopyright = 0x02;
inline constexpr uint8_t kSmfMetaTrackName = 0x03;
inline constexpr uint8_t kSmfMetaEndOfTrack = 0x2F;
inline constexpr uint8_t kSmfMetaTempo = 0x51;
inline constexpr uint8_t kSmfMetaTimeSignature = 0x58;
inline constexpr uint8_t kSmfMetaKeySignature = 0x59;

// One event of a track chunk.
struct SmfEvent {
  uint64_t tick;    // ticks since the chunk's start
  uint8_t status;   // 0x80..0xEF channel message (with its channel), 0xF0 or 0xF7 system
                    // exclusive, 0xFF meta event
  uint8_t data1;    // channel message: first data byte; meta event: its type
  uint8_t data2;    // channel message: second data byte (0 for one-byte messages)
  uint32_t offset;  // meta and system exclusive: where the payload starts in SmfFile::bytes
  uint32_t length;  // meta and system exclusive: payload bytes
};

struct SmfTrack {
  std::vector<SmfEvent> events;
  uint64_t endTick;  // tick of the last event read (End of Track included)
};

struct SmfFile {
  uint16_t format = 0;
  uint16_t division = 0;         // high bit clear: ticks per quarter note; set: SMPTE (see below)
  std::vector<SmfTrack> tracks;  // the "MTrk" chunks in file order (other chunks are skipped)
  std::vector<uint8_t> bytes;    // the whole file; payload offsets point into it
};

// Ticks per second for an SMPTE division (frames per second x ticks per frame), 0 for a
// division in ticks per quarter note.
uint32_t SmfSmpteProduct(uint16_t division);

// Reads a variable-length quantity at `*pos` of `data[0, size)`: 7 bits per byte, the high bit
// marking that another byte follows, at most four bytes. On success advances `*pos` and returns
// true; false when the bytes end first or a fourth byte still has its high bit set.
bool TLReadMidiVarLen(const uint8_t* data, size_t size, size_t* pos, uint32_t* value);

// Checks and lists a whole file held in `bytes` (moved into out->bytes). `out` is left empty on
// any refusal.
SmfStatus SmfParse(std::vector<uint8_t> bytes, SmfFile* out);

// Reads the file at `path` whole through the file library and parses it. With `report`, a file
// that does not open is reported by the file library ("ER_noopen_" with the path).
SmfStatus SmfReadFile(const TCHAR* path, SmfFile* out, bool report);

// The meta payload of an event.
inline const uint8_t* SmfPayload(const SmfFile& file, const SmfEvent& event) {
  return file.bytes.data() + event.offset;
}
