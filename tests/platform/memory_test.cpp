/*
 * Exercises the heap calls, the pointer blocks and the handles built for the program's memory,
 * with both successful and refused requests. Refusals are provoked by
 * Heap_FailAllocationsForTests, set just before the call that is meant to fail. Where a failure
 * should be reported to the user, the headless alerts are compared with the text that the message
 * table gives for the key.
 */
#include "platform/system/memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/ui.h"
#include "platform/messages/message_tables.h"
#include "platform/messages/messages.h"

namespace {

// Alerts are cleared before each test because some tests count them. The allocation failures are
// switched off afterwards, so a failure that was requested but not used up cannot hit the next
// test.
class MemoryTest : public testing::Test {
 protected:
  void SetUp() override { host::ui::UI_ResetForTests(); }
  void TearDown() override { Heap_FailAllocationsForTests(0); }
  const std::intptr_t heap_ = Heap_GetProcessHeap();
};

TEST_F(MemoryTest, HeapBlocksKnowTheirSizeAndKeepTheirContentsWhenGrown) {
  // Zero is the valid process heap here, not a sign of failure.
  EXPECT_EQ(heap_, 0);
  auto* block = static_cast<unsigned char*>(Heap_Alloc(heap_, kHeapZeroMemory, 100));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(Heap_Size(heap_, 0, block), 100u);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(block[i], 0) << i;
    // The product is cut to a byte, so i = 37 gives 259 and stores 3. As 7 is odd, the 100 values
    // all differ, and a shifted copy would show.
    block[i] = static_cast<unsigned char>(i * 7);
  }
  block = static_cast<unsigned char*>(Heap_ReAlloc(heap_, 0, block, 1'000'000));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(Heap_Size(heap_, 0, block), 1'000'000u);
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(block[i], static_cast<unsigned char>(i * 7)) << i;
  }
  block = static_cast<unsigned char*>(Heap_ReAlloc(heap_, 0, block, 10));
  ASSERT_NE(block, nullptr);
  // The last byte that survives the cut to 10 bytes: 9 * 7 = 63.
  EXPECT_EQ(block[9], 63);
  EXPECT_TRUE(Heap_Free(heap_, 0, block));
  EXPECT_TRUE(Heap_Free(heap_, 0, nullptr));
}

TEST_F(MemoryTest, FailedResizeKeepsTheOldBlock) {
  auto* block = static_cast<char*>(Heap_Alloc(heap_, 0, 16));
  ASSERT_NE(block, nullptr);
  // Five bytes take the terminating zero along, which the string comparison below relies on.
  std::memcpy(block, "kept", 5);
  Heap_FailAllocationsForTests(1);
  EXPECT_EQ(Heap_ReAlloc(heap_, 0, block, 4096), nullptr);
  EXPECT_STREQ(block, "kept");
  EXPECT_EQ(Heap_Size(heap_, 0, block), 16u);
  // Adding 9 or more bytes to this size wraps round to a small number, so the request must be
  // refused, not rounded up into a tiny block.
  EXPECT_EQ(Heap_Alloc(heap_, 0, SIZE_MAX - 8), nullptr);
  Heap_Free(heap_, 0, block);
}

TEST_F(MemoryTest, PointerBlocksClearTheirSlotWhenDisposed) {
  int* numbers = nullptr;
  ASSERT_TRUE(Mem_NewPtr(&numbers, 40));
  ASSERT_NE(numbers, nullptr);
  numbers[9] = 5;
  Mem_DisposePtr(&numbers);
  EXPECT_EQ(numbers, nullptr);
  Mem_DisposePtr(&numbers);  // an empty slot is allowed

  // Starts as a non-null value that is never dereferenced, so the null below proves that the
  // refused call cleared the slot.
  void* refused = reinterpret_cast<void*>(1);
  EXPECT_FALSE(Mem_NewPtr(&refused, -1));
  EXPECT_EQ(refused, nullptr);
  Heap_FailAllocationsForTests(1);
  EXPECT_FALSE(Mem_NewPtr(&refused, 8));
  Mem_ShrinkHeap();
}

TEST_F(MemoryTest, TransferHandleMovesTheBlockIntoANewLockedHandle) {
  Handle source = Mem_NewHandle(6);
  ASSERT_NE(source, nullptr);
  std::memcpy(source->block, "notes", 6);
  Handle moved = nullptr;
  Mem_TransferHandle(&source, &moved);
  EXPECT_EQ(source, nullptr);
  ASSERT_NE(moved, nullptr);
  EXPECT_STREQ(moved->block, "notes");
  EXPECT_EQ(moved->bytes, 6u);
  EXPECT_TRUE(moved->locked);
  EXPECT_TRUE(host::ui::Headless_Alerts().empty());

  // An empty source leaves the destination alone: `untouched` still equals `moved`, and the block
  // is disposed of once, through `moved`.
  Handle none = nullptr;
  Handle untouched = moved;
  Mem_TransferHandle(&none, &untouched);
  EXPECT_EQ(untouched, moved);
  Mem_DisposeHandle(&moved);
  EXPECT_EQ(moved, nullptr);
}

TEST_F(MemoryTest, TransferHandleThatCannotCopyReportsAndKeepsTheSource) {
  Handle source = Mem_NewHandle(4);
  ASSERT_NE(source, nullptr);
  std::memcpy(source->block, "abc", 4);
  Handle moved = nullptr;
  // The transfer needs memory for the new handle. When that is refused, the source must stay
  // usable, since it holds the only copy.
  Heap_FailAllocationsForTests(1);
  Mem_TransferHandle(&source, &moved);
  ASSERT_NE(source, nullptr);
  EXPECT_STREQ(source->block, "abc");
  EXPECT_EQ(moved, nullptr);

  TCHAR expected[512];
  Msg_LookupKey("ER_insuffmem", expected, 512);
  const auto alerts = host::ui::Headless_Alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].alert.message, std::u16string(expected));
  EXPECT_NE(alerts[0].alert.message, u"ER_insuffmem");  // the table holds the key
  Mem_DisposeHandle(&source);
}

// A block that cannot be had is said with the key's text, and with the quit notice when the
// program cannot go on; without a key nothing is said.
TEST_F(MemoryTest, NewPtrOrWarnSaysWhyItFailed) {
  auto text = [](const char* key) {
    TCHAR out[512];
    Msg_LookupKey(key, out, 512);
    return std::u16string(out);
  };
  struct Case {
    const char* key;
    int quit;
    std::u16string shown;  // empty: no box
  };
  // The first row expects one box whose message is three texts joined without anything added: the
  // reason, the spaced hyphen and the quit notice.
  const Case cases[] = {
      {"ER_insuffmem", 1, text("ER_insuffmem") + text("MGS_spacedhyphen") + text("MGS_quit")},
      {"ER_insuffmem", 0, text("ER_insuffmem")},
      {"ER_insuffmem", 2, text("ER_insuffmem")},  // only 1 asks for the quit notice
      {nullptr, 1, u""},
  };
  for (const Case& c : cases) {
    // Alerts pile up until a reset, and each row expects one at most.
    host::ui::UI_ResetForTests();
    void* block = reinterpret_cast<void*>(1);
    Heap_FailAllocationsForTests(1);
    EXPECT_FALSE(Mem_NewPtrOrWarn(&block, 64, c.key, c.quit));
    EXPECT_EQ(block, nullptr);
    const auto alerts = host::ui::Headless_Alerts();
    if (c.shown.empty()) {
      EXPECT_TRUE(alerts.empty());
    } else {
      ASSERT_EQ(alerts.size(), 1u) << c.quit;
      EXPECT_EQ(alerts[0].alert.message, c.shown) << c.quit;
      EXPECT_EQ(alerts[0].alert.kind, host::ui::AlertKind::Critical);
    }
  }
  EXPECT_NE(text("MGS_quit"), u"MGS_quit");  // the table holds the keys

  // The failure requested by the last row has been spent, so this request succeeds and must stay
  // silent even with a key and quit set to 1.
  host::ui::UI_ResetForTests();
  void* block = nullptr;
  EXPECT_TRUE(Mem_NewPtrOrWarn(&block, 64, "ER_insuffmem", 1));
  EXPECT_NE(block, nullptr);
  EXPECT_TRUE(host::ui::Headless_Alerts().empty());
  Mem_DisposePtr(&block);
}

}  // namespace
