// The worker's formatter, path splitter and alert.
#include "worker/zuriva_text.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "host/main_loop.h"
#include "platform/folders.h"
#include "platform/message_box.h"
#include "platform/messages.h"
#include "platform/text.h"

// Each conversion is rendered by the C library from its own text, which the walk below has
// checked: flags, digits, a precision, a length that fits the letter, and the letter.
#pragma GCC diagnostic ignored "-Wformat-nonliteral"

namespace {

// Bytes of the UTF-8 character whose first byte is `lead`; a stray continuation byte or an
// invalid lead counts as one.
size_t CharacterBytes(unsigned char lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF8) return 4;
  return 1;
}

// The longest prefix of `text` of at most `limit` bytes that ends on a character boundary.
size_t CharacterPrefix(const std::string& text, size_t limit) {
  size_t end = 0;
  while (end < text.size()) {
    const size_t next = end + CharacterBytes(static_cast<unsigned char>(text[end]));
    if (next > limit || next > text.size()) break;
    end = next;
  }
  return end;
}

// Appends `piece` to `result`, never past the formatter's limit nor inside a character.
void AppendBounded(std::string& result, const std::string& piece) {
  if (result.size() >= kZurivaNarrowBytes) return;
  result.append(piece, 0, CharacterPrefix(piece, kZurivaNarrowBytes - result.size()));
}

void AppendCodePoint(std::string& out, unsigned value) {
  if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) value = 0xFFFD;
  if (value < 0x80) {
    out += static_cast<char>(value);
  } else if (value < 0x800) {
    out += static_cast<char>(0xC0 | (value >> 6));
    out += static_cast<char>(0x80 | (value & 0x3F));
  } else if (value < 0x10000) {
    out += static_cast<char>(0xE0 | (value >> 12));
    out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (value & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (value >> 18));
    out += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (value & 0x3F));
  }
}

bool IsConversionLetter(char c) { return std::strchr("diouxXcseEfgG", c) != nullptr; }
bool IsFlagOrDigit(char c) { return std::strchr("-+ #0123456789.", c) != nullptr; }
bool IsLengthLetter(char c) { return c == 'h' || c == 'l' || c == 'L'; }

// Renders one conversion `spec` ("%" ... letter) with the next argument of `args`.
std::string RenderConversion(const std::string& spec, va_list& args) {
  const char letter = spec.back();
  const size_t lengthAt = spec.find_first_of("hlL");
  const std::string length =
      lengthAt == std::string::npos ? "" : spec.substr(lengthAt, spec.size() - 1 - lengthAt);
  char rendered[kZurivaNarrowBytes + 1];
  rendered[0] = 0;
  switch (letter) {
    case 'd':
    case 'i':
    case 'o':
    case 'u':
    case 'x':
    case 'X':
      if (length == "ll") {
        std::snprintf(rendered, sizeof rendered, spec.c_str(), va_arg(args, long long));
      } else if (length == "l") {
        std::snprintf(rendered, sizeof rendered, spec.c_str(), va_arg(args, long));
      } else if (length.empty() || length == "h" || length == "hh") {
        std::snprintf(rendered, sizeof rendered, spec.c_str(), va_arg(args, int));
      } else {
        return spec;  // "L" before an integer letter: not a conversion the C library defines
      }
      break;
    case 'c': {
      if (!length.empty()) return spec;
      const unsigned value = static_cast<unsigned>(va_arg(args, int));
      if (value < 0x80) {
        std::snprintf(rendered, sizeof rendered, spec.c_str(), static_cast<int>(value));
      } else {
        std::string encoded;
        AppendCodePoint(encoded, value);
        std::snprintf(rendered, sizeof rendered, (spec.substr(0, spec.size() - 1) + "s").c_str(),
                      encoded.c_str());
      }
      break;
    }
    case 's': {
      if (!length.empty()) return spec;
      const auto* text = va_arg(args, const TCHAR*);
      const std::string narrow = text == nullptr ? std::string("(null)") : Str_Utf16ToUtf8(text);
      std::snprintf(rendered, sizeof rendered, spec.c_str(), narrow.c_str());
      break;
    }
    default:  // e f g E G
      if (length == "L") {
        std::snprintf(rendered, sizeof rendered, spec.c_str(), va_arg(args, long double));
      } else if (length.empty()) {
        std::snprintf(rendered, sizeof rendered, spec.c_str(), va_arg(args, double));
      } else {
        return spec;
      }
      break;
  }
  return rendered;
}

std::mutex g_alertLock;
int g_alertCount = 0;
TCHAR g_lastAlert[kZurivaAlertUnits] = {};

}  // namespace

int Str_FormatWideBySprintf(TCHAR* out, int capacity, const TCHAR* format, va_list args) {
  std::string narrow = format == nullptr ? std::string() : Str_Utf16ToUtf8(format);
  narrow.resize(CharacterPrefix(narrow, kZurivaNarrowBytes));
  std::string result;
  va_list walk;
  va_copy(walk, args);
  size_t at = 0;
  while (at < narrow.size()) {
    const size_t bytes = CharacterBytes(static_cast<unsigned char>(narrow[at]));
    if (at + bytes > narrow.size()) break;  // a character cut short ends the format
    if (narrow[at] != '%') {
      AppendBounded(result, narrow.substr(at, bytes));
      at += bytes;
      continue;
    }
    if (at + 1 < narrow.size() && narrow[at + 1] == '%') {
      AppendBounded(result, "%");
      at += 2;
      continue;
    }
    // A conversion: flags, width and precision, then length letters, then the letter. Anything
    // else ends it unrendered, so no text of the format reaches the C library but the
    // conversion itself, and no argument is taken that the conversion does not name.
    size_t end = at + 1;
    while (end < narrow.size() && IsFlagOrDigit(narrow[end])) ++end;
    while (end < narrow.size() && IsLengthLetter(narrow[end])) ++end;
    if (end < narrow.size() && IsConversionLetter(narrow[end])) {
      AppendBounded(result, RenderConversion(narrow.substr(at, end + 1 - at), walk));
      at = end + 1;
    } else {
      AppendBounded(result, narrow.substr(at, end - at));
      at = end;
    }
  }
  va_end(walk);
  if (out != nullptr && capacity > 0) {
    const std::u16string wide = Str_Utf8ToUtf16(result);
    size_t units = std::min(wide.size(), static_cast<size_t>(capacity - 1));
    // Never keep half of a surrogate pair.
    if (units > 0 && units < wide.size() && wide[units - 1] >= 0xD800 && wide[units - 1] <= 0xDBFF) --units;
    std::memcpy(out, wide.data(), units * sizeof(TCHAR));
    out[units] = 0;
  }
  return static_cast<int>(result.size());
}

int Str_VPrintfNarrowed(TCHAR* out, int capacity, const TCHAR* format, va_list args) {
  return Str_FormatWideBySprintf(out, capacity, format, args);
}

int Str_PrintfNarrowed(TCHAR* out, int capacity, const TCHAR* format, ...) {
  va_list args;
  va_start(args, format);
  const int length = Str_FormatWideBySprintf(out, capacity, format, args);
  va_end(args);
  return length;
}

void Str_SplitFolderNameExt(const TCHAR* path, TCHAR* name, TCHAR* extension) {
  if (path == nullptr) return;
  std::u16string copy(path);
  if (copy.size() > kFolderPathUnits - 1) copy.resize(kFolderPathUnits - 1);
  const size_t slash = copy.rfind(u'/');
  if (slash == std::u16string::npos) return;
  const std::u16string leaf = copy.substr(slash + 1);
  const size_t dot = leaf.rfind(u'.');
  const std::u16string stem = dot == std::u16string::npos ? leaf : leaf.substr(0, dot);
  const std::u16string after = dot == std::u16string::npos ? std::u16string() : leaf.substr(dot + 1);
  if (name != nullptr) std::memcpy(name, stem.c_str(), (stem.size() + 1) * sizeof(TCHAR));
  if (extension != nullptr) std::memcpy(extension, after.c_str(), (after.size() + 1) * sizeof(TCHAR));
}

void Zuriva_LeafName(const TCHAR* path, TCHAR* name) {
  name[0] = 0;
  if (path == nullptr) return;
  const std::u16string text(path);
  if (text.find(u'/') == std::u16string::npos) {
    const std::u16string cut = text.substr(0, kFolderPathUnits - 1);
    std::memcpy(name, cut.c_str(), (cut.size() + 1) * sizeof(TCHAR));
    return;
  }
  Str_SplitFolderNameExt(path, name, nullptr);
}

void ReportZurivaAlert(const char* key, ...) {
  TCHAR format[kZurivaAlertUnits];
  Msg_LookupKey(key, format, kZurivaAlertUnits);
  auto text = std::make_shared<std::u16string>(kZurivaAlertUnits, u'\0');
  va_list args;
  va_start(args, key);
  Str_VPrintfNarrowed(text->data(), kZurivaAlertUnits, format, args);
  va_end(args);
  text->resize(Str_Length(text->c_str()));
  auto caption = std::make_shared<std::u16string>(kZurivaAlertUnits, u'\0');
  Msg_LookupKey("MGS_FDmessage", caption->data(), kZurivaAlertUnits);
  caption->resize(Str_Length(caption->c_str()));
  std::fprintf(stderr, "veyra-zuriva: %s\n", Str_Utf16ToUtf8(*text).c_str());
  {
    std::lock_guard<std::mutex> hold(g_alertLock);
    ++g_alertCount;
    const size_t units = std::min(text->size(), static_cast<size_t>(kZurivaAlertUnits - 1));
    std::memcpy(g_lastAlert, text->c_str(), units * sizeof(TCHAR));
    g_lastAlert[units] = 0;
  }
  host::MainLoop_Post([text, caption] { ShowMessageBox(text->c_str(), caption->c_str(), 64); });
}

int Zuriva_AlertCountForTests() {
  std::lock_guard<std::mutex> hold(g_alertLock);
  return g_alertCount;
}

const TCHAR* Zuriva_LastAlertForTests() { return g_lastAlert; }

void Zuriva_ResetAlertsForTests() {
  std::lock_guard<std::mutex> hold(g_alertLock);
  g_alertCount = 0;
  g_lastAlert[0] = 0;
}
