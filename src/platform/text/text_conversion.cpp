// The holders between 16-bit text and the 32-bit wide functions, and the conversions between
// 16-bit text and narrow text (UTF-8, the system encoding; Windows Latin-1 on request).
//
// Conversion buffers are kept per thread (thread_local): every thread has its own two slots, so
// a result stays valid until the same thread converts again in the same slot, however many
// threads convert at once.
#include <iconv.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/program_flavour.h"
#include "platform/text/text.h"

namespace {

// ---- Holders' shared steps --------------------------------------------------------------------

void WriteBack(const wchar_t* wide, TCHAR* caller, int capacity) {
  if (wide == nullptr || caller == nullptr) {
    return;
  }
  for (int i = 0; i < capacity; ++i) {
    caller[i] = static_cast<TCHAR>(static_cast<std::uint32_t>(wide[i]) & 0xFFFFu);
    if (wide[i] == 0) {
      break;
    }
  }
}

// ---- iconv with fallback characters ---------------------------------------------------------

constexpr const char* kUtf16Host = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

enum class Route { Utf16ToUtf8, Utf8ToUtf16, Latin1ToUtf16, kCount };

struct RouteInfo {
  const char* to;
  const char* from;
  std::size_t inStep;    // bytes skipped at a unit that cannot be converted
  const char* fallback;  // written in the target encoding in its place
  std::size_t fallbackBytes;
};

const RouteInfo& InfoFor(Route route) {
  // U+FFFD in host-order UTF-16.
  static const char kReplacement[2] = {std::endian::native == std::endian::little ? '\xFD' : '\xFF',
                                       std::endian::native == std::endian::little ? '\xFF' : '\xFD'};
  static const RouteInfo kRoutes[] = {
      {"UTF-8", kUtf16Host, 2, "?", 1},
      {kUtf16Host, "UTF-8", 1, kReplacement, 2},
      {kUtf16Host, "WINDOWS-1252", 1, kReplacement, 2},
  };
  return kRoutes[static_cast<int>(route)];
}

// One converter per route and thread, made on first use.
class Converters {
 public:
  ~Converters() {
    for (iconv_t cd : handles_) {
      if (cd != kNone) {
        iconv_close(cd);
      }
    }
  }
  iconv_t For(Route route) {
    iconv_t& cd = handles_[static_cast<int>(route)];
    if (cd == kNone) {
      const RouteInfo& info = InfoFor(route);
      cd = iconv_open(info.to, info.from);
    } else {
      iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    }
    return cd;
  }

 private:
  static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);
  iconv_t handles_[static_cast<int>(Route::kCount)] = {kNone, kNone, kNone};
};

thread_local Converters t_converters;

// Converts `inBytes` along the route. Units that cannot be converted (and an incomplete unit at
// the end) are replaced by the route's fallback. False when no converter can be made.
bool Convert(Route route, const char* in, std::size_t inBytes, std::vector<char>* out) {
  out->clear();
  iconv_t cd = t_converters.For(route);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    return false;
  }
  const RouteInfo& info = InfoFor(route);
  out->resize(inBytes * 2 + 16);
  char* inPtr = const_cast<char*>(in);
  std::size_t inLeft = inBytes;
  std::size_t used = 0;
  while (inLeft > 0) {
    char* outPtr = out->data() + used;
    std::size_t outLeft = out->size() - used;
    const std::size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    used = out->size() - outLeft;
    if (result != static_cast<std::size_t>(-1)) {
      break;
    }
    if (errno == E2BIG) {
      out->resize(out->size() * 2);
      continue;
    }
    // EILSEQ: replace one input unit; EINVAL (an incomplete unit ends the input): replace it.
    const std::size_t skip = errno == EINVAL ? inLeft : std::min(info.inStep, inLeft);
    inPtr += skip;
    inLeft -= skip;
    if (out->size() - used < info.fallbackBytes) {
      out->resize(out->size() * 2);
    }
    std::memcpy(out->data() + used, info.fallback, info.fallbackBytes);
    used += info.fallbackBytes;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  out->resize(used);
  return true;
}

std::u16string UnitsFromBytes(const std::vector<char>& bytes) {
  std::u16string units(bytes.size() / 2, u'\0');
  std::memcpy(units.data(), bytes.data(), units.size() * sizeof(char16_t));
  return units;
}

// Per-thread result slots.
thread_local std::unique_ptr<char[]> t_narrowSlots[2];
thread_local std::unique_ptr<TCHAR[]> t_wideSlots[2];
thread_local std::unique_ptr<char[]> t_systemEncodingBuffer;
thread_local TCHAR t_fromPlatformString[512];

int SlotIndex(int slot) { return slot == 1 ? 1 : 0; }

}  // namespace

// ---- Holders ------------------------------------------------------------------------------------

CWcharIn::CWcharIn(const TCHAR* text, int count) {
  if (text == nullptr) {
    return;
  }
  if (count < 1) {
    count = static_cast<int>(Str_Length(text)) + 1;
  }
  wide_ = std::make_unique<wchar_t[]>(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    wide_[i] = static_cast<wchar_t>(text[i]);
  }
}

CWcharIn::~CWcharIn() = default;

CWcharInOut::CWcharInOut(TCHAR* buffer, int capacity) : caller_(buffer), capacity_(capacity) {
  if (buffer == nullptr) {
    capacity_ = capacity < 1 ? kWcharDefaultCapacity : capacity;
    return;
  }
  if (capacity < 1) {
    // The caller's string, with its terminator, cut to fit the default capacity.
    capacity_ = kWcharDefaultCapacity;
    wide_ = std::make_unique<wchar_t[]>(static_cast<std::size_t>(capacity_));
    int i = 0;
    for (; i < capacity_ - 1 && buffer[i] != 0; ++i) {
      wide_[i] = static_cast<wchar_t>(buffer[i]);
    }
    wide_[i] = 0;
    return;
  }
  wide_ = std::make_unique<wchar_t[]>(static_cast<std::size_t>(capacity_));
  for (int i = 0; i < capacity_; ++i) {
    wide_[i] = static_cast<wchar_t>(buffer[i]);
  }
}

CWcharInOut::~CWcharInOut() { WriteBack(wide_.get(), caller_, capacity_); }

CWcharOut::CWcharOut(TCHAR* buffer, int capacity)
    : caller_(buffer), capacity_(capacity <= 0 ? kWcharDefaultCapacity : capacity) {
  if (buffer == nullptr) {
    return;
  }
  wide_ = std::make_unique<wchar_t[]>(static_cast<std::size_t>(capacity_));
  wide_[0] = 0;
}

CWcharOut::~CWcharOut() { WriteBack(wide_.get(), caller_, capacity_); }

// ---- Conversions ----------------------------------------------------------------------------

std::size_t Str_Length(const TCHAR* text) {
  if (text == nullptr) {
    return 0;
  }
  std::size_t length = 0;
  while (text[length] != 0) {
    ++length;
  }
  return length;
}

std::uint32_t Str_SystemEncoding() { return kTextEncodingUTF8; }

const char* Str_ToNarrow(const TCHAR* text, int slot) {
  std::unique_ptr<char[]>& entry = t_narrowSlots[SlotIndex(slot)];
  entry.reset();
  std::vector<char> bytes;
  if (text == nullptr || !Convert(Route::Utf16ToUtf8, reinterpret_cast<const char*>(text),
                                  Str_Length(text) * sizeof(TCHAR), &bytes)) {
    entry = std::make_unique<char[]>(8);
    entry[0] = '\0';
    return entry.get();
  }
  entry = std::make_unique<char[]>(bytes.size() + 1);
  std::memcpy(entry.get(), bytes.data(), bytes.size());
  entry[bytes.size()] = '\0';
  return entry.get();
}

const TCHAR* Str_ToWide(const char* text, bool windowsLatin1, int slot) {
  std::unique_ptr<TCHAR[]>& entry = t_wideSlots[SlotIndex(slot)];
  entry.reset();
  // The worker reads every narrow string as its file-system representation (UTF-8).
  const Route route = (windowsLatin1 && !melo::IsWorkerProgram()) ? Route::Latin1ToUtf16 : Route::Utf8ToUtf16;
  std::vector<char> bytes;
  if (text == nullptr || !Convert(route, text, std::strlen(text), &bytes)) {
    entry = std::make_unique<TCHAR[]>(1);
    entry[0] = 0;
    return entry.get();
  }
  const std::size_t units = bytes.size() / sizeof(TCHAR);
  entry = std::make_unique<TCHAR[]>(units + 1);
  std::memcpy(entry.get(), bytes.data(), units * sizeof(TCHAR));
  entry[units] = 0;
  return entry.get();
}

const char* Str_ToSystemEncoding(const TCHAR* text) {
  t_systemEncodingBuffer.reset();
  std::vector<char> bytes;
  if (text == nullptr || !Convert(Route::Utf16ToUtf8, reinterpret_cast<const char*>(text),
                                  Str_Length(text) * sizeof(TCHAR), &bytes)) {
    return nullptr;
  }
  t_systemEncodingBuffer = std::make_unique<char[]>(bytes.size() + 1);
  std::memcpy(t_systemEncodingBuffer.get(), bytes.data(), bytes.size());
  t_systemEncodingBuffer[bytes.size()] = '\0';
  return t_systemEncodingBuffer.get();
}

std::string Str_Utf16ToUtf8(std::u16string_view text) {
  std::vector<char> bytes;
  if (!Convert(Route::Utf16ToUtf8, reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t),
               &bytes)) {
    return std::string();
  }
  return std::string(bytes.begin(), bytes.end());
}

std::u16string Str_Utf8ToUtf16(std::string_view text) {
  std::vector<char> bytes;
  if (!Convert(Route::Utf8ToUtf16, text.data(), text.size(), &bytes)) {
    return std::u16string();
  }
  return UnitsFromBytes(bytes);
}

PlatformString Str_CreateCFString(const TCHAR* text) {
  if (text == nullptr) {
    return PlatformString();
  }
  return Str_Utf16ToUtf8(std::u16string_view(text, Str_Length(text)));
}

const TCHAR* Str_FromCFString(const PlatformString& text) {
  const std::u16string units = Str_Utf8ToUtf16(text);
  const std::size_t count = std::min<std::size_t>(units.size(), 511);
  std::copy_n(units.data(), count, t_fromPlatformString);
  t_fromPlatformString[count] = 0;
  return t_fromPlatformString;
}
