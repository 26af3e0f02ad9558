// The streaming XML writer: ASCII escaping of element text, indented CR LF lines, optional
// sections and the failed-write latch.
#include "export/xml_writer.h"

#include <cstdio>
#include <cstring>

#include "score/walk/niff_writer_error.h"

namespace {

// The range test has to come first: strchr would match its own terminating zero for unit 0, and
// the cast to char would fold U+0121 onto '!'.
bool IsPlainUnit(char16_t c) {
  if (c < 32 || c > 127) return false;
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::strchr(" !$%^*()-=_+[]{};'#:@~,./?", static_cast<char>(c)) != nullptr;
}

// Characters XML 1.0 allows (of those a 16-bit unit can name by itself).
bool IsXmlCharacter(char32_t c) {
  if (c < 32) return c == 9 || c == 10 || c == 13;
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  return c != 0xFFFE && c != 0xFFFF;
}

}  // namespace

void CXMLOptionalSection::Open(XmlWriter& writer) {
  // The recursion climbs to the nearest open ancestor, so start tags come out outermost first.
  if (parent_ != nullptr && !parent_->opened_) parent_->Open(writer);
  writer.StartElement(name_);
  opened_ = true;
}

void CXMLOptionalSection::Close(XmlWriter& writer) {
  writer.EndElement(name_);
  opened_ = false;
}

std::string XmlWriter::EscapeText(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (IsPlainUnit(c)) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    // An apostrophe never gets here because IsPlainUnit accepts it; OpenTag delimits values with
    // double quotes, so it cannot end one.
    switch (c) {
      case u'"':
        out += "&quot;";
        continue;
      case u'&':
        out += "&amp;";
        continue;
      case u'<':
        out += "&lt;";
        continue;
      case u'>':
        out += "&gt;";
        continue;
      default:
        break;
    }
    char32_t code = c;
    // A valid pair becomes one code point and uses up both units: D834 DD1E gives 0x10000 + 0xD000
    // + 0x11E = 0x1D11E. A lone surrogate falls through to IsXmlCharacter and is dropped.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      code = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (!IsXmlCharacter(code)) {
      continue;
    }
    // At least four digits, so U+00E9 becomes &#x00e9;. The longest result, &#x10ffff;, fits the
    // buffer.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "&#x%04x;", static_cast<unsigned>(code));
    out += buffer;
  }
  return out;
}

void XmlWriter::Put(std::string_view bytes) {
  // Once a file write falls short, the latch turns every later Put into a no-op, so callers can
  // check Failed once at the end.
  if (failed_ || bytes.empty()) return;
  if (buffer_ != nullptr) {
    buffer_->append(bytes);
  } else if (file_ == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    failed_ = true;
    return;
  }
  written_ += bytes.size();
}

// The clamp keeps a negative depth, left by an unmatched EndElement, from turning into a huge
// size_t.
void XmlWriter::Indent() { Put(std::string(static_cast<size_t>(depth_ > 0 ? depth_ : 0), ' ')); }

void XmlWriter::WriteRawLine(std::string_view a, std::string_view b) {
  Put(a);
  Put(b);
}

void XmlWriter::OpenTag(std::string_view name, XmlAttributes attributes) {
  Indent();
  Put("<");
  Put(name);
  for (const XmlAttribute& attribute : attributes) {
    Put(" ");
    Put(attribute.name);
    Put("=\"");
    // Each byte of the value is its own character (the values are ASCII).
    std::u16string value;
    // Going through unsigned char keeps a byte above 127 from being sign-extended into 0xFFxx
    // where char is signed.
    for (const char byte : attribute.value) value.push_back(static_cast<unsigned char>(byte));
    Put(EscapeText(value));
    Put("\"");
  }
}

void XmlWriter::StartElement(std::string_view name, XmlAttributes attributes) {
  OpenTag(name, attributes);
  Put(">\r\n");
  ++depth_;
}

void XmlWriter::EndElement(std::string_view name) {
  // Lowered before indenting so that the end tag lines up with its start tag.
  --depth_;
  Indent();
  Put("</");
  Put(name);
  Put(">\r\n");
}

void XmlWriter::EmptyElement(std::string_view name, XmlAttributes attributes) {
  OpenTag(name, attributes);
  Put(" />\r\n");
}

void XmlWriter::MarkerElement(std::string_view name, XmlAttributes attributes) {
  OpenTag(name, attributes);
  Put("/>\r\n");
}

// Writes `content` unescaped: TextElement escapes it beforehand, IntElement passes only a number,
// and CharElement needs a character that is not markup.
void XmlWriter::ContentElement(std::string_view name, XmlAttributes attributes, std::string_view content) {
  OpenTag(name, attributes);
  Put(">");
  Put(content);
  Put("</");
  Put(name);
  Put(">\r\n");
}

void XmlWriter::TextElement(std::string_view name, const std::u16string_view* text,
                            XmlAttributes attributes) {
  // Null gives `<name />`, while an empty string still gives `<name></name>`.
  if (text == nullptr) {
    EmptyElement(name, attributes);
    return;
  }
  ContentElement(name, attributes, EscapeText(*text));
}

void XmlWriter::IntElement(std::string_view name, int n) { ContentElement(name, {}, std::to_string(n)); }

void XmlWriter::CharElement(std::string_view name, char c) {
  ContentElement(name, {}, std::string_view(&c, 1));
}

void XmlWriter::PushSection(CXMLOptionalSection& section) {
  // Pushing the current section again would make it its own parent. The repeat adds no level, so
  // one PopSection undoes both.
  if (current_ == &section) return;
  section.parent_ = current_;
  // Only the address is kept, so the section must outlive its PopSection.
  current_ = &section;
}

void XmlWriter::OpenCurrentSection() {
  NiffAssert(current_ != nullptr);
  if (!current_->opened_) current_->Open(*this);
}

void XmlWriter::PopSection() {
  NiffAssert(current_ != nullptr);
  CXMLOptionalSection* section = current_;
  current_ = section->parent_;
  // A section that never got a child was never opened, and leaves no output.
  if (section->opened_) section->Close(*this);
}
