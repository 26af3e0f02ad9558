/*
 * Runs ByteReader over the same bytes held in memory, in a plain file and in a file with a very
 * small buffer, and expects the same results from each. Most tests are tables: a case holds the
 * input, often a lambda that does one read or move, and the state it must leave, and a loop runs
 * the case once per front. The fixture's Make builds the readers and owns what they read from, so
 * a reader is usable until TearDown.
 */
#include "platform/files/byte_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/test_support.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The ways a reader is made over the same bytes: memory, and a file read plain and through a
// buffer smaller than some reads.
enum class Front { kMemory, kFile, kBufferedFile };
// The loops below take their fronts from here, so a front added to the enum is tested only once it
// is listed here too.
constexpr Front kFronts[] = {Front::kMemory, Front::kFile, Front::kBufferedFile};

const char* FrontName(Front front) {
  switch (front) {
    case Front::kMemory:
      return "memory";
    case Front::kFile:
      return "file";
    case Front::kBufferedFile:
      return "buffered file";
  }
  return "";
}

// A reader over `bytes` through `front`, with the stream it reads (closed with the fixture).
class ByteReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { File_ResetBufferTable(); }
  void TearDown() override {
    // Streams are closed before the table is reset, so none of this test's files is still open at
    // that point.
    for (FILE* stream : streams_) File_Close(stream);
    File_ResetBufferTable();
  }

  // `skipFirst` bytes of the file are read before the reader is made: it starts there.
  std::unique_ptr<ByteReader> Make(Front front, const Bytes& bytes, int32_t skipFirst = 0) {
    if (front == Front::kMemory) {
      // The reader points at the bytes instead of copying them, and callers pass temporaries that
      // are gone soon after Make returns. Each copy therefore lives in its own heap block, which
      // stays put when kept_ grows. skipFirst has no effect on this front.
      kept_.push_back(std::make_unique<Bytes>(bytes));
      return std::make_unique<ByteReader>(kept_.back()->data(), bytes.size());
    }
    // Every call writes the same path, so a file reader made earlier in a test must not be read
    // again after the next Make: its file has been replaced.
    const std::filesystem::path path = melo_test::TestHome() / "byte_reader.bin";
    {
      // The inner block closes the output, which flushes the bytes before File_Open reads the
      // path; otherwise the reader could find an empty file.
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // With three bytes a four-byte U32 cannot come out of one buffer fill, so the joins between
    // fills are tested too.
    const uint32_t bufferBytes = front == Front::kBufferedFile ? 3 : 0;
    FILE* stream = File_Open(Str_Utf8ToUtf16(path.string()).c_str(), kFileReasonRead, false, bufferBytes);
    EXPECT_NE(stream, nullptr);
    streams_.push_back(stream);
    // The skip comes before the reader is made, since the reader takes the stream's place at that
    // moment as its position 0.
    EXPECT_EQ(File_Skip(stream, skipFirst), 0);
    return std::make_unique<ByteReader>(stream);
  }

 private:
  // Readers only borrow these. TearDown closes them, when the readers local to the test body are
  // already gone.
  std::vector<FILE*> streams_;
  std::vector<std::unique_ptr<Bytes>> kept_;  // what memory readers read
};

uint64_t Bits(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, 4);
  return bits;
}
uint64_t Bits(double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, 8);
  return bits;
}

// Results are widened to 64 bits so that one table holds reads of all types. Signed values are
// sign-extended by their lambda, and a bool becomes 0 or 1.
struct ReadCase {
  const char* name;
  Bytes bytes;
  std::function<uint64_t(ByteReader&)> read;
  uint64_t value;
  // This is the reader's state, not the read's own result: a Tag that differs returns false, yet
  // the reader stays good and has moved past the four bytes.
  bool ok;
  size_t position;  // after the read
};

// Plain names read the low byte first and BE names the high byte first, so 12 34 56 is 0x563412 as
// U24 and 0x123456 as U24BE. VarLen takes seven bits from each byte, high part first, and goes on
// while the top bit is set: 81 00 is 1 x 128 + 0 = 0x80. A fixed-width read that fails leaves the
// position alone, while a failed VarLen stays after the bytes it has used.
std::vector<ReadCase> ReadCases() {
  const Bytes four = {0x12, 0x34, 0x56, 0x78};
  return {
      {"U8", {0xAB}, [](ByteReader& r) { return r.U8(); }, 0xAB, true, 1},
      {"U16 low byte first", four, [](ByteReader& r) { return r.U16(); }, 0x3412, true, 2},
      {"U16BE high byte first", four, [](ByteReader& r) { return r.U16BE(); }, 0x1234, true, 2},
      {"I16 negative",
       {0xFE, 0xFF},
       [](ByteReader& r) { return uint64_t(int64_t{r.I16()}); },
       uint64_t(-2),
       true,
       2},
      {"U24", four, [](ByteReader& r) { return r.U24(); }, 0x563412, true, 3},
      {"U24BE", four, [](ByteReader& r) { return r.U24BE(); }, 0x123456, true, 3},
      {"U32", four, [](ByteReader& r) { return r.U32(); }, 0x78563412, true, 4},
      {"U32BE", four, [](ByteReader& r) { return r.U32BE(); }, 0x12345678, true, 4},
      {"I32 negative",
       {0xFF, 0xFF, 0xFF, 0xFF},
       [](ByteReader& r) { return uint64_t(int64_t{r.I32()}); },
       uint64_t(-1),
       true,
       4},
      {"Unsigned of no bytes", {}, [](ByteReader& r) { return r.Unsigned(0); }, 0, true, 0},
      {"Unsigned wider than 32 bits", Bytes(8, 1), [](ByteReader& r) { return r.Unsigned(5); }, 0, false, 0},
      {"F32", {0x00, 0x00, 0xC0, 0x3F}, [](ByteReader& r) { return Bits(r.F32()); }, Bits(1.5f), true, 4},
      {"F64",
       {0, 0, 0, 0, 0, 0, 0xF8, 0xBF},
       [](ByteReader& r) { return Bits(r.F64()); },
       Bits(-1.5),
       true,
       8},
      {"Tag that matches",
       {'M', 'T', 'h', 'd'},
       [](ByteReader& r) { return uint64_t{r.Tag("MThd")}; },
       1,
       true,
       4},
      {"Tag that differs",
       {'M', 'T', 'r', 'k'},
       [](ByteReader& r) { return uint64_t{r.Tag("MThd")}; },
       0,
       true,
       4},
      {"VarLen of one byte", {0x7F, 0x55}, [](ByteReader& r) { return r.VarLen(); }, 0x7F, true, 1},
      {"VarLen of two bytes", {0x81, 0x00}, [](ByteReader& r) { return r.VarLen(); }, 0x80, true, 2},
      {"VarLen largest",
       {0xFF, 0xFF, 0xFF, 0x7F},
       [](ByteReader& r) { return r.VarLen(); },
       0x0FFFFFFF,
       true,
       4},
      // A fifth byte is never read: four continued bytes are no quantity.
      {"VarLen of five bytes",
       {0x81, 0x80, 0x80, 0x80, 0x00},
       [](ByteReader& r) { return r.VarLen(); },
       0,
       false,
       4},
      {"VarLen cut short", {0x81, 0x80}, [](ByteReader& r) { return r.VarLen(); }, 0, false, 2},
      {"U16s",
       {1, 2, 3, 4, 5},
       [](ByteReader& r) {
         uint16_t v[2] = {};
         // Both elements are packed into one number, the first on top: 01 02 gives 0x0201 and 03
         // 04 gives 0x0403. No case expects 99, so a refused read cannot pass as a value.
         return r.U16s(v, 2) ? uint64_t{v[0]} << 16 | v[1] : 99;
       },
       0x02010403,
       true,
       4},
      {"U32s",
       {1, 2, 3, 4, 5, 6, 7, 8},
       [](ByteReader& r) {
         uint32_t v[2] = {};
         return r.U32s(v, 2) ? uint64_t{v[0]} << 32 | v[1] : 99;
       },
       0x0403020108070605,
       true,
       8},
      {"F32s",
       {0, 0, 0xC0, 0x3F},
       [](ByteReader& r) {
         float v[1] = {};
         return r.F32s(v, 1) ? Bits(v[0]) : 99;
       },
       Bits(1.5f),
       true,
       4},
      {"I24s sign-extended",
       {0x56, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0x00, 0x00, 0x80, 9},
       [](ByteReader& r) {
         int32_t v[3] = {};
         // The bytes 56 34 12 give 0x123456 and FE FF FF give -2. The third value, the lowest
         // 24-bit number, has no room in the result and is checked here. Casting to uint32_t first
         // keeps the sign bits of -2 out of the upper half.
         return r.I24s(v, 3) && v[2] == -0x800000 ? uint64_t(uint32_t(v[0])) << 32 | uint32_t(v[1]) : 99;
       },
       0x00123456FFFFFFFE,
       true,
       9},
      // Short input: nothing of a value that does not fit is read.
      {"U16 of one byte", {0x12}, [](ByteReader& r) { return r.U16(); }, 0, false, 0},
      {"U24BE of two bytes", {0x12, 0x34}, [](ByteReader& r) { return r.U24BE(); }, 0, false, 0},
      {"U32 of three bytes", {1, 2, 3}, [](ByteReader& r) { return r.U32(); }, 0, false, 0},
      {"F64 of six bytes", Bytes(6, 0x40), [](ByteReader& r) { return Bits(r.F64()); }, 0, false, 0},
      {"U16s one short",
       {1, 2, 3},
       [](ByteReader& r) {
         uint16_t v[2] = {};
         // Three bytes would hold one element, but the array is refused as a whole and the
         // position stays 0.
         return uint64_t{r.U16s(v, 2)};
       },
       0,
       false,
       0},
      {"I24s one short",
       {1, 2, 3, 4, 5},
       [](ByteReader& r) {
         int32_t v[2] = {};
         return uint64_t{r.I24s(v, 2)};
       },
       0,
       false,
       0},
      {"U32s of a negative count",
       {1, 2, 3, 4},
       [](ByteReader& r) {
         uint32_t v[1] = {};
         return uint64_t{r.U32s(v, -1)};
       },
       0,
       false,
       0},
      {"Tag of an empty input", {}, [](ByteReader& r) { return uint64_t{r.Tag("RIFF")}; }, 0, false, 0},
  };
}

TEST_F(ByteReaderTest, EveryReadGivesItsValueOrZeroAndAFailure) {
  for (const ReadCase& c : ReadCases()) {
    for (Front front : kFronts) {
      SCOPED_TRACE(std::string(c.name) + " from " + FrontName(front));
      // A fresh reader for each run is needed because a failure cannot be undone.
      auto reader = Make(front, c.bytes);
      EXPECT_EQ(c.read(*reader), c.value);
      EXPECT_EQ(reader->ok(), c.ok);
      EXPECT_EQ(reader->position(), c.position);
      // Position and remaining must add up to the input size, after a failed read as well.
      EXPECT_EQ(reader->remaining(), c.bytes.size() - c.position);
    }
  }
}

// After one failed read every read fails, even one the bytes left would hold, and gives zeros.
TEST_F(ByteReaderTest, AFailureIsStickyAndZeroesWhatIsRead) {
  for (Front front : kFronts) {
    SCOPED_TRACE(FrontName(front));
    auto reader = Make(front, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(reader->U16(), 0x0201);
    EXPECT_EQ(reader->U32BE(), 0x03040506u);
    EXPECT_TRUE(reader->ok());
    // The two reads above used up all six bytes, so this is the first one to fail.
    EXPECT_EQ(reader->U8(), 0);
    EXPECT_FALSE(reader->ok());
    // Position 0 is in range, but a seek does not clear the failure.
    EXPECT_FALSE(reader->Seek(0));
    EXPECT_EQ(reader->U8(), 0);
    // Filled with nines so that the zeros found afterwards can only have been written by the
    // failed read.
    uint8_t block[3] = {9, 9, 9};
    EXPECT_FALSE(reader->Bytes(block, 3));
    EXPECT_EQ(block[0] | block[1] | block[2], 0);
    EXPECT_FALSE(reader->ok());

    // Fail marks a reader as bad while it still has bytes, so the next read gives 0 instead of the
    // 1 waiting there.
    auto refused = Make(front, {1, 2, 3});
    refused->Fail();
    EXPECT_EQ(refused->U8(), 0);
    EXPECT_EQ(refused->position(), 0u);
  }
}

// Skips and seeks move inside the bytes; one past the end, or a negative count, fails in place.
TEST_F(ByteReaderTest, SkipAndSeekStayInsideTheBytes) {
  // The input is 10 to 14, so the byte read next tells the position: 12 means index 2. It is also
  // 0 after a move to position 5, where nothing is left to read.
  struct MoveCase {
    const char* name;
    std::function<bool(ByteReader&)> move;
    bool ok;
    size_t position;
    uint8_t next;  // the byte then read (0 after a failure)
  };
  const MoveCase cases[] = {
      {"skip some", [](ByteReader& r) { return r.Skip(2); }, true, 2, 12},
      {"skip to the end", [](ByteReader& r) { return r.Skip(5); }, true, 5, 0},
      {"skip past the end", [](ByteReader& r) { return r.Skip(6); }, false, 0, 0},
      {"skip a negative count", [](ByteReader& r) { return r.Skip(-1); }, false, 0, 0},
      {"seek back", [](ByteReader& r) { return r.Skip(4) && r.Seek(1); }, true, 1, 11},
      {"seek to the end", [](ByteReader& r) { return r.Seek(5); }, true, 5, 0},
      {"seek past the end", [](ByteReader& r) { return r.U8() == 10 && r.Seek(6); }, false, 1, 0},
  };
  for (const MoveCase& c : cases) {
    for (Front front : kFronts) {
      SCOPED_TRACE(std::string(c.name) + " in " + FrontName(front));
      auto reader = Make(front, {10, 11, 12, 13, 14});
      EXPECT_EQ(c.move(*reader), c.ok);
      EXPECT_EQ(reader->position(), c.position);
      // This read moves the position, so it has to follow the position check.
      EXPECT_EQ(reader->U8(), c.next);
    }
  }
}

// A file reader reads from the stream's position on; its positions count from there.
TEST_F(ByteReaderTest, AFileReaderStartsWhereTheStreamWas) {
  // The memory front is left out because it has no stream that could already have moved.
  for (Front front : {Front::kFile, Front::kBufferedFile}) {
    SCOPED_TRACE(FrontName(front));
    auto reader = Make(front, {1, 2, 3, 4, 5, 6}, 2);
    EXPECT_EQ(reader->remaining(), 4u);
    EXPECT_EQ(reader->U16BE(), 0x0304);
    // Seeking to 0 goes back to the byte 3, not to the start of the file, so the four bytes 03 to
    // 06 are read.
    EXPECT_TRUE(reader->Seek(0));
    EXPECT_EQ(reader->U32(), 0x06050403u);
    EXPECT_TRUE(reader->ok());
    const uint8_t* view = nullptr;
    EXPECT_TRUE(reader->Seek(0));
    // Four bytes are left after the seek, so the refusal is not for lack of input: a file reader
    // has no memory of its caller's to point into.
    EXPECT_FALSE(reader->Take(1, &view));
    EXPECT_EQ(view, nullptr);
  }
}

TEST_F(ByteReaderTest, TakeHandsOutTheMemoryItself) {
  const Bytes bytes = {1, 2, 3};
  // Made without the fixture, because Make copies the bytes and the view could not be compared
  // with this array.
  ByteReader reader(bytes.data(), bytes.size());
  const uint8_t* view = nullptr;
  EXPECT_TRUE(reader.Take(2, &view));
  EXPECT_EQ(view, bytes.data());
  // One byte is left, so this fails and must also clear the pointer set by the first Take.
  EXPECT_FALSE(reader.Take(2, &view));
  EXPECT_EQ(view, nullptr);
  EXPECT_FALSE(reader.ok());
}

TEST_F(ByteReaderTest, ZeroEndedStrings) {
  struct StringCase {
    const char* name;
    Bytes bytes;
    // Counts the text without its ending 0: with 2, "ab" is accepted and three bytes are used. For
    // "abc" the third byte is read and kept before the string is refused.
    size_t maxBytes;
    bool ok;
    std::string text;
    size_t position;
  };
  const StringCase cases[] = {
      {"ended", {'a', 'b', 0, 'c'}, 8, true, "ab", 3},
      {"empty", {0}, 0, true, "", 1},
      {"exactly the longest", {'a', 'b', 0}, 2, true, "ab", 3},
      {"one byte too long", {'a', 'b', 'c', 0}, 2, false, "abc", 3},
      {"no end in the input", {'a', 'b'}, 8, false, "ab", 2},
  };
  for (const StringCase& c : cases) {
    for (Front front : kFronts) {
      SCOPED_TRACE(std::string(c.name) + " from " + FrontName(front));
      auto reader = Make(front, c.bytes);
      std::string text;
      EXPECT_EQ(reader->ZString(&text, c.maxBytes), c.ok);
      EXPECT_EQ(reader->ok(), c.ok);
      // Checked after a failure too: unlike the numbers, a string keeps what was read.
      EXPECT_EQ(text, c.text);
      EXPECT_EQ(reader->position(), c.position);
    }
  }
}

// Lines as the file library writes them, each followed by the unit 'z' to show where the read
// stopped.
TEST_F(ByteReaderTest, FileLinesEndWhereTheFileLibraryEndsThem) {
  // A line ends at a 0 unit or at a CR, which takes the following unit with it, whatever that is:
  // in "ab\rxz" the x is dropped. A CR followed by 0xDFFF is instead a CR inside the text, and the
  // mark is removed.
  struct LineCase {
    const char* name;
    std::u16string units;
    // Includes the ending 0, so 3 keeps two units; the rest of the line is still read and dropped.
    // It must not exceed the size of `out` below.
    int capacity;
    bool ok;
    std::u16string text;
    char16_t next;  // the unit after the line (0 when none is left or the reader failed)
  };
  const LineCase cases[] = {
      {"CR LF", u"ab\r\nz", 8, true, u"ab", u'z'},
      {"CR and its mark",
       u"a\r\xDFFF"
       u"b\r\nz",
       8, true, u"a\rb", u'z'},
      {"CR before another unit", u"ab\rxz", 8, true, u"ab", u'z'},
      {"a 0 unit", std::u16string(u"ab\0z", 4), 8, true, u"ab", u'z'},
      {"longer than the capacity", u"abcdef\r\nz", 3, true, u"ab", u'z'},
      {"nothing kept", u"ab\r\nz", 0, true, u"", u'z'},
      {"cut by the end", u"ab", 8, false, u"ab", 0},
      {"cut after its CR", u"ab\r", 8, false, u"ab", 0},
  };
  for (const LineCase& c : cases) {
    for (Front front : kFronts) {
      SCOPED_TRACE(std::string(c.name) + " from " + FrontName(front));
      Bytes bytes;
      for (char16_t unit : c.units) {
        bytes.push_back(static_cast<uint8_t>(unit));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
      }
      auto reader = Make(front, bytes);
      // The '#' shows up in the comparison if FileLine writes nothing.
      TCHAR out[8] = {u'#'};
      reader->FileLine(out, c.capacity);
      EXPECT_EQ(reader->ok(), c.ok);
      // With a capacity of 0 there is no room even for the ending 0, so `out` is not compared.
      if (c.capacity > 0) {
        EXPECT_EQ(std::u16string(out), c.text);
      }
      EXPECT_EQ(reader->U16(), c.next);
    }
  }
}

}  // namespace
