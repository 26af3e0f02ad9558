// The Mmio_* calls over CMmFile, and the RIFF chunk operations.
#include "platform/media/mmio.h"

#include <cstdint>
#include <limits>
#include <vector>

#include "platform/files/byte_reader.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

namespace {

// Opens and closes file handles, passes transfers on to them, and walks or builds RIFF chunks
// using only the handle's Read, Write and Seek. A chunk record carries the state between calls:
// Mmio_Descend fills it from the file, Mmio_CreateChunk fills it for a new chunk and marks it
// dirty, and Mmio_Ascend uses it to complete the size and move past the chunk. When building,
// inner chunks must be ascended before the outer one, whose size is measured from the position
// reached. This constant is the largest offset or size that the 32-bit fields can hold.
constexpr int64_t kLargestOffset = std::numeric_limits<uint32_t>::max();

// On a short read `value` keeps what it had, so callers must test the result.
bool ReadU32(CMmFile* handle, uint32_t& value) {
  uint8_t bytes[4];
  if (handle->Read(bytes, 4) != 4) {
    return false;
  }
  value = ByteReader(bytes, sizeof(bytes)).U32();
  return true;
}

// Lowest byte first on every machine: 1000 (0x3E8) becomes E8 03 00 00.
void PutU32(uint8_t* out, uint32_t value) {
  out[0] = static_cast<uint8_t>(value);
  out[1] = static_cast<uint8_t>(value >> 8);
  out[2] = static_cast<uint8_t>(value >> 16);
  out[3] = static_cast<uint8_t>(value >> 24);
}

bool WriteU32(CMmFile* handle, uint32_t value) {
  uint8_t bytes[4];
  PutU32(bytes, value);
  return handle->Write(bytes, 4) == 4;
}

bool IsFormChunk(uint32_t id) { return id == kMmioFourCCRiff || id == kMmioFourCCList; }

}  // namespace

CMmFile* Mmio_Open(const TCHAR* path, MmioInfo* info, uint32_t flags) {
  if (path == nullptr || path[0] == 0) {
    return nullptr;
  }
  if (info != nullptr && info->ioProcedure == kMmioFourCCMemory) {
    return nullptr;
  }
  // Three bytes for each unit of the path, and the "/volumes/" prefix of a relative path.
  std::vector<char> systemPath(Str_Length(path) * 3 + 16);
  // The stream opens by system path, so a path that cannot be converted fails before a handle
  // exists.
  if (!File_ToSystemPath(path, systemPath.data(), systemPath.size())) {
    return nullptr;
  }
  auto* file = new CMmFile();
  if (!file->Open(systemPath.data(), info, flags)) {
    delete file;
    return nullptr;
  }
  return file;
}

int Mmio_Close(CMmFile* handle, uint32_t /*flags*/) {
  if (handle == nullptr) {
    return kMmioOk;
  }
  // Closes explicitly because the destructor's own Close would lose the result.
  const bool closed = handle->Close();
  delete handle;
  return closed ? kMmioOk : kMmioErrCannotWrite;
}

int64_t Mmio_Read(CMmFile* handle, void* buffer, int64_t count) {
  return handle != nullptr ? handle->Read(buffer, count) : 0;
}

int64_t Mmio_Write(CMmFile* handle, const void* bytes, int64_t count) {
  return handle != nullptr ? handle->Write(bytes, count) : 0;
}

int64_t Mmio_Seek(CMmFile* handle, int64_t offset, int origin) {
  return handle != nullptr ? handle->Seek(offset, origin) : -1;
}

int Mmio_Flush(CMmFile* handle, uint32_t flags) { return handle != nullptr ? handle->Flush(flags) : kMmioOk; }

int Mmio_Descend(CMmFile* handle, MmioChunkInfo* chunk, const MmioChunkInfo* /*parent*/, uint32_t flags) {
  if (handle == nullptr || chunk == nullptr) {
    return kMmioErrChunkNotFound;
  }
  // A seek of 0 from the current position only asks where the handle is; from here on the position
  // is tracked in 64 bits.
  int64_t position = handle->Seek(0, kMmioSeekCur);
  if (position < 0) {
    return kMmioErrChunkNotFound;
  }
  // What is sought, taken before the record is overwritten by what is read.
  bool seekId = true;
  bool seekForm = false;
  uint32_t soughtId = chunk->id;
  const uint32_t soughtForm = chunk->formType;
  if ((flags & kMmioFindRiff) != 0) {
    soughtId = kMmioFourCCRiff;
    seekForm = true;
  } else if ((flags & kMmioFindList) != 0) {
    soughtId = kMmioFourCCList;
    seekForm = true;
  } else if ((flags & kMmioFindChunk) == 0) {
    // With no find flag, the first header read is accepted.
    seekId = false;
  }

  // Each pass moves at least 8 bytes on and every size is added in 64 bits, so the search ends
  // at the end of the file whatever sizes the file claims.
  if (!ReadU32(handle, chunk->id)) {
    return kMmioErrChunkNotFound;
  }
  for (;;) {
    if (!ReadU32(handle, chunk->size)) {
      return kMmioErrChunkNotFound;
    }
    // The form type exists only for "RIFF" and "LIST"; any other chunk may end the file right
    // after its header (an empty last chunk).
    if (!ReadU32(handle, chunk->formType)) {
      if (IsFormChunk(chunk->id)) {
        return kMmioErrChunkNotFound;
      }
      chunk->formType = 0;
    }
    // Counts only the id and size, although the form type was read too. A header at 12 gives a
    // data offset of 20.
    position += 8;
    if (position > kLargestOffset) {
      return kMmioErrChunkNotFound;
    }
    chunk->dataOffset = static_cast<uint32_t>(position);
    const bool idMatches = !seekId || chunk->id == soughtId;
    const bool formMatches = !seekForm || chunk->formType == soughtForm;
    if (idMatches && formMatches) {
      break;
    }
    // Skips the whole chunk with its pad byte: data at 20 with size 5 leads to 26. Chunks nested
    // in a "RIFF" or "LIST" that does not match are therefore not searched.
    position += static_cast<int64_t>(chunk->size) + (chunk->size & 1);
    // A seek past the end can succeed; it is the failed read of the next id that ends the search.
    if (handle->Seek(position, kMmioSeekSet) != position || !ReadU32(handle, chunk->id)) {
      return kMmioErrChunkNotFound;
    }
  }
  chunk->flags = 0;
  // The form type is part of the data, so dataOffset stays before it while the position moves past
  // it.
  if (IsFormChunk(chunk->id)) {
    position += 4;
  }
  // Needed for other chunks as well, because the form type read ahead took up to four bytes of
  // their data.
  if (handle->Seek(position, kMmioSeekSet) != position) {
    return kMmioErrChunkNotFound;
  }
  return kMmioOk;
}

// For a created chunk the current position is taken as the end of its data, so a caller that moved
// back must return there first. A data offset of 8 and position 45 give size 37: a pad byte goes
// to 45, 37 is written at 4, and the handle ends at 46.
int Mmio_Ascend(CMmFile* handle, MmioChunkInfo* chunk, uint32_t /*flags*/) {
  if (handle == nullptr || chunk == nullptr) {
    return kMmioErrCannotSeek;
  }
  if ((chunk->flags & kMmioChunkDirty) != 0) {
    const int64_t position = handle->Seek(0, kMmioSeekCur);
    if (position < 0) {
      return kMmioErrCannotSeek;
    }
    const int64_t dataOffset = chunk->dataOffset;
    const bool resized = position != dataOffset + chunk->size;
    if (resized) {
      const int64_t size = position - dataOffset;
      // A position before the data, or a size beyond 32 bits, cannot be stored in the size field.
      if (size < 0 || size > kLargestOffset) {
        return kMmioErrCannotWrite;
      }
      chunk->size = static_cast<uint32_t>(size);
    }
    // An odd size owes a pad byte after the data, whether or not the size was right from the
    // start.
    if ((chunk->size & 1) != 0) {
      const uint8_t pad = 0;
      // Must come before the seek to the size field, while the position is still at the end of the
      // data.
      if (handle->Write(&pad, 1) != 1) {
        return kMmioErrCannotWrite;
      }
    }
    if (resized) {
      // The size field is the four bytes just before the data.
      if (handle->Seek(dataOffset - 4, kMmioSeekSet) != dataOffset - 4) {
        return kMmioErrCannotSeek;
      }
      if (!WriteU32(handle, chunk->size)) {
        return kMmioErrCannotWrite;
      }
    }
    // A second ascend with the same record then only moves the position and leaves the stored size
    // alone.
    chunk->flags = 0;
  }
  const int64_t end = static_cast<int64_t>(chunk->dataOffset) + chunk->size + (chunk->size & 1);
  if (handle->Seek(end, kMmioSeekSet) != end) {
    return kMmioErrCannotSeek;
  }
  return kMmioOk;
}

int Mmio_CreateChunk(CMmFile* handle, MmioChunkInfo* chunk, uint32_t flags) {
  if (handle == nullptr || chunk == nullptr) {
    return kMmioErrCannotSeek;
  }
  const int64_t position = handle->Seek(0, kMmioSeekCur);
  if (position < 0) {
    return kMmioErrCannotSeek;
  }
  if ((flags & kMmioFindRiff) != 0) {
    chunk->id = kMmioFourCCRiff;
  } else if ((flags & kMmioFindList) != 0) {
    chunk->id = kMmioFourCCList;
  }
  // A chunk's data offset is a 32-bit field of the file format.
  if (position + 8 > kLargestOffset) {
    return kMmioErrCannotWrite;
  }
  // Points just after the id and size even when a form type follows, so the size that Mmio_Ascend
  // works out includes those four bytes.
  chunk->dataOffset = static_cast<uint32_t>(position + 8);
  uint8_t header[12];
  PutU32(header, chunk->id);
  // The caller's size is provisional; Mmio_Ascend rewrites it only if the data turns out to have
  // another length.
  PutU32(header + 4, chunk->size);
  int64_t length = 8;
  if (IsFormChunk(chunk->id) && chunk->formType != 0) {
    PutU32(header + 8, chunk->formType);
    length = 12;
  }
  if (handle->Write(header, length) != length) {
    return kMmioErrCannotWrite;
  }
  // Marked only once the whole header is written, so a failed create leaves nothing for
  // Mmio_Ascend to complete.
  chunk->flags = kMmioChunkDirty;
  return kMmioOk;
}

int Mmio_GetInfo(CMmFile* handle, MmioInfo* info, uint32_t /*flags*/) {
  if (handle == nullptr || info == nullptr) {
    return kMmioOk;
  }
  if (CMMIOStream* stream = handle->Stream()) {
    stream->GetInfo(*info);
  } else {
    // Null pointers and size 0 tell the caller there is no buffer to work in; the flags and
    // offsets of the block are left as they were.
    info->bufferSize = 0;
    info->bufferStart = nullptr;
    info->next = nullptr;
    info->endRead = nullptr;
    info->endWrite = nullptr;
    info->handle = handle;
  }
  return kMmioOk;
}

int Mmio_SetInfo(CMmFile* handle, const MmioInfo* info, uint32_t /*flags*/) {
  if (handle == nullptr || info == nullptr) {
    return kMmioOk;
  }
  CMMIOStream* stream = handle->Stream();
  if (stream == nullptr) {
    return kMmioErrUnbuffered;
  }
  return stream->SetInfo(*info);
}
