// The multimedia file interface: RIFF files (WAVE files above all) opened with numeric flags,
// read, written and sought through an optional memory buffer, and the RIFF chunk tree walked
// and built with descend, ascend and create-chunk operations that return numeric codes.
//
// On disk a chunk is its id (4 bytes), its data size (4 bytes, little-endian) and its data,
// followed by one 0 byte when the size is odd; the data of a "RIFF" or "LIST" chunk begins with
// its 4-byte form type.
//
// Every size read from a file is used only in 64-bit arithmetic and checked before it moves the
// position: a chunk search that runs past the end of the file gives 265, and no size ever sets
// how much is read or allocated. The size of a found chunk is the file's claim; readers of its
// data get short reads where the file ends. A handle is used by one thread at a time.
//
// Global records: none.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "platform/text/tchar.h"

// Four characters as a little-endian 32-bit value ("RIFF" is 'R' | 'I' << 8 | ...).
constexpr uint32_t Mmio_FourCC(char a, char b, char c, char d) {
  return static_cast<uint32_t>(static_cast<unsigned char>(a)) |
         static_cast<uint32_t>(static_cast<unsigned char>(b)) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(c)) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(d)) << 24;
}
inline constexpr uint32_t kMmioFourCCRiff = Mmio_FourCC('R', 'I', 'F', 'F');
inline constexpr uint32_t kMmioFourCCList = Mmio_FourCC('L', 'I', 'S', 'T');
inline constexpr uint32_t kMmioFourCCMemory = Mmio_FourCC('M', 'E', 'M', ' ');

// Open flags.
inline constexpr uint32_t kMmioRead = 0x0;             // "rb"
inline constexpr uint32_t kMmioWrite = 0x1;            // an existing file, "rb+"
inline constexpr uint32_t kMmioReadWrite = 0x2;        // an existing file, "rb+"
inline constexpr uint32_t kMmioDelete = 0x200;         // remove the file instead of opening it
inline constexpr uint32_t kMmioCreate = 0x1000;        // "wb"; with kMmioReadWrite "wb+"
inline constexpr uint32_t kMmioAllocBuffer = 0x10000;  // buffered through a CMMIOStream
// The buffer holds bytes not yet written (flags of the stream and of MmioInfo).
inline constexpr uint32_t kMmioDirty = 0x10000000;
// Buffer size when the caller gives none.
inline constexpr int64_t kMmioDefaultBufferBytes = 8192;

// Flags of Mmio_Flush.
inline constexpr uint32_t kMmioEmptyBuffer = 0x10;

// Chunk flags of Mmio_Descend and Mmio_CreateChunk.
inline constexpr uint32_t kMmioFindChunk = 0x10;  // the record's id
inline constexpr uint32_t kMmioFindRiff = 0x20;   // a "RIFF" chunk with the record's form type
inline constexpr uint32_t kMmioFindList = 0x40;   // a "LIST" chunk with the record's form type
// Chunk record flag: the size in the file must be written when the chunk is ascended.
inline constexpr uint32_t kMmioChunkDirty = 0x10000000;

// Results.
inline constexpr int kMmioOk = 0;
inline constexpr int kMmioErrOutOfBuffer = 11;  // a pointer outside the buffer
inline constexpr int kMmioErrOutOfMemory = 258;
inline constexpr int kMmioErrCannotWrite = 262;
inline constexpr int kMmioErrCannotSeek = 263;
inline constexpr int kMmioErrCannotExpand = 264;
inline constexpr int kMmioErrChunkNotFound = 265;
inline constexpr int kMmioErrUnbuffered = 266;

// Seek origins.
inline constexpr int kMmioSeekSet = 0;
inline constexpr int kMmioSeekCur = 1;
// Counts back from the end: the target is the file's size minus the offset.
inline constexpr int kMmioSeekEnd = 2;

// The information block of Mmio_GetInfo and Mmio_SetInfo; Mmio_Open takes the buffer start and
// size from it.
struct MmioInfo {
  uint32_t flags = 0;
  uint32_t ioProcedure = 0;  // four characters; "MEM " (a memory file) is not provided
  // Three further words of the classic layout, left untouched.
  void* ioProcedureFunction = nullptr;
  uint32_t errorReturn = 0;
  void* task = nullptr;
  int64_t bufferSize = 0;
  uint8_t* bufferStart = nullptr;
  uint8_t* next = nullptr;      // next byte to read or write
  uint8_t* endRead = nullptr;   // end of the data read into the buffer
  uint8_t* endWrite = nullptr;  // end of the write space (buffer start + size)
  int64_t bufferOffset = 0;     // file offset of the buffer's first byte
  int64_t diskOffset = 0;       // the stream's position after the last transfer
  void* handle = nullptr;       // the CMMIOStream, or the CMmFile when unbuffered
};

// A chunk record.
struct MmioChunkInfo {
  uint32_t id = 0;          // four characters, little-endian
  uint32_t size = 0;        // data size
  uint32_t formType = 0;    // "RIFF" and "LIST" chunks only
  uint32_t dataOffset = 0;  // file offset of the chunk's data
  uint32_t flags = 0;       // kMmioChunkDirty
};

// The buffer in front of a buffered file.
class CMMIOStream {
 public:
  // `block` null: a block of `size` bytes (kMmioDefaultBufferBytes when 0) owned here.
  // `fileSize` is the file's length when opened.
  CMMIOStream(std::FILE* file, uint32_t flags, int64_t fileSize, uint8_t* block, int64_t size);
  virtual ~CMMIOStream();
  CMMIOStream(const CMMIOStream&) = delete;
  CMMIOStream& operator=(const CMMIOStream&) = delete;

  // True when a block was found (ownership or the caller's).
  bool HasBlock() const { return start_ != nullptr; }

  int64_t Read(void* out, int64_t count);
  int64_t Write(const void* bytes, int64_t count);
  // The new logical position, or -1.
  int64_t Seek(int64_t offset, int origin);
  // Writes the dirty buffer; with kMmioEmptyBuffer also empties it. False when a write, seek
  // or stream flush failed (the dirty mark then stays set).
  bool Flush(uint32_t flags);
  int64_t Position() const { return bufferOffset_ + (next_ - start_); }

  void GetInfo(MmioInfo& info) const;
  // Takes next, end of read data and end of write space back (kMmioOk, or kMmioErrOutOfBuffer
  // when any lies outside [start, start + size]); the dirty mark of the block's flags is taken
  // too, then the buffer is flushed with the block's flags.
  int SetInfo(const MmioInfo& info);

 private:
  // Writes a dirty buffer out, then reads the buffer again from the file at the logical
  // position; the bytes read (0 when the flush failed).
  int64_t Refill();
  // Empties the buffer and reads it from the file at `offset`; the bytes read.
  int64_t LoadBufferAt(int64_t offset);
  // The end of the bytes the buffer holds for the file: read data or written bytes.
  uint8_t* HeldEnd() const;

  bool valid_ = false;
  std::unique_ptr<uint8_t[]> owned_;
  uint8_t* start_ = nullptr;
  uint8_t* next_ = nullptr;
  uint8_t* endRead_ = nullptr;
  uint8_t* endWrite_ = nullptr;
  // The end of the bytes written into the buffer since the last flush (start when none): a
  // flush writes up to the later of this and next, so moving back inside the buffer never
  // drops written bytes.
  uint8_t* dirtyEnd_ = nullptr;
  int64_t size_ = 0;
  int64_t bufferOffset_ = 0;
  int64_t diskOffset_ = 0;
  int64_t fileSize_ = 0;
  uint32_t flags_ = 0;
  std::FILE* file_ = nullptr;
};

// An open multimedia file.
class CMmFile {
 public:
  CMmFile() = default;
  virtual ~CMmFile();
  CMmFile(const CMmFile&) = delete;
  CMmFile& operator=(const CMmFile&) = delete;

  // Opens (or with kMmioDelete removes) the file at a system path. False when it cannot.
  bool Open(const char* systemPath, const MmioInfo* info, uint32_t flags);
  // Flushes and closes the stream. False when a buffered byte could not be written or the
  // stream's close failed.
  bool Close();

  int64_t Read(void* out, int64_t count);
  int64_t Write(const void* bytes, int64_t count);
  int64_t Seek(int64_t offset, int origin);
  int Flush(uint32_t flags);

  CMMIOStream* Stream() { return stream_.get(); }
  std::FILE* File() { return file_; }

 private:
  enum class LastTransfer { kNone, kRead, kWrite };
  // Standard I/O needs a seek between a read and a write on one stream.
  bool SwitchTo(LastTransfer transfer);

  char mode_[8] = "rb";
  uint64_t flags_ = 0;
  int64_t position_ = 0;
  int64_t size_ = 0;
  std::unique_ptr<CMMIOStream> stream_;
  std::FILE* file_ = nullptr;
  LastTransfer last_ = LastTransfer::kNone;
};

// Opens the file at the 16-bit path (converted with File_ToSystemPath) with the open flags;
// `info` (may be null) gives the caller's buffer and its size. Null when no path is given, the
// file cannot be opened, a memory file is asked for, or the buffer cannot be allocated. With
// kMmioDelete the file is removed and a handle without a stream is returned.
CMmFile* Mmio_Open(const TCHAR* path, MmioInfo* info, uint32_t flags);

// Flushes, closes the stream and deletes the handle. 0, or 262 when buffered bytes could not be
// written or the close failed (the handle is deleted all the same). A null handle gives 0.
int Mmio_Close(CMmFile* handle, uint32_t flags);

// The number of bytes read (0 at the end of the file; a short count before it).
int64_t Mmio_Read(CMmFile* handle, void* buffer, int64_t count);

// The number of bytes written (accepted into the buffer when buffered).
int64_t Mmio_Write(CMmFile* handle, const void* bytes, int64_t count);

// The new position, or -1. Origin kMmioSeekEnd counts the offset back from the end.
int64_t Mmio_Seek(CMmFile* handle, int64_t offset, int origin);

// Buffered: writes the dirty buffer (kMmioEmptyBuffer also empties it); unbuffered: flushes the
// stream. 0, or 262 when the buffer could not be written (its dirty mark stays), -1 when the
// stream reports an error on an unbuffered file.
int Mmio_Flush(CMmFile* handle, uint32_t flags);

// Finds a chunk from the current position (up to the end of the file, not bounded by `parent`)
// and enters it: with kMmioFindRiff / kMmioFindList a "RIFF" / "LIST" chunk of the record's
// form type, with kMmioFindChunk the record's id, with none the next chunk. Fills the record and
// leaves the position at the chunk's data (after the form type for "RIFF" and "LIST"). 0, or
// 265 when no such chunk is found.
int Mmio_Descend(CMmFile* handle, MmioChunkInfo* chunk, const MmioChunkInfo* parent, uint32_t flags);

// Leaves the chunk: when it was created here, writes its size (the bytes written since its
// data offset) and the pad byte of an odd size; then moves to the chunk's end (after any pad
// byte). 0, 262 or 263.
int Mmio_Ascend(CMmFile* handle, MmioChunkInfo* chunk, uint32_t flags);

// Writes a chunk header at the current position: id and size, and for kMmioFindRiff /
// kMmioFindList (id "RIFF" / "LIST") with a non-zero form type, the form type. Sets the record's
// data offset and marks it for Mmio_Ascend. 0, 262 or 263.
int Mmio_CreateChunk(CMmFile* handle, MmioChunkInfo* chunk, uint32_t flags);

// Fills the information block. 0.
int Mmio_GetInfo(CMmFile* handle, MmioInfo* info, uint32_t flags);

// Takes the buffer pointers back from the block and flushes with the block's flags. 0, 11 when
// a pointer lies outside the buffer, 266 on an unbuffered file.
int Mmio_SetInfo(CMmFile* handle, const MmioInfo* info, uint32_t flags);
