// Text objects: their classes, building and reading them back (non-ASCII and emoji kept, 8-bit
// texts of old streams), the stored offsets and positions, and changing a caret text's string
// and style within its class and across the classes.
#include "score/objects/text_objects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor_test_base.h"
#include "platform/text/text.h"
#include "score/files/score_undo.h"

namespace score_test {
namespace {

class TextObjectsTest : public EditorTest {};

std::u16string StringOf(const uint8_t* object) {
  auto text = GetTextObjectString(object);
  return text ? std::u16string(text.get()) : std::u16string(u"<none>");
}

// Returns the zero-based line `index` by cutting lines off the front. Once no newline is left,
// npos + 1 wraps to 0, nothing more is cut and the last piece is returned.
std::string Line(const std::vector<uint8_t>& stream, int index) {
  std::string all = DescribeStream(stream);
  for (int i = 0; i < index; ++i) all.erase(0, all.find('\n') + 1);
  return all.substr(0, all.find('\n'));
}

TEST_F(TextObjectsTest, StaffAndPageClassesOfTheSubKinds) {
  struct Case {
    int subKind;
    bool staff, page;
  };
  const Case cases[] = {{0, true, false},  {4, true, false},   {5, false, true},   {11, false, false},
                        {12, true, false}, {14, false, false}, {16, false, false}, {17, false, true},
                        {23, true, false}, {24, false, false}, {25, false, true},  {26, false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(IsStaffTextKind(c.subKind), c.staff) << c.subKind;
    EXPECT_EQ(IsPageTextKind(c.subKind), c.page) << c.subKind;
  }
}

TEST_F(TextObjectsTest, BuiltTextsReadBackWithTheirStringsInEveryVersion) {
  struct Case {
    int version, subKind;
    std::u16string text, readBack;
    int length;
  };
  const std::u16string emoji = u"\U0001F3BB dolce";  // a surrogate pair, a blank and five letters
  // Length is header plus text. Version 5 headers take 5 bytes for staff texts, 6 for sub-kind 12
  // and 7 for page texts, with two bytes per UTF-16 unit: the emoji text has 2 + 1 + 5 = 8 units,
  // so 16 bytes. Version 2 headers are one byte shorter and each unit takes one byte, so each half
  // of the surrogate pair becomes its own question mark.
  const Case cases[] = {
      {5, 0, u"Allegro", u"Allegro", 5 + 14},
      {5, 21, u"Größe – ü", u"Größe – ü", 5 + 18},
      {5, 1, emoji, emoji, 5 + 16},
      {5, 12, u"1.–2.", u"1.–2.", 6 + 10},
      {5, 5, u"Sonate für Öl", u"Sonate für Öl", 7 + 26},
      {5, 17, emoji, emoji, 7 + 16},
      {2, 0, u"Größe – ü", u"Größe – ü", 4 + 9},
      {2, 6, u"Dvořák", u"Dvo?ák", 6 + 6},  // ř has no Mac OS Roman byte
      {2, 12, emoji, u"?? dolce", 5 + 8},
  };
  uint8_t buffer[kEditTemplateBytes];
  for (const Case& c : cases) {
    // The object's layout depends on this global, so it must be set before building and stay the
    // same until the text is read back.
    g_ScoreStreamVersion = static_cast<uint8_t>(c.version);
    const int32_t n = BuildTextObject(buffer, c.subKind, c.text, 0, 0);
    EXPECT_EQ(n, c.length) << c.version << "/" << c.subKind;
    EXPECT_EQ(ScoreObjectLength(buffer), n) << c.version << "/" << c.subKind;
    EXPECT_EQ(StringOf(buffer), c.readBack) << c.version << "/" << c.subKind;
  }
  g_ScoreStreamVersion = 5;
  // The first byte, 0x77, is 14 << 3 | 7: sub-kind 14, neither a staff nor a page text.
  const uint8_t chordText[] = {0x77, 7, 0, 0, 0, 1, 2, 3, 4, 5};
  EXPECT_EQ(GetTextObjectString(chordText), nullptr);
}

TEST_F(TextObjectsTest, OffsetsAndPositionsAreStoredInTheirUnits) {
  uint8_t buffer[kEditTemplateBytes];
  // 826 pixels at 300 dpi are 70 mm: more than 63.5 mm is kept as 127 half millimetres.
  BuildTextObject(buffer, 0, u"x", 826, -826);
  EXPECT_EQ(buffer[3], 127);
  // Sign and magnitude: 0x80 marks the negative offset and 127 is the limit, hence 0xFF; -5
  // likewise becomes 0x85.
  EXPECT_EQ(buffer[4], 0xFF);
  BuildTextObject(buffer, 0, u"x", 60, -30);  // 10.16 and 5.08 half millimetres
  EXPECT_EQ(buffer[3], 10);
  EXPECT_EQ(buffer[4], 0x85);
  // Page positions are 16 bits, low byte first: 3001 / 300 x 25.4 x 5 = 1270.4, cut to 1270.
  BuildTextObject(buffer, 5, u"x", 3001, 300);  // fifths of a millimetre
  EXPECT_EQ(buffer[3] | buffer[4] << 8, 1270);
  EXPECT_EQ(buffer[5] | buffer[6] << 8, 127);
  BuildTextObject(buffer, 12, u"1.", 0, 0);
  EXPECT_EQ(buffer[5], 1) << "a repeat ending spans one bar";
}

TEST_F(TextObjectsTest, LongStringIsCutSoTheLengthFieldNeverWraps) {
  uint8_t buffer[kEditTemplateBytes];
  const std::u16string longText(40000, u'a');
  const int32_t staff = BuildTextObject(buffer, 0, longText, 0, 0);
  // The 16-bit field counts offsets and text: 2 + 65532 = 65534. One more character would make
  // 65536, which wraps to 0. A page text has 4 position bytes and so keeps one character less.
  EXPECT_EQ(buffer[1] | buffer[2] << 8, 2 + 2 * 32766);
  EXPECT_EQ(ScoreObjectLength(buffer), staff);
  EXPECT_EQ(StringOf(buffer).size(), 32766u);
  const int32_t page = BuildTextObject(buffer, 5, longText, 0, 0);
  EXPECT_EQ(buffer[1] | buffer[2] << 8, 4 + 2 * 32765);
  EXPECT_EQ(ScoreObjectLength(buffer), page);
  // The length field is a single byte in version 2, so the string stops at 252 bytes.
  g_ScoreStreamVersion = 2;
  BuildTextObject(buffer, 0, longText, 0, 0);
  EXPECT_EQ(buffer[1], 2 + 252);
  g_ScoreStreamVersion = 5;
}

TEST_F(TextObjectsTest, LyricBecomesExpressionInPlace) {
  Apply(ScoreFixture().Staff(u"One", "q:14 lyric:la q:16 / //"));
  CaretOn(1);
  ASSERT_TRUE(SetEditedText(u"con brio \U0001F3BB", 21, true));
  const std::vector<uint8_t> stream = StreamBytes(1);
  EXPECT_EQ(Line(stream, 1).substr(0, 21), "expression offset 0,0");
  // The chord before the text takes the first 6 bytes of the stream.
  EXPECT_EQ(StringOf(stream.data() + 6), u"con brio \U0001F3BB");
  EXPECT_EQ(Line(stream, 2), "chord quarter dots 0 voice 0 heads [16/0]");
  EXPECT_EQ(g_ScoreSaved, 0);
  ExpectStreamsWalk("lyric to expression");
  ASSERT_TRUE(UndoScoreEdit());
  EXPECT_STAFF(1, "q:14 lyric:la q:16 / //");
}

// Page texts of the base staff: the fixture's layout puts them at 400..440 x 100..200, above the
// rows whose references lie at 350 and 600.
class PageTextTest : public TextObjectsTest {
 protected:
  void SetUp() override {
    TextObjectsTest::SetUp();
    Apply(ScoreFixture()
              .Staff(u"One", "clef:treble q:14 q:16 / //")
              .Staff(u"Two", "clef:bass q:10 q:12 / //")
              .Base("page:Title@300,200 / //"));
    // The title is expected to be the last box; the assertion on staff slot 0, the base staff,
    // guards that.
    title_ = g_ScorePageBoxes.count - 1;
    ASSERT_EQ(g_ScorePageBoxes.boxes[title_].staffSlot, 0);
  }
  // Changes only the laid-out box, not the stream, so it has to come after Apply and before
  // SetEditedText, which picks the target line by the box.
  void MoveTitleBox(int top, int bottom) {
    g_PageLayout.objectBoxes[title_][2] = top;
    g_PageLayout.objectBoxes[title_][3] = bottom;
  }
  int title_ = -1;
};

TEST_F(PageTextTest, TitleBecomesAStaffTextBehindTheFirstNoteOfTheNearestLineBelow) {
  CaretOn(title_);
  // The box ends at 200, so the line at 350 is nearer than the one at 600. Offsets of 40 and 150
  // pixels are 6.77 and 25.4 half millimetres, with the fraction dropped.
  ASSERT_TRUE(SetEditedText(u"Moderato", 0, true));
  EXPECT_EQ(DescribeStream(StreamBytes(0)), DescribeStream(StreamOf("/ //", 5)));
  // x: 400 - 440 (the note's right) = -40 pixels; y: 350 - 200 = 150 pixels; in half millimetres.
  EXPECT_EQ(Line(StreamBytes(1), 2), "staff text offset -6,25 \"Moderato\"");
  EXPECT_EQ(Line(StreamBytes(1), 1), "chord quarter dots 0 voice 0 heads [14/0]");
  EXPECT_EQ(StreamBytes(2), StreamOf("clef:bass q:10 q:12 / //", 5));
  ExpectStreamsWalk("title to staff text");
}

TEST_F(PageTextTest, TempoBelowEveryLineTakesTheNearestLineAbove) {
  // Both references, 350 and 600, now lie above the box; 600 is the nearer, so the text goes to
  // the second staff.
  MoveTitleBox(900, 950);
  CaretOn(title_);
  ASSERT_TRUE(SetEditedText(u"Presto", 23, true));
  EXPECT_EQ(Line(StreamBytes(2), 2), "tempo offset -6,-59 \"Presto\"");  // 600 - 950 = -350 pixels
  EXPECT_EQ(StreamBytes(1), StreamOf("clef:treble q:14 q:16 / //", 5));
}

TEST_F(PageTextTest, TextStraddlingTheOnlyLinesCannotBecomeAStaffText) {
  // From 300 to 700 the box spans both references, 350 and 600, so no line is wholly above or
  // below it.
  MoveTitleBox(300, 700);
  CaretOn(title_);
  const int undo = g_ScoreUndoCount;
  EXPECT_FALSE(SetEditedText(u"Moderato", 0, true));
  EXPECT_EQ(DescribeStream(StreamBytes(0)), DescribeStream(StreamOf("page:Title@300,200 / //", 5)));
  // A refused change adds no undo step and leaves the score marked as saved.
  EXPECT_EQ(g_ScoreUndoCount, undo);
  EXPECT_EQ(g_ScoreSaved, 1);
}

TEST_F(TextObjectsTest, StaffTextBecomesAPageTextBeforeThePageEnd) {
  Apply(ScoreFixture().Staff(u"One", "q:14 text:dolce q:16 / // q:18 / //"));
  CaretOn(1);  // the text stands at 305..345 x 300..400
  // The box's left and top become the position in fifths of a millimetre: 305 pixels give 129.1,
  // stored as 129, and 300 give 127.
  ASSERT_TRUE(SetEditedText(u"Komponist \U0001F3BC", 6, true));
  EXPECT_STAFF(1, "q:14 q:16 / // q:18 / //");
  const std::vector<uint8_t> base = StreamBytes(0);
  EXPECT_EQ(Line(base, 0), "system end (0x80)");
  EXPECT_EQ(Line(base, 1).substr(0, 19), "composer at 129,127");
  EXPECT_EQ(StringOf(base.data() + 1), u"Komponist \U0001F3BC");
  EXPECT_EQ(Line(base, 2), "page mark (0x88)") << "the page's end mark";
  ExpectStreamsWalk("staff text to page text");
}

}  // namespace
}  // namespace score_test
