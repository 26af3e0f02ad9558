// The open multimedia file (CMmFile) and its optional buffer (CMMIOStream).
//
// Every transfer seeks the stream to the offset it means before reading or writing, so the
// stream's own position never has to be tracked, and standard I/O always sees a seek between a
// read and a write on the same stream.
#include <sys/types.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/media/mmio.h"

namespace {

// Reads, writes and seeks an open file, either directly through standard I/O or through one memory
// buffer that stands for a window of the file. CMmFile owns the stream and, when buffering was
// asked for, passes each transfer to its CMMIOStream; otherwise it keeps the position and size
// itself. The buffer reaches the file when it is full, when a seek or refill leaves it, or on a
// flush, so Close must flush it before the stream is closed. Negative offsets are refused here,
// which lets callers pass on a failed seek target.
bool SeekStream(std::FILE* file, int64_t offset) {
  return offset >= 0 && ::fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

// Bytes read at `offset`, up to `count`; a short or failed read leaves the stream usable.
int64_t ReadAt(std::FILE* file, int64_t offset, uint8_t* out, int64_t count) {
  // An offset that cannot be reached counts as no bytes, the same as the end of the file.
  if (!SeekStream(file, offset)) {
    return 0;
  }
  const std::size_t got = std::fread(out, 1, static_cast<std::size_t>(count), file);
  // Clears the end-of-file and error marks, which would otherwise outlive this read and show up in
  // later checks of the stream.
  if (got < static_cast<std::size_t>(count)) {
    std::clearerr(file);
  }
  return static_cast<int64_t>(got);
}

// The stream's length, leaving it at the start; -1 when it cannot be sought.
int64_t StreamSize(std::FILE* file) {
  if (::fseeko(file, 0, SEEK_END) != 0) {
    return -1;
  }
  const off_t end = ::ftello(file);
  if (end < 0 || ::fseeko(file, 0, SEEK_SET) != 0) {
    return -1;
  }
  return static_cast<int64_t>(end);
}

// The position a seek asks for: from the start, from `current`, or back from `end` (the file's
// length); -1 for an unknown origin. A negative result is no position.
int64_t SeekTarget(int64_t offset, int origin, int64_t current, int64_t end) {
  // With current 40 and end 100, an offset of 10 gives 10 from the start, 50 from the current
  // position and 90 from the end.
  switch (origin) {
    case kMmioSeekSet:
      return offset;
    case kMmioSeekCur:
      return current + offset;
    case kMmioSeekEnd:
      return end - offset;
    default:
      return -1;
  }
}

// Compares as integers because ordering pointers into different blocks has no defined result. The
// end itself is allowed: for 8192 bytes, start + 8192 passes and start + 8193 does not. Testing
// `value >= first` first keeps the subtraction from wrapping.
bool WithinBuffer(const uint8_t* pointer, const uint8_t* start, int64_t size) {
  const auto value = reinterpret_cast<std::uintptr_t>(pointer);
  const auto first = reinterpret_cast<std::uintptr_t>(start);
  return pointer != nullptr && value >= first && value - first <= static_cast<std::uintptr_t>(size);
}

}  // namespace

// ---- CMMIOStream ------------------------------------------------------------------------------

CMMIOStream::CMMIOStream(std::FILE* file, uint32_t flags, int64_t fileSize, uint8_t* block, int64_t size)
    : flags_(flags), file_(file) {
  fileSize_ = fileSize;
  // The caller's block is used only with a positive size; it never enters owned_, so it is not
  // freed here and must outlive this object.
  if (block != nullptr && size > 0) {
    start_ = block;
    size_ = size;
  } else {
    size_ = size > 0 ? size : kMmioDefaultBufferBytes;
    // A failed allocation gives null instead of throwing; HasBlock then reports it and
    // CMmFile::Open gives up.
    owned_.reset(new (std::nothrow) uint8_t[static_cast<std::size_t>(size_)]);
    start_ = owned_.get();
    if (start_ == nullptr) {
      size_ = 0;
    }
  }
  // All marks start together, so nothing is held and the first Read has to refill.
  next_ = start_;
  endRead_ = start_;
  dirtyEnd_ = start_;
  endWrite_ = start_ == nullptr ? nullptr : start_ + size_;
}

// Does not flush: bytes still in the buffer are lost unless Flush ran first, as CMmFile::Close
// sees to.
CMMIOStream::~CMMIOStream() = default;

// Written bytes can be read back before they reach the file. With 100 bytes read and the first 20
// overwritten, the end stays at 100; after 150 written it is 150.
uint8_t* CMMIOStream::HeldEnd() const { return std::max(endRead_, dirtyEnd_); }

bool CMMIOStream::Flush(uint32_t flags) {
  if ((flags_ & kMmioDirty) != 0) {
    // `next_` counts too, because a caller that filled the buffer directly and came through
    // SetInfo has moved only next, not dirtyEnd_.
    uint8_t* end = std::max(next_, dirtyEnd_);
    const int64_t count = end - start_;
    // Writes from the buffer's start, not from the first changed byte; the bytes before it are the
    // file's own or earlier writes. The seek makes a repeated attempt after a failure land in the
    // same place.
    if (!SeekStream(file_, bufferOffset_) ||
        std::fwrite(start_, 1, static_cast<std::size_t>(count), file_) != static_cast<std::size_t>(count) ||
        std::fflush(file_) != 0) {
      // Returns before any mark or pointer changes, so the bytes stay in the buffer and a later
      // flush can try again.
      std::clearerr(file_);
      return false;
    }
    diskOffset_ = bufferOffset_ + count;
    fileSize_ = std::max(fileSize_, diskOffset_);
    flags_ &= ~kMmioDirty;
    // The written bytes are now the file's bytes: they stay readable from the buffer.
    endRead_ = std::max(endRead_, end);
    dirtyEnd_ = start_;
    valid_ = endRead_ > start_;
  }
  // Must come after the write above, since dropping the marks first would lose the dirty bytes.
  if ((flags & kMmioEmptyBuffer) != 0) {
    // Emptying keeps the logical position: the buffer restarts where next pointed.
    bufferOffset_ = Position();
    next_ = start_;
    endRead_ = start_;
    dirtyEnd_ = start_;
    valid_ = false;
  }
  return true;
}

// Starts the buffer at the logical position, so it holds only what follows. 0 means the end of the
// file, a failed read or a failed flush, and ends the loop in Read.
int64_t CMMIOStream::Refill() {
  // Bytes written into the buffer reach the file before the buffer is reused.
  if (!Flush(0)) {
    return 0;
  }
  return LoadBufferAt(Position());
}

// Callers flush first, because the old contents are overwritten. The end of the write space is
// reset as well, since SetInfo may have moved it.
int64_t CMMIOStream::LoadBufferAt(int64_t offset) {
  bufferOffset_ = offset;
  next_ = start_;
  endRead_ = start_;
  dirtyEnd_ = start_;
  endWrite_ = start_ + size_;
  valid_ = false;
  const int64_t got = ReadAt(file_, offset, start_, size_);
  if (got > 0) {
    endRead_ = start_ + got;
    diskOffset_ = offset + got;
    valid_ = true;
  }
  return got;
}

int64_t CMMIOStream::Read(void* out, int64_t count) {
  auto* target = static_cast<uint8_t*>(out);
  int64_t copied = 0;
  // Reading 10000 bytes from the start of a 20000-byte file through an 8192-byte buffer refills at
  // 0, copies 8192, refills at 8192 and copies 1808.
  while (copied < count) {
    const int64_t available = HeldEnd() - next_;
    if (available > 0) {
      const int64_t take = std::min(available, count - copied);
      std::memcpy(target + copied, next_, static_cast<std::size_t>(take));
      next_ += take;
      copied += take;
      continue;
    }
    if (Refill() == 0) {
      break;
    }
  }
  return copied;
}

// A short count means that a full buffer could not be written out. Writing 10000 bytes at offset 0
// through 8192 bytes fills the buffer, flushes it, restarts it at file offset 8192 and leaves 1808
// bytes dirty.
int64_t CMMIOStream::Write(const void* bytes, int64_t count) {
  const auto* source = static_cast<const uint8_t*>(bytes);
  int64_t taken = 0;
  while (taken < count) {
    const int64_t space = endWrite_ - next_;
    if (space <= 0) {
      // A full buffer goes to the file and the buffer restarts at the logical position.
      if (!Flush(kMmioEmptyBuffer)) {
        break;
      }
      endWrite_ = start_ + size_;
      valid_ = true;
      continue;
    }
    const int64_t take = std::min(space, count - taken);
    std::memcpy(next_, source + taken, static_cast<std::size_t>(take));
    next_ += take;
    dirtyEnd_ = std::max(dirtyEnd_, next_);
    flags_ |= kMmioDirty;
    taken += take;
    // The size grows before the bytes reach the file, so a seek from the end counts them.
    fileSize_ = std::max(fileSize_, Position());
  }
  return taken;
}

int64_t CMMIOStream::Seek(int64_t offset, int origin) {
  const int64_t target = SeekTarget(offset, origin, Position(), fileSize_);
  if (target < 0) {
    return -1;
  }
  const int64_t held = HeldEnd() - start_;
  // A target inside the held bytes only moves next, without any file access, and dirty bytes stay
  // dirty. With the buffer at 8192 holding 1808 bytes, targets 8192 to 9999 stay here; 10000 goes
  // on to the reload.
  if (held > 0 && target >= bufferOffset_ && target < bufferOffset_ + held) {
    next_ = start_ + (target - bufferOffset_);
    return target;
  }
  // The flush comes first because the reload overwrites the buffer.
  if (!Flush(0) || !SeekStream(file_, target)) {
    return -1;
  }
  // Read ahead one buffer at the target.
  diskOffset_ = target;
  // The count is ignored: at or past the end nothing is read, yet the position is valid and can be
  // written to.
  LoadBufferAt(target);
  return target;
}

// Gives out the live buffer pointers, so the caller can work in the buffer directly and hand the
// moved pointers back through SetInfo.
void CMMIOStream::GetInfo(MmioInfo& info) const {
  info.flags = flags_;
  info.bufferSize = size_;
  info.bufferStart = start_;
  info.next = next_;
  info.endRead = endRead_;
  info.endWrite = endWrite_;
  info.bufferOffset = bufferOffset_;
  info.diskOffset = diskOffset_;
  info.handle = const_cast<CMMIOStream*>(this);
}

int CMMIOStream::SetInfo(const MmioInfo& info) {
  // All three pointers are checked before any is taken, so a refused block leaves the stream
  // unchanged.
  if (!WithinBuffer(info.next, start_, size_) || !WithinBuffer(info.endRead, start_, size_) ||
      !WithinBuffer(info.endWrite, start_, size_)) {
    return kMmioErrOutOfBuffer;
  }
  next_ = info.next;
  endRead_ = info.endRead;
  endWrite_ = info.endWrite;
  valid_ = endRead_ > start_;
  // The mark can only be added here; a block without it does not cancel writes still waiting in
  // the buffer.
  if ((info.flags & kMmioDirty) != 0) {
    flags_ |= kMmioDirty;
  }
  return Flush(info.flags) ? kMmioOk : kMmioErrCannotWrite;
}

// ---- CMmFile ----------------------------------------------------------------------------------

CMmFile::~CMmFile() { Close(); }

bool CMmFile::Open(const char* systemPath, const MmioInfo* info, uint32_t flags) {
  flags_ = flags;
  std::strcpy(mode_, "rb");
  position_ = 0;
  // Leaves file_ null, so on this handle Read and Write give 0 and Seek gives -1.
  if ((flags & kMmioDelete) != 0) {
    std::remove(systemPath);
    return true;
  }
  // Creating is tested first because it must win over the write flags: "wb" empties an existing
  // file, while "rb+" keeps it and fails when there is none.
  if ((flags & kMmioCreate) != 0) {
    std::strcpy(mode_, (flags & kMmioReadWrite) != 0 ? "wb+" : "wb");
  } else if ((flags & (kMmioWrite | kMmioReadWrite)) != 0) {
    std::strcpy(mode_, "rb+");
  }
  file_ = std::fopen(systemPath, mode_);
  if (file_ == nullptr) {
    return false;
  }
  // The length is needed for seeks from the end, so a stream that cannot be sought is refused.
  size_ = StreamSize(file_);
  if (size_ < 0) {
    std::fclose(file_);
    file_ = nullptr;
    return false;
  }
  if ((flags & kMmioAllocBuffer) != 0) {
    uint8_t* block = info != nullptr ? info->bufferStart : nullptr;
    const int64_t bytes = info != nullptr ? info->bufferSize : 0;
    stream_ = std::make_unique<CMMIOStream>(file_, flags, size_, block, bytes);
    if (!stream_->HasBlock()) {
      stream_.reset();
      std::fclose(file_);
      file_ = nullptr;
      return false;
    }
  }
  return true;
}

bool CMmFile::Close() {
  // Makes a second Close harmless, such as the destructor's after an explicit one.
  if (file_ == nullptr) {
    stream_.reset();
    return true;
  }
  bool written = true;
  if (stream_) {
    written = stream_->Flush(0);
    stream_.reset();
  } else {
    written = std::fflush(file_) == 0;
  }
  // Closes even when the flush failed, so the file is not leaked; either failure shows in the
  // result.
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  return written && closed;
}

// Transfers in the same direction follow on without a seek. A change of direction, or the first
// transfer after opening or Seek (kNone), goes to position_ first.
bool CMmFile::SwitchTo(LastTransfer transfer) {
  if (last_ != transfer && !SeekStream(file_, position_)) {
    return false;
  }
  last_ = transfer;
  return true;
}

int64_t CMmFile::Read(void* out, int64_t count) {
  if (file_ == nullptr || out == nullptr || count <= 0) {
    return 0;
  }
  if (stream_) {
    return stream_->Read(out, count);
  }
  if (!SwitchTo(LastTransfer::kRead)) {
    return 0;
  }
  const std::size_t got = std::fread(out, 1, static_cast<std::size_t>(count), file_);
  if (got < static_cast<std::size_t>(count)) {
    std::clearerr(file_);
  }
  position_ += static_cast<int64_t>(got);
  return static_cast<int64_t>(got);
}

int64_t CMmFile::Write(const void* bytes, int64_t count) {
  if (file_ == nullptr || bytes == nullptr || count <= 0) {
    return 0;
  }
  if (stream_) {
    return stream_->Write(bytes, count);
  }
  if (!SwitchTo(LastTransfer::kWrite)) {
    return 0;
  }
  const std::size_t put = std::fwrite(bytes, 1, static_cast<std::size_t>(count), file_);
  position_ += static_cast<int64_t>(put);
  size_ = std::max(size_, position_);
  return static_cast<int64_t>(put);
}

int64_t CMmFile::Seek(int64_t offset, int origin) {
  if (file_ == nullptr) {
    return -1;
  }
  if (stream_) {
    return stream_->Seek(offset, origin);
  }
  // An unknown origin gives -1, which SeekStream refuses, and position_ then stays as it was.
  const int64_t target = SeekTarget(offset, origin, position_, size_);
  if (!SeekStream(file_, target)) {
    return -1;
  }
  position_ = target;
  last_ = LastTransfer::kNone;
  return target;
}

int CMmFile::Flush(uint32_t flags) {
  if (file_ == nullptr) {
    return kMmioOk;
  }
  if (stream_) {
    return stream_->Flush(flags) ? kMmioOk : kMmioErrCannotWrite;
  }
  // Also tests the stream's error mark, so a failure left by an earlier write is reported once and
  // then cleared.
  if (std::fflush(file_) != 0 || std::ferror(file_) != 0) {
    std::clearerr(file_);
    return -1;
  }
  return kMmioOk;
}
