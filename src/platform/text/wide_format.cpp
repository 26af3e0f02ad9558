// The engine's printf over 16-bit text. Literal text, '%', characters and string arguments are
// copied directly; each numeric conversion is rendered on its own by the C library in the C
// locale (so a decimal point is always '.'), at most 510 characters, then copied in. Every write
// is bounded by the caller's size.
#include "platform/text/wide_format.h"

#include <clocale>
#include <cstdio>
#include <cstring>

#include "platform/text/text.h"

namespace {

// Limit of one rendered conversion, terminator included.
constexpr unsigned kConversionUnits = 512;
constexpr unsigned kConversionLimit = kConversionUnits - 1;
// Longest specification text taken as a conversion (flags, width, precision, letter).
constexpr std::size_t kMaxSpecUnits = 48;

class BoundedWriter {
 public:
  BoundedWriter(TCHAR* out, unsigned size) : out_(out), room_(size == 0 ? 0 : size - 1) {}

  void Put(const TCHAR* units, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      if (used_ == room_) {
        cut_ = true;
        return;
      }
      out_[used_++] = units[i];
    }
  }
  void Put(TCHAR unit) { Put(&unit, 1); }
  void PutAscii(const char* text, std::size_t count) {
    for (std::size_t i = 0; i < count && used_ < room_; ++i) {
      out_[used_++] = static_cast<TCHAR>(static_cast<unsigned char>(text[i]));
    }
  }
  // A text cut by the size never ends in the first half of a surrogate pair: the half alone is
  // no character, and the conversion to UTF-8 refuses the whole text for it.
  void Terminate() {
    if (cut_ && used_ > 0 && out_[used_ - 1] >= 0xD800 && out_[used_ - 1] <= 0xDBFF) --used_;
    out_[used_] = 0;
  }

 private:
  TCHAR* out_;
  std::size_t room_;
  std::size_t used_ = 0;
  bool cut_ = false;  // a unit of text or of a string argument did not fit
};

bool IsAsciiLetter(TCHAR unit) { return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z'); }

bool IsFlag(TCHAR unit) {
  return unit == u'-' || unit == u'+' || unit == u' ' || unit == u'#' || unit == u'0' || unit == u'\'';
}

bool IsDigit(TCHAR unit) { return unit >= u'0' && unit <= u'9'; }

// The C-library format of one conversion ("%" flags width "." precision letter), with widths
// and precisions above the conversion limit lowered to it (the rendering is cut there anyway).
// False when the conversion holds anything else, such as '*'.
bool BuildNarrowSpec(const TCHAR* spec, std::size_t length, char* narrow, std::size_t room) {
  if (length > kMaxSpecUnits || length + 1 > room) {
    return false;
  }
  std::size_t out = 0;
  narrow[out++] = '%';
  std::size_t i = 1;  // past the '%'
  const std::size_t letterIndex = length - 1;
  while (i < letterIndex && IsFlag(spec[i])) {
    narrow[out++] = static_cast<char>(spec[i++]);
  }
  const auto copyNumber = [&]() {
    unsigned value = 0;
    bool any = false;
    while (i < letterIndex && IsDigit(spec[i])) {
      value = value * 10 + static_cast<unsigned>(spec[i++] - u'0');
      if (value > kConversionLimit) {
        value = kConversionLimit;
      }
      any = true;
    }
    if (any) {
      out += static_cast<std::size_t>(std::snprintf(narrow + out, room - out, "%u", value));
    }
  };
  copyNumber();
  if (i < letterIndex && spec[i] == u'.') {
    narrow[out++] = '.';
    ++i;
    copyNumber();
  }
  if (i != letterIndex) {
    return false;
  }
  narrow[out++] = static_cast<char>(spec[letterIndex]);
  narrow[out] = '\0';
  return true;
}

// Renders one value with the C library in the C locale.
template <typename Value>
void Render(BoundedWriter* writer, const char* narrowSpec, unsigned size, Value value) {
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  const locale_t previous =
      cLocale != static_cast<locale_t>(nullptr) ? uselocale(cLocale) : static_cast<locale_t>(nullptr);
  char rendered[kConversionUnits];
  const unsigned limit = size < kConversionLimit ? size : kConversionLimit;
  const int length = std::snprintf(rendered, limit, narrowSpec, value);
  if (previous != static_cast<locale_t>(nullptr)) {
    uselocale(previous);
  }
  if (length <= 0 || limit == 0) {
    return;
  }
  const std::size_t written =
      static_cast<std::size_t>(length) < limit ? static_cast<std::size_t>(length) : limit - 1;
  writer->PutAscii(rendered, written);
}

enum class ArgKind { None, Int, Unsigned, Double, Pointer, String, Char, Discard, Unsupported };

ArgKind KindOf(TCHAR letter) {
  switch (letter) {
    case u'%':
      return ArgKind::None;
    case u'c':
      return ArgKind::Char;
    case u's':
      return ArgKind::String;
    case u'd':
    case u'i':
    case u'o':
      return ArgKind::Int;
    case u'u':
    case u'x':
    case u'X':
      return ArgKind::Unsigned;
    case u'e':
    case u'f':
    case u'g':
    case u'E':
    case u'F':
    case u'G':
      return ArgKind::Double;
    case u'p':
      return ArgKind::Pointer;
    case u'n':
      return ArgKind::Discard;
    default:
      return ArgKind::Unsupported;
  }
}

}  // namespace

int fb_swprintf(TCHAR* out, unsigned size, const TCHAR* format, va_list args) {
  if (out == nullptr || size == 0) {
    return 0;
  }
  BoundedWriter writer(out, size);
  int status = 0;
  const std::size_t length = Str_Length(format);
  std::size_t literalStart = 0;
  std::size_t scan = 0;
  while (true) {
    while (scan < length && format[scan] != u'%') {
      ++scan;
    }
    if (scan >= length) {
      writer.Put(format + literalStart, length - literalStart);
      break;
    }
    const std::size_t percent = scan;
    std::size_t letterIndex = percent + 1;
    while (letterIndex < length && !IsAsciiLetter(format[letterIndex]) && format[letterIndex] != u'%') {
      ++letterIndex;
    }
    if (letterIndex >= length) {
      // The format ends inside a conversion: keep the pending text as it stands.
      writer.Put(format + literalStart, length - literalStart);
      break;
    }
    const TCHAR letter = format[letterIndex];
    ArgKind kind = KindOf(letter);
    char narrowSpec[kMaxSpecUnits + 16];
    const bool rendered = kind == ArgKind::Int || kind == ArgKind::Unsigned || kind == ArgKind::Double ||
                          kind == ArgKind::Pointer;
    if (rendered &&
        !BuildNarrowSpec(format + percent, letterIndex - percent + 1, narrowSpec, sizeof narrowSpec)) {
      kind = ArgKind::Unsupported;
    }
    if (kind == ArgKind::Unsupported) {
      status = kStrFormatUnsupported;
      static_cast<void>(va_arg(args, int));
      scan = letterIndex + 1;  // the conversion's text stays in the pending literal
      continue;
    }
    writer.Put(format + literalStart, percent - literalStart);
    switch (kind) {
      case ArgKind::None:
        writer.Put(u'%');
        break;
      case ArgKind::Char:
        writer.Put(static_cast<TCHAR>(static_cast<unsigned>(va_arg(args, int)) & 0xFFFFu));
        break;
      case ArgKind::String: {
        const TCHAR* text = va_arg(args, const TCHAR*);
        if (text == nullptr) {
          text = u"(null)";
        }
        writer.Put(text, Str_Length(text));
        break;
      }
      case ArgKind::Int:
        Render(&writer, narrowSpec, size, va_arg(args, int));
        break;
      case ArgKind::Unsigned:
        Render(&writer, narrowSpec, size, va_arg(args, unsigned));
        break;
      case ArgKind::Double:
        Render(&writer, narrowSpec, size, va_arg(args, double));
        break;
      case ArgKind::Pointer:
        Render(&writer, narrowSpec, size, va_arg(args, void*));
        break;
      case ArgKind::Discard:
        static_cast<void>(va_arg(args, void*));
        break;
      case ArgKind::Unsupported:
        break;
    }
    literalStart = scan = letterIndex + 1;
  }
  writer.Terminate();
  return status;
}

int Str_VPrintf(TCHAR* out, unsigned size, const TCHAR* format, va_list args) {
  return fb_swprintf(out, size, format, args);
}

int Str_Printf(TCHAR* out, unsigned size, const TCHAR* format, ...) {
  va_list args;
  va_start(args, format);
  const int result = fb_swprintf(out, size, format, args);
  va_end(args);
  return result;
}
