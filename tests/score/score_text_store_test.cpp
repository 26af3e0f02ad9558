// The text store that the text sheet uses: a caret text read with its control units, the sheet's
// composed text written back over it (same class, or moved between its staff and the page), a new
// text placed after the caret note or on the page, and the refusals that leave the score as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor_test_base.h"
#include "score/commands/score_editor.h"
#include "score/files/score_undo.h"
#include "score/objects/object_templates.h"
#include "score/objects/text_objects.h"

namespace score_test {
namespace {

class ScoreTextStoreTest : public EditorTest {
 protected:
  static std::u16string CaretText() {
    std::u16string text = u"<none>";
    GetTextItemText(&text);
    return text;
  }
  static std::string Line(const std::vector<uint8_t>& stream, int index) {
    std::string all = DescribeStream(stream);
    for (int i = 0; i < index; ++i) all.erase(0, all.find('\n') + 1);
    return all.substr(0, all.find('\n'));
  }
  // The text of the object at `offset` of staff `staff` (after "clef:treble q:10": 8).
  static std::u16string TextAt(int staff, size_t offset) {
    const std::vector<uint8_t> bytes = StreamBytes(staff);
    auto text = GetTextObjectString(bytes.data() + offset);
    return text ? std::u16string(text.get()) : u"<none>";
  }
};

// Hide (126), bold (13) and italic (15) lead the text, a quarter-note symbol (4) inside it.
const std::u16string kComposed =
    u"\x7E\x0D\x0F"
    u"la\x04=60";

TEST_F(ScoreTextStoreTest, CaretTextIsReadWithItsControlUnits) {
  Apply(ScoreFixture().Staff(u"One", "clef:treble q:10 text:~a q:12 | / //"));
  struct Case {
    int item;
    std::u16string text;
    bool found;
  };
  const Case cases[] = {{2, u"~a", true}, {1, u"<none>", false}, {0, u"<none>", false}};
  for (const Case& c : cases) {
    CaretOn(c.item);
    std::u16string text = u"<none>";
    EXPECT_EQ(GetTextItemText(&text), c.found) << c.item;
    EXPECT_EQ(text, c.text) << c.item;
  }
  // A chord symbol is a text object, but not a staff or page text.
  const uint8_t chordText[] = {0x77, 0x07, 0x00, 0x00, 0x07, 0x02, 0, 0, 0, 0};
  PutInEditBuffer({std::begin(chordText), std::end(chordText)});
  EXPECT_EQ(CaretText(), u"<none>");
}

TEST_F(ScoreTextStoreTest, ReplacingWritesTheTextAndStyleOverTheCaretText) {
  struct Case {
    const char* name;
    int style;
    const char* staffAfter;  // the staff with the stored text left out
    int textStaff;           // where the stored text stands: 1 the staff, 0 the base staff
    const char* description;
  };
  const Case cases[] = {
      {"same style", 0, "clef:treble q:10 q:12 | / //", 1, "staff text offset 0,0"},
      {"lyric", 1, "clef:treble q:10 q:12 | / //", 1, "lyric offset 0,0"},
      {"tempo", 23, "clef:treble q:10 q:12 | / //", 1, "tempo offset 0,0"},
      {"title moves to the page", 5, "clef:treble q:10 q:12 | / //", 0, "title at"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Apply(ScoreFixture().Staff(u"One", "clef:treble q:10 text:dolce q:12 | / //"));
    ResetScoreUndo();
    CaretOn(2);
    ASSERT_TRUE(StoreTextItem(kComposed.c_str(), c.style, true));
    EXPECT_EQ(CaretText(), kComposed);
    if (c.textStaff == 1) {
      EXPECT_EQ(Line(StreamBytes(1), 2).rfind(c.description, 0), 0u) << Line(StreamBytes(1), 2);
      EXPECT_EQ(TextAt(1, 8), kComposed);
    } else {
      EXPECT_STAFF(1, c.staffAfter);
      EXPECT_EQ(Line(StreamBytes(0), 1).rfind(c.description, 0), 0u) << Line(StreamBytes(0), 1);
      EXPECT_EQ(TextAt(0, 1), kComposed);
    }
    ExpectStreamsWalk(c.name);
    ASSERT_TRUE(UndoScoreEdit());
    EXPECT_STAFF(1, "clef:treble q:10 text:dolce q:12 | / //");
  }
}

TEST_F(ScoreTextStoreTest, NewTextGoesAfterTheCaretNoteOrOntoThePage) {
  // A staff text follows the caret note; the template's offsets stay.
  Apply(ScoreFixture().Staff(u"One", "clef:treble q:10 q:12 | / //"));
  CaretOn(1);
  PutInEditBuffer(StreamOf("text:x", g_ScoreStreamVersion, false));
  g_ScoreEditor.editBuffer[3] = 0x05;
  g_ScoreEditor.editLength = 0;
  ASSERT_TRUE(ScoreNewItemFlag());
  ASSERT_TRUE(StoreTextItem(kComposed.c_str(), 1, false));
  EXPECT_EQ(Line(StreamBytes(1), 2).rfind("lyric offset 5,0", 0), 0u) << Line(StreamBytes(1), 2);
  EXPECT_EQ(TextAt(1, 8), kComposed);
  EXPECT_EQ(Line(StreamBytes(1), 3), Line(StreamOf("q:12", 5), 0));
  EXPECT_EQ(CaretText(), kComposed);
  ExpectStreamsWalk("new lyric");
  ASSERT_TRUE(UndoScoreEdit());
  EXPECT_STAFF(1, "clef:treble q:10 q:12 | / //");

  // A page text goes before the page's end mark in the base staff.
  Apply(ScoreFixture().Staff(u"One", "clef:treble q:10 q:12 | / //"));
  CaretOn(1);
  PutInEditBuffer(StreamOf("page:T@300,200", g_ScoreStreamVersion, false));
  g_ScoreEditor.editLength = 0;
  ASSERT_TRUE(StoreTextItem(u"Sonate", 5, false));
  EXPECT_STAFF(1, "clef:treble q:10 q:12 | / //");
  EXPECT_EQ(Line(StreamBytes(0), 1).rfind("title at 300,200", 0), 0u) << Line(StreamBytes(0), 1);
  EXPECT_EQ(TextAt(0, 1), u"Sonate");
  ExpectStreamsWalk("new title");
}

TEST_F(ScoreTextStoreTest, NoPlaceForTheTextChangesNothing) {
  struct Case {
    const char* name;
    int caret;  // -1: none
    const char* edited;
    bool replacing;
    int style;
  };
  const Case cases[] = {
      {"replacing a chord", 1, "q:10", true, 0},
      {"a new staff text on a clef", 0, "text:x", false, 0},
      {"a new staff text without a caret", -1, "text:x", false, 1},
      {"a style of neither class", 2, "text:x", true, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Apply(ScoreFixture().Staff(u"One", "clef:treble q:10 text:dolce q:12 | / //"));
    ResetScoreUndo();
    if (c.caret >= 0) CaretOn(c.caret);
    PutInEditBuffer(StreamOf(c.edited, g_ScoreStreamVersion, false));
    if (!c.replacing) g_ScoreEditor.editLength = 0;
    const std::vector<uint8_t> base = StreamBytes(0);
    EXPECT_FALSE(StoreTextItem(u"la", c.style, c.replacing));
    EXPECT_STAFF(1, "clef:treble q:10 text:dolce q:12 | / //");
    EXPECT_EQ(StreamBytes(0), base);
    EXPECT_EQ(g_ScoreUndoCount, 0);
  }
}

}  // namespace
}  // namespace score_test
