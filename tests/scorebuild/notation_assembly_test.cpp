// The notation assembly over hand-placed items of one system, and the span marker resolution
// over hand-made streams: symbol objects, time signatures from digits, bar lines with their
// placeholder, staff origin marks and system ends, chords with mates (the 31-head limit),
// fingerings, texts cut to their length field, and ties and slurs.
#include "scorebuild/notation_assembly.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "common/test_support.h"
#include "score/files/score_closing.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "scorebuild/score_build_state.h"
#include "scorebuild/scorebuild_globals.h"
#include "scorebuild/span_resolution.h"

namespace {

using Bytes = std::vector<uint8_t>;

class AssemblyTest : public testing::Test {
 protected:
  void SetUp() override {
    melo_test::ResetEngine();
    g_PageLayout.streamCount = 3;  // the base staff and two staves
    g_PageLayout.resolution = 300;
    SetUpScorePage(false);
    g_WorkPageLayout.itemCount = 0;
    lists_ = std::make_unique<PlacedItemLists>();
    std::memset(static_cast<void*>(lists_.get()), 0, sizeof(PlacedItemLists));
    StaffGeometryEntry& e = lists_->geometry[0];
    e.left = 171;
    e.right = 2309;
    e.top = 219;
    e.bottom = 290;
    e.lineCount = 5;
    e.builderOne = 1;
    e.staffNumber = 1;
    e.spacing = 18;
    lists_->geometryCount = 1;
  }
  void TearDown() override { melo_test::ResetEngine(); }

  PlacedSymbol& Symbol(uint16_t type, int16_t left, int32_t value = 0) {
    PlacedSymbol& s = lists_->symbols[lists_->symbolCount++];
    s = PlacedSymbol{};
    s.type = type;
    s.value = value;
    s.left = left;
    s.right = static_cast<int16_t>(left + 20);
    s.y1 = 4;
    s.y2 = 12;
    return s;
  }
  PlacedNote& Note(int16_t left, int16_t position, int32_t value = 5, int16_t voice = 0) {
    PlacedNote& n = lists_->notes[lists_->noteCount++];
    n = PlacedNote{};
    n.left = left;
    n.right = static_cast<int16_t>(left + 22);
    n.top = static_cast<int16_t>(300 - position * 9);
    n.bottom = static_cast<int16_t>(n.top + 18);
    n.position = position;
    n.value = value;
    n.voice = voice;
    n.stemDown = position > 16;
    n.stemUp = static_cast<uint8_t>(1 - n.stemDown);
    n.lineSpacing = 18;
    return n;
  }
  int32_t AddText(const char16_t* text, uint8_t kind, int16_t x1) {
    PlacedText& t = lists_->texts[lists_->textCount];
    t = PlacedText{};
    std::u16string copy(text);
    std::copy(copy.begin(), copy.end(), t.text);
    t.kind = kind;
    t.style = kind;
    t.x1 = x1;
    t.x2 = static_cast<int16_t>(x1 + 30);
    t.y1 = 150;
    t.y2 = 170;
    t.baseline = 168;
    return lists_->textCount++;
  }
  static void Attach(PlacedNote& n, uint16_t kind, int32_t reference) {
    n.attachments[n.attachmentCount++] = ItemAttachment{n.left, n.right, n.top, n.bottom, kind, reference};
  }

  // The objects of scratch stream `k`, one byte vector each.
  static std::vector<Bytes> Objects(int k) {
    std::vector<Bytes> objects;
    const StaffStream& s = g_ScoreDocument.scratch[k];
    ForEachScoreObject(s.bytes, static_cast<size_t>(s.length), g_ScoreStreamVersion, 0,
                       [&](size_t, const uint8_t* o, int n) {
                         objects.emplace_back(o, o + n);
                         return true;
                       });
    return objects;
  }

  std::unique_ptr<PlacedItemLists> lists_;
};

TEST_F(AssemblyTest, SymbolsBarLinesAndTheSystemEnd) {
  Symbol(1, 200, 0);   // treble clef
  Symbol(17, 240, 2);  // two sharps
  PlacedSymbol& six = Symbol(38, 280);
  six.y1 = 4;
  PlacedSymbol& eight = Symbol(40, 280);
  eight.y1 = 8;
  Note(330, 18);
  Symbol(48, 380);
  Note(420, 20);
  Symbol(55, 480);
  ASSERT_EQ(AssembleSystemObjects(lists_.get(), 0, 1), 1);
  const std::vector<Bytes> objects = Objects(1);
  ASSERT_EQ(objects.size(), 11u);
  EXPECT_EQ(objects[0][0], 0x87);              // staff origin
  EXPECT_EQ(objects[1], (Bytes{0x01, 0x00}));  // treble clef
  EXPECT_EQ(objects[2], (Bytes{0x2A}));        // two sharps
  EXPECT_EQ(objects[3], (Bytes{0x33, 0x04}));  // 6/8
  EXPECT_EQ(objects[4][0] & 7, 4);             // chord
  EXPECT_EQ(objects[5], (Bytes{0x00}));        // bar line
  EXPECT_EQ(objects[6], (Bytes{0x03, 0x80}));  // its placeholder
  EXPECT_EQ(objects[8], (Bytes{0x38}));        // final bar line
  EXPECT_EQ(objects[9], (Bytes{0x03, 0x80}));
  // Every stream ends the system: the staff without items gets no origin mark, only the end.
  EXPECT_EQ(objects[10], (Bytes{0x80}));
  EXPECT_EQ(Objects(2), (std::vector<Bytes>{{0x80}}));
  EXPECT_EQ(Objects(0), (std::vector<Bytes>{{0x80}}));
  EXPECT_EQ(Objects(40), (std::vector<Bytes>{{0x80}}));
  // One box per object (the origin's box is out of sight).
  EXPECT_EQ(g_WorkPageLayout.itemCount, 10);
  EXPECT_EQ(g_WorkPageLayout.objectBoxes[0][0], -100);
}

TEST_F(AssemblyTest, ChordMatesAndTheHeadLimit) {
  // Three heads on one stem, one shorter: the chord takes the shorter value.
  Note(300, 12, 5);
  Note(300, 14, 4);
  Note(300, 16, 5);
  ASSERT_EQ(AssembleSystemObjects(lists_.get(), 0, 1), 1);
  std::vector<Bytes> objects = Objects(1);
  ASSERT_EQ(objects.size(), 3u);  // origin, chord, system end
  EXPECT_EQ(objects[1][0] >> 3, 3);
  EXPECT_EQ((objects[1][1] >> 2) & 0x0F, 4);
  EXPECT_EQ(Bytes(objects[1].begin() + 5, objects[1].end()), (Bytes{12, 14, 16}));
  for (int k = 0; k < kScoreStreamCount; ++k) {
    FreeScratchStaffStream(k);
    g_ScoreDocument.scratch[k].length = 0;
  }
  // Forty-two heads on one stem (every position, and a second head on each inside the staff):
  // a chord never counts more than 31, so the rest start a chord of their own.
  lists_->noteCount = 0;
  for (int16_t p = 1; p <= 31; ++p) Note(300, p).stemDown = 0;
  for (int16_t p = 11; p <= 21; ++p) Note(300, p).stemDown = 0;
  ASSERT_EQ(AssembleSystemObjects(lists_.get(), 0, 1), 1);
  std::vector<int> heads;
  for (const Bytes& o : Objects(1))
    if ((o[0] & 7) == 4) heads.push_back(o[0] >> 3);
  EXPECT_EQ(heads, (std::vector<int>{31, 11}));
}

TEST_F(AssemblyTest, FingeringsAndTexts) {
  PlacedNote& low = Note(300, 12);
  PlacedNote& high = Note(300, 14);
  PlacedText& three = lists_->texts[AddText(u"3", 16, 300)];
  three.y1 = 90, three.y2 = 110;  // middle 100
  PlacedText& one = lists_->texts[AddText(u"1", 16, 300)];
  one.y1 = 130, one.y2 = 150;  // middle 140
  Attach(low, 0x1f, 0);
  Attach(high, 0x1f, 1);
  Attach(low, 0x14, AddText(u"dolce", 6, 280));
  ASSERT_EQ(AssembleSystemObjects(lists_.get(), 0, 1), 1);
  const std::vector<Bytes> objects = Objects(1);
  ASSERT_EQ(objects.size(), 5u);  // origin, fingering, chord, expression text, system end
  // Version 5: first byte, a two-byte length, then the payload.
  EXPECT_EQ(objects[1], (Bytes{0x7F, 5, 0, 0x31, 0, 0, 0, 0}));
  EXPECT_EQ(objects[3][0], 0xAF);
  EXPECT_EQ(objects[3][1] + 256 * objects[3][2], 2 + 10);
  EXPECT_EQ(lists_->texts[2].kind, 255);
}

// Before version 3 a text's length lives in one byte: a longer text is cut so that the object
// still holds what its length says.
TEST_F(AssemblyTest, LongTextsAreCutToTheirLengthField) {
  g_ScoreStreamVersion = 2;
  PlacedNote& n = Note(300, 12);
  PlacedLongText& t = lists_->longTexts[lists_->longTextCount++];
  t = PlacedLongText{};
  for (int i = 0; i < 255; ++i) t.text[i] = u'a';
  t.kind = 9;
  Attach(n, 0x18, kLongTextReference | 0);
  ASSERT_EQ(AssembleSystemObjects(lists_.get(), 0, 1), 1);
  const std::vector<Bytes> objects = Objects(1);
  ASSERT_EQ(objects.size(), 4u);
  EXPECT_EQ(objects[2][0], 0x07);
  EXPECT_EQ(objects[2][1], 255);
  EXPECT_EQ(objects[2].size(), 257u);
  g_ScoreStreamVersion = 5;
}

// ---- Span markers -----------------------------------------------------------------------------

Bytes Chord(std::initializer_list<uint8_t> heads, uint8_t value = 5, uint8_t voice = 0) {
  Bytes c = {static_cast<uint8_t>(4 | heads.size() << 3), static_cast<uint8_t>(value << 2), 0, 0,
             static_cast<uint8_t>(voice << 3)};
  for (uint8_t head : heads) c.push_back(head);
  return c;
}

Bytes Stream(std::initializer_list<Bytes> objects) {
  Bytes s;
  for (const Bytes& o : objects) s.insert(s.end(), o.begin(), o.end());
  return s;
}

TEST(SpanResolution, TiesSlursAndOpenSpans) {
  g_ScoreStreamVersion = 5;
  struct Case {
    const char* what;
    Bytes in;
    Bytes out;
  };
  const Bytes ce = Chord({12, 14});
  const Bytes df = Chord({13, 15});
  const Case cases[] = {
      {"never closed", Stream({{0x8E, 0xFF, 0xFF, 7, 9}, ce}), Stream({{0xFE, 0, 0, 7, 9}, ce})},
      {"equal chords tie", Stream({{0x8E, 0, 0, 1, 2}, ce, ce}), Stream({{0x96, 1, 0, 1, 2}, ce, ce})},
      {"other heads stay a slur", Stream({{0x8E, 0, 0, 1, 2}, ce, df}),
       Stream({{0x8E, 32, 0, 1, 2}, ce, df})},
      {"a second tie before one chord", Stream({{0x8E, 0, 0, 1, 2}, {0x8E, 0, 0, 3, 4}, ce, ce}),
       Stream({{0x96, 1, 0, 1, 2}, {0xFE, 32, 0, 3, 4}, ce, ce})},
      {"slur markers are never ties", Stream({{0xF6, 0, 0, 1, 2}, ce, ce}),
       Stream({{0x8E, 32, 0, 1, 2}, ce, ce})},
      {"count 1 spans two chords", Stream({{0xF6, 1, 0, 1, 2}, ce, df, {0x55, 0x00}, ce}),
       Stream({{0x8E, 96, 0, 1, 2}, ce, df, {0x55, 0x00}, ce})},
  };
  for (const Case& c : cases) {
    Bytes bytes = c.in;
    ResolveSpanMarkerDurations(bytes.data(), 0, static_cast<int32_t>(bytes.size()));
    MarkTieSpans(bytes.data(), 0, static_cast<int32_t>(bytes.size()), 1);
    EXPECT_EQ(bytes, c.out) << c.what;
  }
}

}  // namespace
