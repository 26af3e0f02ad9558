// The tempo mark of the first system: which item it is attached to, where its box lies, and when
// it is not made.
#include "scorebuild/tempo_mark.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "scorebuild/placed_symbols.h"

namespace {

constexpr int32_t kR = 300;

struct Lists {
  std::unique_ptr<PlacedItemLists> lists = std::make_unique<PlacedItemLists>();
  Lists() { std::memset(lists.get(), 0, sizeof(PlacedItemLists)); }
  PlacedNote& Note(int16_t staff, int16_t left, int16_t top) {
    PlacedNote& n = lists->notes[lists->noteCount++];
    n.staff = staff, n.left = left, n.right = static_cast<int16_t>(left + 20), n.top = top;
    n.bottom = static_cast<int16_t>(top + 10);
    return n;
  }
  PlacedSymbol& Symbol(uint16_t type, int16_t staff, int16_t left, int16_t staffTop) {
    PlacedSymbol& s = lists->symbols[lists->symbolCount++];
    s.type = type, s.staff = staff, s.left = left, s.right = static_cast<int16_t>(left + 16),
    s.staffTop = staffTop;
    return s;
  }
};

TEST(TempoMark, OnTheLeftmostItemOfTheFirstStaff) {
  // A rest at x 100 on staff 0 (top line 480), a higher note further right, and items of staff 1
  // further left: the mark goes on the rest, its box over the rest and 10 mm to 8 mm above the
  // note's top (118 and 94 pixels at 300 per inch).
  Lists l;
  l.Symbol(kSymbolRest + 2, 0, 100, 480);
  l.Note(0, 200, 450);
  l.Note(1, 50, 900);
  l.Symbol(kSymbolRest + 2, 1, 40, 880);
  l.Symbol(kSymbolBarline, 0, 300, 480);
  ASSERT_TRUE(AddTempoMark(l.lists.get(), 96, kR));
  ASSERT_EQ(l.lists->textCount, 1);
  const PlacedText& t = l.lists->texts[0];
  EXPECT_EQ(std::u16string(t.text), u"\x04 = 96");
  EXPECT_EQ(t.style, kTempoMarkStyle);
  EXPECT_EQ(t.kind, kTempoMarkStyle);
  EXPECT_EQ(t.x1, 100);
  EXPECT_EQ(t.x2, 116);
  EXPECT_EQ(t.y1, 450 - 118);
  EXPECT_EQ(t.y2, 450 - 94);
  const PlacedSymbol& rest = l.lists->symbols[0];
  ASSERT_EQ(rest.attachmentCount, 1);
  EXPECT_EQ(rest.attachments[0].kind, kAttachTempoText);
  EXPECT_EQ(rest.attachments[0].reference, 0);
  EXPECT_EQ(l.lists->notes[0].attachmentCount, 0);
  EXPECT_EQ(l.lists->notes[1].attachmentCount, 0);
}

TEST(TempoMark, NotMade) {
  struct Case {
    const char* what;
    bool tempoBeforeBar;
    bool tempoAfterBar;
    bool textsFull;
    bool itemFull;
    bool noItems;
    bool made;
  };
  const Case cases[] = {
      {"the music's own tempo text before the first bar line", true, false, false, false, false, false},
      {"a tempo text only after the first bar line", false, true, false, false, false, true},
      {"the text list is full", false, false, true, false, false, false},
      {"the item holds ten attachments", false, false, false, true, false, false},
      {"no note or rest", false, false, false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Lists l;
    l.Symbol(kSymbolBarline, 0, 300, 480);
    if (!c.noItems) {
      PlacedNote& first = l.Note(0, 100, 470);
      PlacedNote& later = l.Note(0, 400, 470);
      if (c.tempoBeforeBar) first.attachments[first.attachmentCount++].kind = kAttachTempoText;
      if (c.tempoAfterBar) later.attachments[later.attachmentCount++].kind = kAttachTempoText;
      if (c.itemFull) first.attachmentCount = kMaxItemAttachments;
    }
    if (c.textsFull) l.lists->textCount = kMaxPlacedTexts;
    const int32_t textsBefore = l.lists->textCount;
    EXPECT_EQ(AddTempoMark(l.lists.get(), 120, kR), c.made);
    EXPECT_EQ(l.lists->textCount, textsBefore + (c.made ? 1 : 0));
  }
}

}  // namespace
