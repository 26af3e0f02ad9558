// Reader of message tables in the Apple .strings format. The bytes come from outside the
// program, so every step is bounded by the input: a bad entry becomes an issue and the reader
// goes on at the next line; nothing is read past the end.
#include <string>

#include "platform/messages/message_tables.h"
#include "platform/text/text.h"

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

bool IsBareKeyChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
         c == '-' || c == '$' || c == ':' || c == '/';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class Parser {
 public:
  Parser(std::string_view bytes, StringsTable* table) : text_(bytes), table_(table) {
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") {
      pos_ = 3;
    }
  }

  void Run() {
    while (true) {
      if (!SkipSpaceAndComments()) {
        return;
      }
      if (AtEnd()) {
        return;
      }
      if (!ReadEntry()) {
        SkipToNextLine();
      }
    }
  }

 private:
  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek(std::size_t ahead = 0) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }
  void Advance() {
    if (text_[pos_] == '\n') {
      ++line_;
    }
    ++pos_;
  }
  void Issue(std::size_t line, std::string what) {
    table_->issues.push_back(StringsTableIssue{line, std::move(what)});
  }

  // False when a block comment never ends (the rest of the input is that comment).
  bool SkipSpaceAndComments() {
    while (!AtEnd()) {
      if (IsSpace(Peek())) {
        Advance();
      } else if (Peek() == '/' && Peek(1) == '*') {
        const std::size_t startLine = line_;
        Advance();
        Advance();
        while (!AtEnd() && !(Peek() == '*' && Peek(1) == '/')) {
          Advance();
        }
        if (AtEnd()) {
          Issue(startLine, "comment not closed");
          return false;
        }
        Advance();
        Advance();
      } else if (Peek() == '/' && Peek(1) == '/') {
        while (!AtEnd() && Peek() != '\n') {
          Advance();
        }
      } else {
        return true;
      }
    }
    return true;
  }

  void SkipToNextLine() {
    while (!AtEnd() && Peek() != '\n') {
      Advance();
    }
  }

  // A quoted string (at its opening quote) or a bare word, as UTF-16.
  bool ReadString(std::u16string* out, const char* role) {
    out->clear();
    if (Peek() != '"') {
      if (!IsBareKeyChar(Peek())) {
        Issue(line_, std::string("expected ") + role);
        return false;
      }
      std::string bare;
      while (!AtEnd() && IsBareKeyChar(Peek())) {
        bare.push_back(Peek());
        Advance();
      }
      *out = Str_Utf8ToUtf16(bare);
      return true;
    }
    const std::size_t startLine = line_;
    Advance();        // opening quote
    std::string raw;  // UTF-8 bytes not yet converted
    const auto flush = [&]() {
      out->append(Str_Utf8ToUtf16(raw));
      raw.clear();
    };
    while (!AtEnd()) {
      const char c = Peek();
      if (c == '"') {
        Advance();
        flush();
        return true;
      }
      if (c != '\\') {
        raw.push_back(c);
        Advance();
        continue;
      }
      Advance();  // backslash
      if (AtEnd()) {
        break;
      }
      const char escaped = Peek();
      Advance();
      switch (escaped) {
        case 'n':
          raw.push_back('\n');
          break;
        case 't':
          raw.push_back('\t');
          break;
        case 'r':
          raw.push_back('\r');
          break;
        case 'u':
        case 'U': {
          unsigned unit = 0;
          int digits = 0;
          for (; digits < 4; ++digits) {
            const int value = HexValue(Peek());
            if (value < 0) {
              break;
            }
            unit = unit * 16 + static_cast<unsigned>(value);
            Advance();
          }
          if (digits != 4) {
            Issue(line_, std::string("bad \\u escape in ") + role);
            return false;
          }
          flush();
          out->push_back(static_cast<char16_t>(unit));
          break;
        }
        default:  // \" \\ \' and any other character stand for themselves
          raw.push_back(escaped);
          break;
      }
    }
    Issue(startLine, std::string(role) + " not closed");
    return false;
  }

  bool ReadEntry() {
    const std::size_t entryLine = line_;
    std::u16string key;
    if (!ReadString(&key, "key")) {
      return false;
    }
    if (!SkipSpaceAndComments() || Peek() != '=') {
      Issue(entryLine, "expected '=' after key");
      return false;
    }
    Advance();
    if (!SkipSpaceAndComments()) {
      return false;
    }
    std::u16string value;
    if (!ReadString(&value, "text")) {
      return false;
    }
    if (!SkipSpaceAndComments() || Peek() != ';') {
      // The entry is left out; whatever follows is read as the next entry.
      Issue(entryLine, "expected ';' after text");
      return true;
    }
    Advance();
    std::string narrowKey = Str_Utf16ToUtf8(key);
    if (table_->entries.count(narrowKey) != 0) {
      Issue(entryLine, "key repeated: " + narrowKey);
    }
    table_->entries[std::move(narrowKey)] = std::move(value);
    return true;
  }

  std::string_view text_;
  StringsTable* table_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
};

}  // namespace

StringsTable Msg_ParseStringsTable(std::string_view bytes) {
  StringsTable table;
  Parser(bytes, &table).Run();
  return table;
}
