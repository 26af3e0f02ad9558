// Whole-file operations of the file library: path conversion, plain opens, existence, folders,
// deletion, renaming, loading a whole file, sizes and seeks, free space and catalog records.
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/files/file_internal.h"
#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/messages/messages.h"
#include "platform/text/text.h"

namespace melo::files {

size_t UnitLength(const TCHAR* text) {
  size_t length = 0;
  if (text != nullptr) {
    while (text[length] != 0) {
      ++length;
    }
  }
  return length;
}

std::string SystemPath(const TCHAR* path, size_t limitBytes) {
  if (path == nullptr) {
    return {};
  }
  if (limitBytes == 0) {
    // Enough for any path: the prefix and at most three bytes for each unit.
    limitBytes = 9 + 3 * UnitLength(path) + 1;
  }
  std::string out(limitBytes, '\0');
  if (!File_ToSystemPath(path, out.data(), limitBytes)) {
    return {};
  }
  out.resize(std::strlen(out.c_str()));
  return out;
}

namespace {

// The lone low surrogates that stand for the bytes 0x80-0xFF of a name that is not UTF-8.
constexpr char16_t kByteUnitBase = 0xDC00;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence at `at` (shortest form, no surrogates, at most
// U+10FFFF) and its code point; 0 when the byte there starts none.
size_t Utf8Sequence(std::string_view bytes, size_t at, char32_t* point) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) {
    *point = lead;
    return 1;
  }
  size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;  // the allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    low = lead == 0xE0 ? 0xA0 : 0x80;
    high = lead == 0xED ? 0x9F : 0xBF;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    low = lead == 0xF0 ? 0x90 : 0x80;
    high = lead == 0xF4 ? 0x8F : 0xBF;
  } else {
    return 0;
  }
  if (at + length > bytes.size() || byte(1) < low || byte(1) > high) {
    return 0;
  }
  char32_t value = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if (!IsContinuation(byte(i))) {
      return 0;
    }
    value = value << 6 | (byte(i) & 0x3F);
  }
  *point = value;
  return length;
}

// 16-bit text of a name from the file system; each byte outside a UTF-8 sequence becomes its
// byte unit.
std::u16string DecodeSystemText(std::string_view bytes) {
  std::u16string units;
  units.reserve(bytes.size());
  for (size_t at = 0; at < bytes.size();) {
    char32_t point = 0;
    const size_t length = Utf8Sequence(bytes, at, &point);
    if (length == 0) {
      units.push_back(static_cast<char16_t>(kByteUnitBase + static_cast<unsigned char>(bytes[at])));
      ++at;
      continue;
    }
    if (point >= 0x10000) {
      units.push_back(static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(point));
    }
    at += length;
  }
  return units;
}

void AppendUtf8(std::string& out, char32_t point) {
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xC0 | point >> 6);
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    out += static_cast<char>(0xE0 | point >> 12);
    out += static_cast<char>(0x80 | (point >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | point >> 18);
    out += static_cast<char>(0x80 | (point >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (point >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
}

// The file system's bytes of 16-bit text: byte units become their bytes again. False for an
// unpaired surrogate, and for text that does not read back as itself (byte units that together
// form UTF-8), since the bytes would then name another file.
bool EncodeSystemText(std::u16string_view units, std::string& out) {
  const size_t start = out.size();
  for (size_t at = 0; at < units.size(); ++at) {
    const char16_t unit = units[at];
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (at + 1 >= units.size() || units[at + 1] < 0xDC00 || units[at + 1] > 0xDFFF) {
        return false;
      }
      AppendUtf8(out, 0x10000 + (static_cast<char32_t>(unit - 0xD800) << 10) + (units[at + 1] - 0xDC00));
      ++at;
    } else if (unit >= kByteUnitBase + 0x80 && unit <= kByteUnitBase + 0xFF) {
      out += static_cast<char>(unit - kByteUnitBase);
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      return false;
    } else {
      AppendUtf8(out, unit);
    }
  }
  return DecodeSystemText(std::string_view(out).substr(start)) == units;
}

}  // namespace

FILE* OpenSystemStream(const std::string& systemPath, const char* mode, int* systemError) {
  errno = 0;
  FILE* stream = std::fopen(systemPath.c_str(), mode);
  int error = errno;
  if (stream != nullptr) {
    struct stat info {};
    if (::fstat(fileno(stream), &info) == 0 && S_ISDIR(info.st_mode)) {
      std::fclose(stream);
      stream = nullptr;
      error = EISDIR;
    }
  }
  if (systemError != nullptr) {
    *systemError = stream == nullptr && error == 0 ? EIO : error;
  }
  return stream;
}

std::u16string DecodeSystemName(const char* text) { return DecodeSystemText(text == nullptr ? "" : text); }

size_t FromSystemText(const char* text, TCHAR* out, size_t capacity) {
  if (out == nullptr || capacity == 0) {
    return 0;
  }
  const std::u16string wide = DecodeSystemText(text == nullptr ? "" : text);
  size_t count = std::min(wide.size(), capacity - 1);
  // Never end on the first half of a surrogate pair.
  if (count > 0 && count < wide.size() && wide[count - 1] >= 0xD800 && wide[count - 1] <= 0xDBFF) {
    --count;
  }
  std::copy(wide.begin(), wide.begin() + static_cast<std::ptrdiff_t>(count), out);
  out[count] = 0;
  return count;
}

void CopyUnits(TCHAR* out, size_t capacity, const TCHAR* text) {
  if (out == nullptr || capacity == 0) {
    return;
  }
  out[0] = 0;
  AppendUnits(out, capacity, text);
}

void AppendUnits(TCHAR* out, size_t capacity, const TCHAR* text) {
  if (out == nullptr || capacity == 0) {
    return;
  }
  size_t at = UnitLength(out);
  for (size_t i = 0; text != nullptr && text[i] != 0 && at + 1 < capacity; ++i) {
    out[at++] = text[i];
  }
  out[std::min(at, capacity - 1)] = 0;
}

void AppendAscii(TCHAR* out, size_t capacity, const char* text) {
  if (out == nullptr || capacity == 0) {
    return;
  }
  size_t at = UnitLength(out);
  for (size_t i = 0; text != nullptr && text[i] != 0 && at + 1 < capacity; ++i) {
    out[at++] = static_cast<TCHAR>(static_cast<unsigned char>(text[i]));
  }
  out[std::min(at, capacity - 1)] = 0;
}

}  // namespace melo::files

using melo::files::SystemPath;

bool File_ToSystemPath(const TCHAR* path, char* out, size_t outBytes) {
  if (out == nullptr || outBytes == 0) {
    return false;
  }
  out[0] = 0;
  if (path == nullptr) {
    return false;
  }
  // A path that does not begin with '/' begins with a volume name.
  std::string converted = path[0] == u'/' ? std::string() : std::string("/volumes/");
  if (!melo::files::EncodeSystemText(std::u16string_view(path, melo::files::UnitLength(path)), converted) ||
      converted.size() + 1 > outBytes) {
    return false;
  }
  std::memcpy(out, converted.c_str(), converted.size() + 1);
  return true;
}

FILE* File_OpenWide(const TCHAR* path, const TCHAR* mode) {
  const std::string systemPath = SystemPath(path);
  if (systemPath.empty() || mode == nullptr) {
    return nullptr;
  }
  const std::string narrowMode = Str_Utf16ToUtf8(std::u16string_view(mode, melo::files::UnitLength(mode)));
  return melo::files::OpenSystemStream(systemPath, narrowMode.c_str(), nullptr);
}

int File_OpenError(const TCHAR* path) {
  if (path == nullptr || path[0] == 0) {
    return ENOENT;
  }
  const std::string systemPath = SystemPath(path);
  if (systemPath.empty()) {
    return ENAMETOOLONG;
  }
  int error = 0;
  if (FILE* stream = melo::files::OpenSystemStream(systemPath, "rb", &error)) {
    std::fclose(stream);
    return 0;
  }
  return error;
}

void File_FormatOpenFailure(TCHAR* out, int capacity, const TCHAR* path, int systemError) {
  if (out == nullptr || capacity <= 0) {
    return;
  }
  TCHAR prefix[64];
  Msg_Lookup(0, "ER_noopen_", prefix, 64);
  const size_t units = static_cast<size_t>(capacity);
  melo::files::CopyUnits(out, units, prefix);
  melo::files::AppendUnits(out, units, path);
  // The system's own description, the same whatever the locale.
  const char* reason = strerrordesc_np(systemError);
  const std::string tail = std::string(": ") + (reason != nullptr ? reason : "Unknown error") + " (" +
                           std::to_string(systemError) + ")";
  melo::files::AppendAscii(out, units, tail.c_str());
}

bool File_Exists(const TCHAR* path) {
  const std::string systemPath = SystemPath(path);
  if (systemPath.empty()) {
    return false;
  }
  if (FILE* stream = std::fopen(systemPath.c_str(), "rb")) {
    std::fclose(stream);
    return true;
  }
  struct stat info {};
  return ::stat(systemPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

int File_CreateFolder(const TCHAR* path) {
  const std::string systemPath = SystemPath(path);
  if (systemPath.empty()) {
    return -1;
  }
  return ::mkdir(systemPath.c_str(), 0755) == 0 ? 0 : -1;
}

OsError* File_Delete(const TCHAR* path) {
  const std::string systemPath = SystemPath(path);
  if (systemPath.empty() || std::remove(systemPath.c_str()) != 0) {
    return melo::files::FailWith("ER_nodelete");
  }
  return nullptr;
}

int File_Rename(const TCHAR* from, const TCHAR* to) {
  const std::string source = SystemPath(from);
  const std::string target = SystemPath(to);
  if (!source.empty() && !target.empty()) {
    std::rename(source.c_str(), target.c_str());
  }
  return 0;
}

OsError* File_Load(const TCHAR* path, void* block, size_t capacity, int32_t* outLength) {
  FILE* stream = File_Open(path, kFileReasonRead, false, 0);
  if (stream == nullptr) {
    return melo::files::FailWith("ER_noopen");
  }
  const int32_t size = File_GetSize(stream);
  // A file larger than the caller's block is refused before anything is read into it.
  if (size < 0 || static_cast<size_t>(size) > capacity || (size > 0 && block == nullptr)) {
    File_Close(stream);
    return melo::files::FailWith("ER_noload");
  }
  const size_t got = size == 0 ? 0 : std::fread(block, 1, static_cast<size_t>(size), stream);
  File_Close(stream);
  if (outLength != nullptr) {
    *outLength = static_cast<int32_t>(got);
  }
  if (got < static_cast<size_t>(size)) {
    return melo::files::FailWith("ER_noloadprop");
  }
  return nullptr;
}

int32_t File_GetSize(FILE* stream) {
  if (stream == nullptr) {
    return -1;
  }
  // A folder opened as a stream has no size; its seek offsets are not byte counts.
  struct stat info {};
  if (::fstat(fileno(stream), &info) != 0 || S_ISDIR(info.st_mode)) {
    return -1;
  }
  File_FlushBuffer(stream);  // waiting bytes count towards the size
  // 64-bit offsets, so a file of 2 GiB or more is seen as such rather than as a failed seek.
  const off_t old = ::ftello(stream);
  if (old < 0 || ::fseeko(stream, 0, SEEK_END) != 0) {
    return -1;
  }
  const off_t end = ::ftello(stream);
  if (::fseeko(stream, old, SEEK_SET) != 0 || end < 0 || end > INT32_MAX) {
    return -1;
  }
  return static_cast<int32_t>(end);
}

OsError* File_Seek(FILE* stream, int32_t offset) {
  if (stream == nullptr || offset < 0) {
    return melo::files::FailWith("ER_noseek");
  }
  melo::files::BeforeSeek(stream);
  if (std::fseek(stream, offset, SEEK_SET) != 0) {
    return melo::files::FailWith("ER_noseek");
  }
  return nullptr;
}

int32_t File_Tell(FILE* stream) {
  if (stream == nullptr) {
    return -1;
  }
  const long beneath = std::ftell(stream);
  if (beneath < 0) {
    return -1;
  }
  const int64_t position = beneath + melo::files::BufferedOffset(stream);
  return position > INT32_MAX ? -1 : static_cast<int32_t>(position);
}

uint32_t File_GetFreeSpace(const TCHAR* path) {
  TCHAR shared[kFolderPathUnits];
  if (path == nullptr) {
    File_SharedPath(shared, nullptr);
    path = shared;
  }
  char systemPath[kFileSystemPathBytes];
  struct statvfs volume {};
  if (!File_ToSystemPath(path, systemPath, sizeof systemPath) || ::statvfs(systemPath, &volume) != 0) {
    return 0x80000000u;
  }
  const uint64_t blocks = volume.f_bavail;
  const uint64_t blockBytes = volume.f_frsize;
  if (blockBytes != 0 && blocks >= 0xFFFFFFFFull / blockBytes) {
    return 0xFFFFFFFFu;
  }
  return static_cast<uint32_t>(blocks * blockBytes);
}

int File_GetCatalogInfo(FileSpec* spec, const TCHAR* path) {
  constexpr int kNotFound = -43;
  constexpr int kBadName = -37;
  if (spec == nullptr) {
    return kBadName;
  }
  spec->path[0] = 0;
  if (!File_ToSystemPath(path, spec->path, sizeof spec->path)) {
    return kBadName;
  }
  struct stat info {};
  return ::stat(spec->path, &info) == 0 ? 0 : kNotFound;
}

void File_SetType(const TCHAR* path, uint32_t fileType) {}

bool File_RenameOver(const TCHAR* temporary, const TCHAR* target) {
  char systemFrom[kFileSystemPathBytes];
  char systemTo[kFileSystemPathBytes];
  return File_ToSystemPath(temporary, systemFrom, sizeof systemFrom) &&
         File_ToSystemPath(target, systemTo, sizeof systemTo) && std::rename(systemFrom, systemTo) == 0;
}

std::u16string File_FromSystemName(const std::string& bytes) {
  // A name holds no NUL: what follows one is not part of it.
  return melo::files::DecodeSystemName(bytes.c_str());
}

std::string File_SystemName(const TCHAR* path) {
  if (path == nullptr) return {};
  return melo::files::SystemPath(path, 0);
}
