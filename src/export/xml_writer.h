// A small streaming XML writer for the MusicXML export: it writes straight to an open stream (or
// into a string, for pieces put together afterwards), indents one space per nesting level, ends
// every line with CR LF and escapes element text to plain ASCII. Optional sections are container elements
// whose start tag is written only when their first child is, and whose end tag only if the start tag was.
//
// Every write is checked; after the first failed write nothing more is written and `Failed`
// tells. Attributes are given as name and value pairs; values are escaped as element text is.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

class XmlWriter;

// One attribute of a tag, written ` name="value"`; a number value is written in decimal.
struct XmlAttribute {
  XmlAttribute(std::string_view attributeName, std::string_view attributeValue)
      : name(attributeName), value(attributeValue) {}
  XmlAttribute(std::string_view attributeName, int number)
      : name(attributeName), value(std::to_string(number)) {}
  std::string_view name;
  std::string value;  // ASCII; escaped when written
};
using XmlAttributes = std::initializer_list<XmlAttribute>;

// A container element opened on demand; lives on the stack of the routine that writes it.
class CXMLOptionalSection {
 public:
  explicit CXMLOptionalSection(std::string_view name) : name_(name) {}
  virtual ~CXMLOptionalSection() = default;
  // Opens the parent first when it is not open, then writes the start tag.
  virtual void Open(XmlWriter& writer);
  virtual void Close(XmlWriter& writer);
  bool IsOpen() const { return opened_; }

 private:
  friend class XmlWriter;
  std::string name_;
  bool opened_ = false;
  CXMLOptionalSection* parent_ = nullptr;
};

class XmlWriter {
 public:
  explicit XmlWriter(FILE* file) : file_(file) {}
  // Writes into `buffer` (appended to) instead of a file, starting at nesting level `depth`: a
  // piece of a document that the caller puts together with others.
  XmlWriter(std::string* buffer, int depth) : buffer_(buffer), depth_(depth) {}

  void WriteRawLine(std::string_view a, std::string_view b);
  // <name a="v"> and one more level of indentation.
  void StartElement(std::string_view name, XmlAttributes attributes = {});
  void EndElement(std::string_view name);
  // <name a="v" />
  void EmptyElement(std::string_view name, XmlAttributes attributes = {});
  // <name a="v"/>, the closed form of the flag elements ("chord", "tie" ...).
  void MarkerElement(std::string_view name, XmlAttributes attributes = {});
  // <name a="v">escaped text</name>; an empty element when `text` is null.
  void TextElement(std::string_view name, const std::u16string_view* text, XmlAttributes attributes = {});
  void TextElement(std::string_view name, std::u16string_view text, XmlAttributes attributes = {}) {
    TextElement(name, &text, attributes);
  }
  void IntElement(std::string_view name, int n);
  void CharElement(std::string_view name, char c);

  // Makes `section` the current one (its parent the one current before); writes nothing.
  void PushSection(CXMLOptionalSection& section);
  // Opens the current section unless it is open. Throws the export error without one.
  void OpenCurrentSection();
  // The parent becomes current; the section is closed when it was opened. Throws without one.
  void PopSection();
  CXMLOptionalSection* CurrentSection() const { return current_; }

  int Depth() const { return depth_; }
  // The bytes written so far (into a buffer: its length).
  size_t Written() const { return written_; }
  bool Failed() const { return failed_; }

  // ASCII form of `text`: letters, digits and a safe set of punctuation as they are, the five
  // markup characters as entities, every other character as a hexadecimal reference (a
  // surrogate pair as one reference). Lone surrogates, U+FFFE, U+FFFF and control characters
  // other than tab, LF and CR are dropped: XML cannot hold them.
  static std::string EscapeText(std::u16string_view text);

 private:
  void Put(std::string_view bytes);
  void Indent();
  // The indentation, "<", the name and the attributes.
  void OpenTag(std::string_view name, XmlAttributes attributes);
  // <name a="v">content</name> on one line.
  void ContentElement(std::string_view name, XmlAttributes attributes, std::string_view content);

  FILE* file_ = nullptr;
  std::string* buffer_ = nullptr;
  int depth_ = 0;
  CXMLOptionalSection* current_ = nullptr;
  bool failed_ = false;
  size_t written_ = 0;
};
