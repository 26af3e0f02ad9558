// The NIFF storage: lists, chunks, tags and the string table of a NIFF 6b file, a big-endian
// RIFF form ("RIFX") of type "NIFF", with the store calls the NIFF writers make.
//
// The file is built in memory and written out by `NIFFIOStorageFinish`: lists and chunks nest as
// they are started and ended, a tag written after a chunk belongs to that chunk (its size grows),
// every odd-sized chunk and tag is padded to an even length. Every number is big-endian; a
// rational is its numerator then its denominator, 16 bits each.
//
// Each store call answers whether it succeeded; a failed call leaves the storage as it was, so
// the next call may go on. A list whose size would not fit RIFF's 32-bit size field fails its
// end call (the form is then never written: `NIFFIOStorageFinish` fails).
//
// Global record (niff_storage.cpp): the current storage, made by `NIFFIOStorageNewSTDC` and freed
// by `NIFFIOStorageFree`. Main task only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// A chunk or list code: four characters.
using NiffCode = uint32_t;
constexpr NiffCode NiffCodeOf(const char (&code)[5]) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(code[0])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 8) | static_cast<uint8_t>(code[3]);
}

// The values of a chunk or tag as they are written: bytes, 16-bit and 32-bit numbers, rationals,
// chunk codes and fixed-size texts, appended in order.
class NiffFields {
 public:
  NiffFields& Byte(int value);
  NiffFields& Short(int value);
  NiffFields& Long(int64_t value);
  // A rational packed as the beat counters pack it: low 16 bits the numerator, high 16 bits the
  // denominator; written numerator first.
  NiffFields& Rational(uint32_t packed);
  NiffFields& Code(NiffCode code);
  // `text` padded with NULs (or cut) to `size` bytes.
  NiffFields& Text(const std::string& text, std::size_t size);
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// ---- The storage ----
// Makes the storage over the open file and makes it current (one before is freed).
bool NIFFIOStorageNewSTDC(FILE* file);
// Writes the built form to the storage's file; false when a list was left open, a size did not
// fit, or the write failed. The file is not closed.
bool NIFFIOStorageFinish();
// Frees the current storage (nothing is written).
void NIFFIOStorageFree();
// Whether a storage is current.
bool NIFFIOStorageIsCurrent();

// ---- Lists ----
bool NIFFIOStoreFormNiff();  // "RIFX" form of type "NIFF"
bool NIFFIOEndForm();
bool NIFFIOStartSetupSection();  // "setp"
bool NIFFIOEndSetupSection();
bool NIFFIOStartParts();  // "prts"
bool NIFFIOEndParts();
bool NIFFIOStartDataSection();  // "data"
bool NIFFIOEndDataSection();
bool NIFFIOStartPage();  // "page"
bool NIFFIOEndPage();
bool NIFFIOStartSystem();  // "syst"
bool NIFFIOEndSystem();
bool NIFFIOStartStaff();  // "staf"
bool NIFFIOEndStaff();

// ---- Chunks and tags ----
// The chunk `code` with its fixed fields. A chunk's data is its fields and then its tags.
bool NIFFIOStoreChunk(NiffCode code, const NiffFields& fields);
// A tag of the chunk written last: its number, its size (one byte) and its fields.
bool NIFFIOStoreTag(int tag, const NiffFields& fields);
// The chunk-length table "clt ": for every chunk code the writers use, the length of its fixed
// fields (-1 for the string table, whose length varies).
bool NIFFIOStoreDefaultCLT();
// The information chunk "nnfo": version "6b", program type 2, standard units 1, absolute units
// 100, MIDI clocks per quarter -1.
bool NIFFIOStoreListSetupSection();

// ---- The string table ----
// Starts the chunk "stbl"; each string stored goes into it NUL-terminated, and `offset` gets its
// byte offset inside the table.
bool NIFFIOStringTable();
bool NIFFIOStoreString(const std::string& text, int32_t* offset);

// The fixed-field length of a chunk code as the chunk-length table gives it (-1: varies; -2: not
// a code of the table).
int NiffChunkFixedLength(NiffCode code);
