// The cursor table: slots filled at start-up, empty slots, and the bounds of the table and of
// the cursor store.
#include "platform/input/cursors.h"

#include "platform/files/folders.h"
#include "platform/platform_globals.h"
#include "window_fixture.h"

namespace {

// The cursor images are read from the resources folder that start-up finds.
class Cursors : public WindowLayer {
 protected:
  void SetUp() override {
    WindowLayer::SetUp();
    File_InitFolderPaths();
  }
};

TEST_F(Cursors, LoadAllFillsTheKnownSlots) {
  EXPECT_TRUE(Cursor_LoadAll());
  for (int slot : {CURSOR_ADJUST1, CURSOR_ADJUST4, CURSOR_CROSS, CURSOR_RESIZE_DIAGONAL, CURSOR_RESIZE_UPDOWN,
                   CURSOR_RESIZE_LEFTRIGHT, CURSOR_IBEAM, CURSOR_PEN_DOT, CURSOR_PEN_ERASE, CURSOR_HAND}) {
    EXPECT_NE(g_Cursors[slot], 0) << slot;
  }
  for (int slot : {5, 8, 9, 11, 12, 14, 17, 20, 21}) EXPECT_EQ(g_Cursors[slot], 0) << slot;
  const CursorShape* cross = Cursor_Shape(g_Cursors[CURSOR_CROSS]);
  ASSERT_NE(cross, nullptr);
  EXPECT_EQ(cross->hotX, 6);
  EXPECT_NE(cross->pngPath.find("ptr_cross.png"), std::string::npos);
  EXPECT_EQ(Cursor_Shape(g_Cursors[CURSOR_HAND])->systemName, "pointer");
}

TEST_F(Cursors, SettingSlots) {
  Cursor_LoadAll();
  Cursor_SetSlot(CURSOR_HAND);
  EXPECT_EQ(host::ui::Headless_PointerShape(), g_Cursors[CURSOR_HAND]);
  Cursor_SetSlot(5);  // never filled: the pointer stays
  EXPECT_EQ(host::ui::Headless_PointerShape(), g_Cursors[CURSOR_HAND]);
  Cursor_SetArrow();
  EXPECT_EQ(host::ui::Headless_PointerShape(), -1);
  // A slot past the table is refused with a message, never read.
  Cursor_SetSlot(kCursorSlots);
  Cursor_SetSlot(-1);
  EXPECT_EQ(host::ui::Headless_PointerShape(), -1);
  const auto alerts = host::ui::Headless_Alerts();
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[0].alert.message, u"Cursor_Set() - No such cursor slot");
}

TEST_F(Cursors, ImagesThatAreNotPngGiveNoCursor) {
  EXPECT_EQ(Cursor_LoadPNG(u"no_such_pointer.png", 0, 0), 0);
  EXPECT_EQ(Cursor_LoadPNG(u"GeneralMIDI.txt", 0, 0), 0);
  EXPECT_NE(Cursor_LoadPNG(u"ptr_cross.png", 6, 6), 0);
}

TEST_F(Cursors, TheCursorStoreIsBounded) {
  for (int i = 0; i < kMaxCursors; ++i) ASSERT_NE(Cursor_LoadPNG(u"ptr_cross.png", 6, 6), 0);
  EXPECT_EQ(Cursor_LoadPNG(u"ptr_cross.png", 6, 6), 0);
  const auto alerts = host::ui::Headless_Alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].alert.message, u"Cursor_LoadPNG() - Too many cursors");
}

}  // namespace
