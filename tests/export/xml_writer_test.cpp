/*
 * Checks the text XmlWriter produces, byte for byte, and the way it reports errors. The element,
 * attribute and section tests hand a lambda to Written, which runs it on a writer over memory and
 * gives back the bytes for comparison. Misuse of sections throws CNiffWriterError, while a failed
 * write throws nothing and shows in Failed, which Written checks after each body.
 */
#include "export/xml_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "score/walk/niff_writer_error.h"

namespace {

// Runs `body` on a writer over a memory stream and gives what it wrote.
template <typename Body>
std::string Written(Body body) {
  char* data = nullptr;
  size_t size = 0;
  // The library allocates the buffer, and data and size are final only once the stream is flushed
  // or closed. So the copy into the string waits for fclose, and the buffer is freed after it.
  FILE* stream = open_memstream(&data, &size);
  {
    XmlWriter writer(stream);
    body(writer);
    EXPECT_FALSE(writer.Failed());
  }
  std::fclose(stream);
  std::string out(data, size);
  std::free(data);
  return out;
}

TEST(XmlWriterTest, EscapesTextToWellFormedAscii) {
  struct Case {
    std::u16string text;
    std::string escaped;
  };
  // Characters outside ASCII, and a few inside it, become hex references of at least four digits:
  // U+00E9 gives 00e9, U+1F3B5 gives 1f3b5.
  const Case cases[] = {
      {u"Tom & Jerry's <song>", "Tom &amp; Jerry's &lt;song&gt;"},
      {u"\"q\"", "&quot;q&quot;"},
      {u"caf\u00e9", "caf&#x00e9;"},
      {u"a\tb\nc\rd", "a&#x0009;b&#x000a;c&#x000d;d"},
      {u"`|\\", "&#x0060;&#x007c;&#x005c;"},
      // A surrogate pair is one character: one reference to its code point.
      {u"\U0001F3B5 note", "&#x1f3b5; note"},
      // Units XML cannot hold are dropped: controls, lone surrogates, U+FFFE and U+FFFF.
      {std::u16string(u"a") + char16_t(0x01) + char16_t(0x1B) + u"b", "ab"},
      {std::u16string(u"x") + char16_t(0xD834) + u"y" + char16_t(0xDD1E), "xy"},
      {std::u16string(u"z") + char16_t(0xD834), "z"},
      {std::u16string(1, char16_t(0xFFFE)) + char16_t(0xFFFF) + char16_t(0xFFFD), "&#xfffd;"},
  };
  for (const Case& c : cases) EXPECT_EQ(XmlWriter::EscapeText(c.text), c.escaped);
}

TEST(XmlWriterTest, WritesElementsIndentedWithCrLf) {
  const std::string out = Written([](XmlWriter& w) {
    w.StartElement("score-part", {{"id", "P3"}});
    w.TextElement("creator", u"A&B", {{"type", "composer"}});
    // Null text and empty text differ: null gives a single empty tag, u"" a start tag and an end
    // tag.
    w.TextElement("part-name", nullptr);
    w.TextElement("rights", u"");
    w.IntElement("duration", 12);
    w.CharElement("step", 'C');
    // A marker closes with "/>", an empty element with a space before it.
    w.MarkerElement("chord");
    w.MarkerElement("tie", {{"type", "stop"}});
    w.EmptyElement("instrument", {{"id", "P3-I1"}});
    w.EmptyElement("ending", {{"type", "start"}, {"number", 2}});
    w.TextElement("creator", nullptr, {{"type", "poet"}});
    w.EndElement("score-part");
  });
  EXPECT_EQ(out,
            "<score-part id=\"P3\">\r\n"
            " <creator type=\"composer\">A&amp;B</creator>\r\n"
            " <part-name />\r\n"
            " <rights></rights>\r\n"
            " <duration>12</duration>\r\n"
            " <step>C</step>\r\n"
            " <chord/>\r\n"
            " <tie type=\"stop\"/>\r\n"
            " <instrument id=\"P3-I1\" />\r\n"
            " <ending type=\"start\" number=\"2\" />\r\n"
            " <creator type=\"poet\" />\r\n"
            "</score-part>\r\n");
}

TEST(XmlWriterTest, EscapesAttributeValues) {
  struct Case {
    const char* value;
    const char* tag;
  };
  const Case cases[] = {
      {"P1-I2", "<score-instrument id=\"P1-I2\" />\r\n"},
      {"a\"b", "<score-instrument id=\"a&quot;b\" />\r\n"},
      {"<&>", "<score-instrument id=\"&lt;&amp;&gt;\" />\r\n"},
      {"", "<score-instrument id=\"\" />\r\n"},
      // A byte of Latin-1 is its own character.
      {"caf\xe9", "<score-instrument id=\"caf&#x00e9;\" />\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Written([&](XmlWriter& w) {
                w.EmptyElement("score-instrument", {{"id", c.value}});
              }),
              c.tag)
        << c.value;
  }
}

TEST(XmlWriterTest, OptionalSectionsOpenOnlyWhenWrittenInto) {
  auto notations = [](bool withOrnament) {
    return Written([withOrnament](XmlWriter& w) {
      w.StartElement("note");
      CXMLOptionalSection outer("notations"), ornaments("ornaments"), articulations("articulations");
      w.PushSection(outer);
      w.PushSection(ornaments);
      if (withOrnament) {
        // Opening the current section first opens those around it that are still closed:
        // notations, then ornaments.
        w.OpenCurrentSection();
        w.MarkerElement("trill-mark");
      }
      w.PopSection();
      w.PushSection(articulations);
      // Nothing opened articulations, so its pop writes no tag; the next pop closes notations,
      // which stayed open after ornaments.
      w.PopSection();
      w.PopSection();
      EXPECT_EQ(w.CurrentSection(), nullptr);
      w.EndElement("note");
      EXPECT_EQ(w.Depth(), 0);
    });
  };
  EXPECT_EQ(notations(false), "<note>\r\n</note>\r\n");
  EXPECT_EQ(notations(true),
            "<note>\r\n <notations>\r\n  <ornaments>\r\n   <trill-mark/>\r\n  </ornaments>\r\n"
            " </notations>\r\n</note>\r\n");
  // Opening or popping with no current section is the export error.
  Written([](XmlWriter& w) {
    // The refused calls do not count as failed writes: Written still expects Failed to be false
    // afterwards.
    EXPECT_THROW(w.OpenCurrentSection(), CNiffWriterError);
    EXPECT_THROW(w.PopSection(), CNiffWriterError);
  });
}

TEST(XmlWriterTest, NoticesAFailedWrite) {
  FILE* full = std::fopen("/dev/full", "wb");
  if (full == nullptr) GTEST_SKIP() << "no /dev/full on this system";
  // Unbuffered, so that the short tag reaches the device and fails at once instead of waiting in
  // the stdio buffer. setvbuf has to come before any other operation on the stream.
  std::setvbuf(full, nullptr, _IONBF, 0);
  XmlWriter writer(full);
  writer.StartElement("score-partwise");
  EXPECT_TRUE(writer.Failed());
  std::fclose(full);
}

}  // namespace
