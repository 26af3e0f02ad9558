// The buffered file library: byte layouts of every primitive, buffered and unbuffered alike,
// buffer refills in the middle of values and lines, the eight-row buffer table, write errors
// and whole-file operations.
#include "platform/files/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "common/test_support.h"
#include "common/written_files.h"
#include "host/ui.h"
#include "platform/files/folders.h"
#include "platform/media/mmio.h"
#include "platform/messages/messages.h"
#include "platform/text/text.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::u16string Wide(const std::string& text) { return Str_Utf8ToUtf16(text); }

std::string TestPath(const std::string& name) { return (melo_test::TestHome() / name).string(); }

Bytes ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::u16string MessageOf(const char* key) {
  TCHAR text[252];
  Msg_Lookup(0, key, text, 252);
  return text;
}

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override { File_ResetBufferTable(); }
  void TearDown() override { File_ResetBufferTable(); }
};

// One primitive: how it writes, the bytes it must produce, and a check that its reader gives the
// value back.
struct PrimitiveCase {
  const char* name;
  std::function<void(FILE*)> write;
  Bytes bytes;
  std::function<void(FILE*)> readAndCheck;
};

std::vector<PrimitiveCase> PrimitiveCases() {
  return {
      {"8", [](FILE* f) { File_Write8(f, 0xAB); }, {0xAB}, [](FILE* f) { EXPECT_EQ(File_Read8(f), 0xAB); }},
      {"16",
       [](FILE* f) { File_Write16(f, 0xFE12); },
       {0x12, 0xFE},
       [](FILE* f) { EXPECT_EQ(File_Read16(f), 0xFE12); }},
      {"16BE",
       [](FILE* f) { File_Write16BE(f, 0xFE12); },
       {0xFE, 0x12},
       [](FILE* f) { EXPECT_EQ(File_Read16BE(f), 0xFE12); }},
      {"24",
       [](FILE* f) { File_Write24(f, 0xA23456); },
       {0x56, 0x34, 0xA2},
       [](FILE* f) { EXPECT_EQ(File_Read24(f), 0xA23456u); }},
      {"24BE",
       [](FILE* f) { File_Write24BE(f, 0xA23456); },
       {0xA2, 0x34, 0x56},
       [](FILE* f) { EXPECT_EQ(File_Read24BE(f), 0xA23456u); }},
      {"32",
       [](FILE* f) { File_Write32(f, 0x01020304); },
       {0x04, 0x03, 0x02, 0x01},
       [](FILE* f) { EXPECT_EQ(File_Read32(f), 0x01020304u); }},
      {"32BE",
       [](FILE* f) { File_Write32BE(f, 0x01020304); },
       {0x01, 0x02, 0x03, 0x04},
       [](FILE* f) { EXPECT_EQ(File_Read32BE(f), 0x01020304u); }},
      {"32 negative",
       [](FILE* f) { File_Write32(f, static_cast<uint32_t>(-2)); },
       {0xFE, 0xFF, 0xFF, 0xFF},
       [](FILE* f) { EXPECT_EQ(static_cast<int32_t>(File_Read32(f)), -2); }},
      {"float",
       [](FILE* f) { File_WriteFloat(f, -1.5f); },
       {0x00, 0x00, 0xC0, 0xBF},
       [](FILE* f) { EXPECT_EQ(File_ReadFloat(f), -1.5f); }},
      {"double",
       [](FILE* f) { File_WriteDouble(f, 1.5); },
       {0, 0, 0, 0, 0, 0, 0xF8, 0x3F},
       [](FILE* f) { EXPECT_EQ(File_ReadDouble(f), 1.5); }},
      {"rgb",
       [](FILE* f) {
         File_WriteRGB(f, RGBColor{0xFFFF, 0x8080, 0});
       },
       {0xFF, 0x80, 0x00, 0x00},
       [](FILE* f) {
         const RGBColor colour = File_ReadRGB(f);
         EXPECT_EQ(colour.red, 0xFF00);
         EXPECT_EQ(colour.green, 0x8000);
         EXPECT_EQ(colour.blue, 0);
       }},
      {"line",
       [](FILE* f) { File_WriteLineW(f, u"A\u00e9"); },
       {0x41, 0, 0xE9, 0, 0x0D, 0, 0x0A, 0},
       [](FILE* f) {
         TCHAR line[16];
         File_ReadLineW(f, line, 16);
         EXPECT_EQ(std::u16string(line), u"A\u00e9");
       }},
      {"empty line",
       [](FILE* f) { File_WriteLineW(f, u""); },
       {0x0D, 0, 0x0A, 0},
       [](FILE* f) {
         TCHAR line[16] = u"x";
         File_ReadLineW(f, line, 16);
         EXPECT_EQ(std::u16string(line), u"");
       }},
      {"stringW",
       [](FILE* f) { File_WriteStringW(f, u"\u4e2dZ"); },
       {0x2D, 0x4E, 0x5A, 0, 0, 0},
       [](FILE* f) {
         TCHAR text[16];
         File_ReadStringW(f, text, 16);
         EXPECT_EQ(std::u16string(text), u"\u4e2dZ");
       }},
      {"stringZ",
       [](FILE* f) { File_WriteBytes(f, "hi", 3); },
       {'h', 'i', 0},
       [](FILE* f) {
         char text[16];
         File_ReadStringZ(f, text, 16);
         EXPECT_STREQ(text, "hi");
       }},
  };
}

// Every primitive, written in one sequence and read back, through buffers of many sizes (so that
// refills and flushes fall inside values, lines and CR/LF pairs) and without a buffer.
TEST_F(FilesTest, EveryPrimitiveRoundTripsBufferedAndUnbuffered) {
  const std::vector<PrimitiveCase> cases = PrimitiveCases();
  Bytes expected;
  for (const PrimitiveCase& c : cases) {
    expected.insert(expected.end(), c.bytes.begin(), c.bytes.end());
  }
  const std::u16string path = Wide(TestPath("primitives.bin"));
  for (uint32_t writeBuffer : {0u, 1u, 2u, 3u, 5u, 7u, 64u}) {
    SCOPED_TRACE("write buffer " + std::to_string(writeBuffer));
    FILE* out = File_Open(path.c_str(), kFileReasonWrite, false, writeBuffer);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(File_HasBuffer(out), writeBuffer != 0);
    for (const PrimitiveCase& c : cases) {
      c.write(out);
    }
    EXPECT_EQ(File_Close(out), nullptr);
    ASSERT_EQ(ReadFileBytes(TestPath("primitives.bin")), expected);
  }
  for (uint32_t readBuffer : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 9u, 11u, 4096u}) {
    SCOPED_TRACE("read buffer " + std::to_string(readBuffer));
    FILE* in = File_Open(path.c_str(), kFileReasonRead, false, readBuffer);
    ASSERT_NE(in, nullptr);
    for (const PrimitiveCase& c : cases) {
      SCOPED_TRACE(c.name);
      c.readAndCheck(in);
    }
    EXPECT_EQ(File_AtEof(in), readBuffer != 0);
    EXPECT_EQ(File_Read8(in), readBuffer != 0 ? 0 : -1);
    EXPECT_TRUE(File_AtEof(in));
    EXPECT_EQ(File_Close(in), nullptr);
  }
}

// Lines whose CR/LF pair, or one of whose units, is split by a refill: every buffer size from 1
// to 13 puts the fill boundary at a different place in the lines.
TEST_F(FilesTest, LinesSurviveRefillsInsideUnitsAndCrLfPairs) {
  const std::vector<std::u16string> lines = {u"ab", u"", u"\u00fcber", u"x", u"longer line here"};
  const std::u16string path = Wide(TestPath("lines.txt"));
  FILE* out = File_Open(path.c_str(), kFileReasonWrite, false, 0);
  ASSERT_NE(out, nullptr);
  for (const std::u16string& line : lines) {
    File_WriteLineW(out, line.c_str());
  }
  ASSERT_EQ(File_Close(out), nullptr);
  for (uint32_t bufferBytes = 0; bufferBytes <= 13; ++bufferBytes) {
    SCOPED_TRACE("buffer " + std::to_string(bufferBytes));
    FILE* in = File_Open(path.c_str(), kFileReasonRead, false, bufferBytes);
    ASSERT_NE(in, nullptr);
    for (const std::u16string& line : lines) {
      TCHAR got[64];
      File_ReadLineW(in, got, 64);
      EXPECT_EQ(std::u16string(got), line);
    }
    TCHAR after[8] = u"junk";
    File_ReadLineW(in, after, 8);
    EXPECT_EQ(std::u16string(after), u"");
    EXPECT_TRUE(File_AtEof(in));
    File_Close(in);
  }
}

// A line longer than the caller's buffer is cut, buffered or not, and the rest of it is consumed:
// the next read gives the next line, so the fields after a long name stay in place.
TEST_F(FilesTest, LongLinesAreCutAndTheirRestConsumed) {
  const std::u16string path = Wide(TestPath("long.txt"));
  FILE* out = File_Open(path.c_str(), kFileReasonWrite, false, 0);
  File_WriteLineW(out, u"abcdef");
  File_WriteLineW(out, u"gh");
  File_WriteLineW(out, u"abc");  // exactly capacity-1 units
  File_WriteLineW(out, u"ij");
  ASSERT_EQ(File_Close(out), nullptr);

  for (uint32_t bufferBytes : {0u, 3u, 5u, 4096u}) {
    SCOPED_TRACE("buffer " + std::to_string(bufferBytes));
    TCHAR line[4];
    FILE* in = File_Open(path.c_str(), kFileReasonRead, false, bufferBytes);
    for (const std::u16string expected : {u"abc", u"gh", u"abc", u"ij"}) {
      File_ReadLineW(in, line, 4);
      EXPECT_EQ(std::u16string(line), expected);
    }
    File_Close(in);
  }
}

// A CR inside a line's text (a file name may hold one) is written with its mark and read back as
// itself, buffered or not; LFs need no mark. The line after it is read as written.
TEST_F(FilesTest, CarriageReturnsInsideALineKeepTheLine) {
  const std::vector<std::u16string> texts = {u"a\rb", u"\r",    u"end\r",   u"a\r\nb",
                                             u"\n",   u"x\r\r", u"\r\n\r\n"};
  const std::u16string path = Wide(TestPath("cr.txt"));
  FILE* out = File_Open(path.c_str(), kFileReasonWrite, false, 0);
  for (const std::u16string& text : texts) {
    File_WriteLineW(out, text.c_str());
    File_WriteLineW(out, u"next");
  }
  ASSERT_EQ(File_Close(out), nullptr);
  const Bytes bytes = ReadFileBytes(TestPath("cr.txt"));
  const Bytes first = {'a', 0, 0x0D, 0, 0xFF, 0xDF, 'b', 0, 0x0D, 0, 0x0A, 0};
  ASSERT_GE(bytes.size(), first.size());
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(first.size())), first);

  for (uint32_t bufferBytes : {0u, 1u, 3u, 7u, 4096u}) {
    SCOPED_TRACE("buffer " + std::to_string(bufferBytes));
    FILE* in = File_Open(path.c_str(), kFileReasonRead, false, bufferBytes);
    for (const std::u16string& text : texts) {
      TCHAR line[16];
      File_ReadLineW(in, line, 16);
      EXPECT_EQ(std::u16string(line), text);
      File_ReadLineW(in, line, 16);
      EXPECT_EQ(std::u16string(line), u"next");
    }
    File_Close(in);
  }
}

// Lines written before CRs had their mark read as they always did: a CR followed by any other
// unit ends the line and that unit is dropped.
TEST_F(FilesTest, AnUnmarkedCarriageReturnStillEndsTheLine) {
  const std::string path = TestPath("old.txt");
  WriteFileBytes(path, {'a', 0, 0x0D, 0, 'b', 0, 'c', 0, 0x0D, 0, 0x0A, 0});
  for (uint32_t bufferBytes : {0u, 3u, 4096u}) {
    SCOPED_TRACE("buffer " + std::to_string(bufferBytes));
    FILE* in = File_Open(Wide(path).c_str(), kFileReasonRead, false, bufferBytes);
    TCHAR line[16];
    File_ReadLineW(in, line, 16);
    EXPECT_EQ(std::u16string(line), u"a");
    File_ReadLineW(in, line, 16);
    EXPECT_EQ(std::u16string(line), u"c");
    File_Close(in);
  }
}

// A 20-byte string read with capacity 8 keeps 7 bytes and leaves the stream after its 0 byte.
TEST_F(FilesTest, ReadStringZKeepsCapacityLessOneAndConsumesTheRest) {
  const std::string path = TestPath("stringz.bin");
  Bytes bytes(20, 'q');
  bytes.push_back(0);
  bytes.push_back(0x77);
  WriteFileBytes(path, bytes);
  for (uint32_t bufferBytes : {0u, 3u, 64u}) {
    FILE* in = File_Open(Wide(path).c_str(), kFileReasonRead, false, bufferBytes);
    ASSERT_NE(in, nullptr);
    char text[8];
    File_ReadStringZ(in, text, 8);
    EXPECT_STREQ(text, "qqqqqqq");
    EXPECT_EQ(File_Read8(in), 0x77);
    File_Close(in);
  }
}

// Reading past the end: buffered values are 0, unbuffered File_Read8 is -1, and the counts of
// missing bytes are right either way.
TEST_F(FilesTest, ReadsPastTheEnd) {
  const std::string path = TestPath("short.bin");
  WriteFileBytes(path, {0x11, 0x22});
  for (uint32_t bufferBytes : {0u, 16u}) {
    SCOPED_TRACE(bufferBytes);
    FILE* in = File_Open(Wide(path).c_str(), kFileReasonRead, false, bufferBytes);
    EXPECT_EQ(File_Read16(in), 0x2211);
    // A buffered stream knows its end before a read fails; a plain stream only after.
    EXPECT_EQ(File_AtEof(in), bufferBytes != 0);
    EXPECT_EQ(File_Read32(in), 0u);
    EXPECT_TRUE(File_AtEof(in));
    EXPECT_EQ(File_Read8(in), bufferBytes == 0 ? -1 : 0);
    File_Close(in);

    in = File_Open(Wide(path).c_str(), kFileReasonRead, false, bufferBytes);
    uint8_t block[5] = {};
    EXPECT_EQ(File_ReadBytes(in, block, 5), 3);
    EXPECT_EQ(block[1], 0x22);
    File_Close(in);

    in = File_Open(Wide(path).c_str(), kFileReasonRead, false, bufferBytes);
    EXPECT_EQ(File_Skip(in, 1), 0);
    EXPECT_EQ(File_Skip(in, 4), 3);
    File_Close(in);
  }
}

// A ninth buffered open works unbuffered and writes the same bytes; closing one of the eight
// keeps the others in their order.
TEST_F(FilesTest, BufferTableHoldsEightRowsInOrder) {
  std::vector<FILE*> streams;
  for (int i = 0; i < 9; ++i) {
    const std::u16string path = Wide(TestPath("table" + std::to_string(i) + ".bin"));
    FILE* stream = File_Open(path.c_str(), kFileReasonWrite, false, 8);
    ASSERT_NE(stream, nullptr);
    streams.push_back(stream);
  }
  EXPECT_EQ(File_BufferCount(), 8);
  EXPECT_FALSE(File_HasBuffer(streams[8]));
  for (FILE* stream : streams) {
    File_Write32BE(stream, 0x01020304);
    File_WriteLineW(stream, u"same");
  }
  EXPECT_EQ(File_Close(streams[1]), nullptr);
  EXPECT_EQ(File_BufferCount(), 7);
  EXPECT_EQ(File_BufferRow(streams[0]), 0);
  EXPECT_EQ(File_BufferRow(streams[2]), 1);
  EXPECT_EQ(File_BufferRow(streams[7]), 6);
  for (int i = 0; i < 9; ++i) {
    if (i != 1) {
      EXPECT_EQ(File_Close(streams[i]), nullptr);
    }
  }
  EXPECT_EQ(File_BufferCount(), 0);
  const Bytes first = ReadFileBytes(TestPath("table0.bin"));
  EXPECT_EQ(first.size(), 4u + 12u);
  for (int i = 1; i < 9; ++i) {
    EXPECT_EQ(ReadFileBytes(TestPath("table" + std::to_string(i) + ".bin")), first) << i;
  }
}

// A value that does not fit the room left is preceded by a flush; a value larger than the whole
// buffer goes out whole and in order, also reversed.
TEST_F(FilesTest, WritesLargerThanTheRoomFlushFirst) {
  const std::string path = TestPath("flush.bin");
  FILE* out = File_Open(Wide(path).c_str(), kFileReasonWrite, false, 6);
  ASSERT_NE(out, nullptr);
  std::setvbuf(out, nullptr, _IONBF, 0);  // so the file on disk shows each flush
  File_Write8(out, 1);
  File_Write8(out, 2);
  File_Write8(out, 3);
  EXPECT_EQ(ReadFileBytes(path).size(), 0u);
  File_Write32(out, 0x07060504);  // room 3 < 4: the three bytes go out first
  EXPECT_EQ(ReadFileBytes(path), (Bytes{1, 2, 3}));
  const uint8_t big[10] = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
  EXPECT_EQ(File_WriteViaBuffer(out, big, sizeof big, true), nullptr);
  EXPECT_EQ(File_Close(out), nullptr);
  EXPECT_EQ(ReadFileBytes(path), (Bytes{1, 2, 3, 4, 5, 6, 7, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10}));
}

// Seeking a buffered stream: a writer that goes back to offset 0 for its commit mark puts it
// there, not after its other bytes; a reader that seeks reads from the new place; positions
// count the buffer's bytes.
TEST_F(FilesTest, SeekAndTellOnBufferedStreams) {
  const std::string path = TestPath("commit.bin");
  FILE* out = File_Open(Wide(path).c_str(), kFileReasonWrite, false, 64);
  File_Write32(out, 0);
  File_Write16(out, 3);
  EXPECT_EQ(File_Tell(out), 6);
  EXPECT_EQ(File_GetSize(out), 6);
  EXPECT_EQ(File_Seek(out, 0), nullptr);
  File_Write32(out, 0x01234567);
  EXPECT_EQ(File_Close(out), nullptr);
  EXPECT_EQ(ReadFileBytes(path), (Bytes{0x67, 0x45, 0x23, 0x01, 3, 0}));

  FILE* in = File_Open(Wide(path).c_str(), kFileReasonRead, false, 4);
  EXPECT_EQ(File_Read8(in), 0x67);
  EXPECT_EQ(File_Tell(in), 1);
  EXPECT_EQ(File_Seek(in, 4), nullptr);
  EXPECT_EQ(File_Read16(in), 3);
  EXPECT_EQ(File_Tell(in), 6);
  EXPECT_TRUE(File_AtEof(in));
  EXPECT_EQ(File_Seek(in, 1), nullptr);
  EXPECT_FALSE(File_AtEof(in));
  EXPECT_EQ(File_Read24(in), 0x012345u);
  File_Close(in);
}

// Writes that fail are reported, never taken for success: a full device, and a stream opened
// for reading only.
TEST_F(FilesTest, WriteErrorsAreReported) {
  for (uint32_t bufferBytes : {0u, 16u, 4096u}) {
    SCOPED_TRACE(bufferBytes);
    FILE* full = File_Open(u"/dev/full", kFileReasonWrite, false, bufferBytes);
    ASSERT_NE(full, nullptr);
    // Without the C library's own buffer, the failure shows in the flush of our buffer.
    std::setvbuf(full, nullptr, _IONBF, 0);
    for (int i = 0; i < 100; ++i) {
      File_Write32(full, static_cast<uint32_t>(i));
    }
    OsError* error = File_Close(full);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->errnum, 0);
    EXPECT_EQ(std::u16string(error->errmess),
              MessageOf(bufferBytes == 0 ? "ER_noclose" : "ER_nobytesstored"));
    EXPECT_EQ(File_BufferCount(), 0);
  }
  const std::string path = TestPath("readonly.bin");
  WriteFileBytes(path, {1, 2, 3});
  FILE* in = File_Open(Wide(path).c_str(), kFileReasonRead, false, 0);
  EXPECT_NE(File_WriteBytes(in, "abc", 3), nullptr);
  File_Close(in);
  EXPECT_EQ(ReadFileBytes(path), (Bytes{1, 2, 3}));
}

// Opens that cannot succeed: an unknown reason, a missing file, a path too long to convert.
TEST_F(FilesTest, OpenFailuresGiveNull) {
  const std::string path = TestPath("exists.bin");
  WriteFileBytes(path, {1});
  EXPECT_EQ(File_Open(Wide(path).c_str(), 0x30, false, 0), nullptr);
  EXPECT_EQ(File_Open(Wide(TestPath("missing.bin")).c_str(), kFileReasonRead, false, 0), nullptr);
  EXPECT_EQ(File_Open(Wide(TestPath("missing.bin")).c_str(), kFileReasonReadWrite, false, 0), nullptr);
  EXPECT_EQ(File_Open(nullptr, kFileReasonRead, false, 0), nullptr);
  EXPECT_EQ(File_BufferCount(), 0);
  std::remove(TestPath("append.bin").c_str());  // left by an earlier run of this test
  FILE* append = File_Open(Wide(TestPath("append.bin")).c_str(), kFileReasonAppend, false, 4);
  ASSERT_NE(append, nullptr);
  File_Write16(append, 0x0201);
  File_Close(append);
  append = File_Open(Wide(TestPath("append.bin")).c_str(), kFileReasonAppend, false, 4);
  File_Write16(append, 0x0403);
  File_Close(append);
  EXPECT_EQ(ReadFileBytes(TestPath("append.bin")), (Bytes{1, 2, 3, 4}));
}

// With the report flag, a failed open shows "ER_noopen_" with the path, the system's reason and
// its error number, once; without it, nothing. A folder opens for reading on Linux, but it is
// not a file: it is refused as such, not taken for an empty or unreadable file.
TEST_F(FilesTest, ReportedOpenFailureShowsThePathAndTheSystemsReason) {
  host::ui::UI_ResetForTests();
  const std::string missing = TestPath("missing.bin");
  const std::string folder = TestPath("a-folder.bin");
  std::filesystem::create_directories(folder);
  EXPECT_EQ(File_Open(Wide(missing).c_str(), kFileReasonRead, false, 0), nullptr);
  EXPECT_TRUE(host::ui::Headless_Alerts().empty());
  EXPECT_EQ(File_Open(Wide(missing).c_str(), kFileReasonRead, true, 0), nullptr);
  EXPECT_EQ(File_Open(Wide(missing).c_str(), 0x30, true, 0), nullptr);
  EXPECT_EQ(File_Open(Wide(folder).c_str(), kFileReasonRead, true, 1024), nullptr);
  EXPECT_EQ(File_BufferCount(), 0);
  const std::vector<host::ui::AlertRecord> alerts = host::ui::Headless_Alerts();
  ASSERT_EQ(alerts.size(), 3u);
  TCHAR prefix[64];
  Msg_Lookup(0, "ER_noopen_", prefix, 64);
  EXPECT_EQ(alerts[0].alert.message,
            std::u16string(prefix) + Wide(missing) + u": No such file or directory (2)");
  EXPECT_EQ(alerts[1].alert.message, std::u16string(prefix) + Wide(missing) + u": Invalid argument (22)");
  EXPECT_EQ(alerts[2].alert.message, std::u16string(prefix) + Wide(folder) + u": Is a directory (21)");
  EXPECT_EQ(alerts[0].alert.kind, host::ui::AlertKind::Critical);
  host::ui::UI_ResetForTests();
}

// Why a path does not open, without a report: the system error number, 0 when it opens.
TEST_F(FilesTest, OpenErrorNamesTheSystemsReason) {
  const std::string file = TestPath("opens.bin");
  const std::string folder = TestPath("a-folder");
  WriteFileBytes(file, {1});
  std::filesystem::create_directories(folder);
  host::ui::UI_ResetForTests();
  EXPECT_EQ(File_OpenError(Wide(file).c_str()), 0);
  EXPECT_EQ(File_OpenError(Wide(TestPath("nothere.bin")).c_str()), ENOENT);
  EXPECT_EQ(File_OpenError(Wide(TestPath("opens.bin/below")).c_str()), ENOTDIR);
  EXPECT_EQ(File_OpenError(Wide(folder).c_str()), EISDIR);
  EXPECT_EQ(File_OpenError(u""), ENOENT);
  EXPECT_EQ(File_OpenError(Wide(TestPath(std::string(300, 'x'))).c_str()), ENAMETOOLONG);
  EXPECT_TRUE(host::ui::Headless_Alerts().empty());
  // A plain open refuses a folder too.
  EXPECT_EQ(File_OpenWide(Wide(folder).c_str(), u"rb"), nullptr);
}

// The size comes from 64-bit offsets: a file of 2 GiB or more (sparse here) and a folder give -1
// instead of a wrapped or meaningless number; just under 2 GiB is still a size.
TEST_F(FilesTest, SizeOfLargeFilesAndFolders) {
  const std::string path = TestPath("sparse.bin");
  struct SizeCase {
    off_t bytes;
    int32_t expected;
  };
  for (const SizeCase& c :
       {SizeCase{INT32_MAX, INT32_MAX}, SizeCase{off_t{1} << 31, -1}, SizeCase{(off_t{1} << 32) + 5, -1}}) {
    SCOPED_TRACE(static_cast<long long>(c.bytes));
    WriteFileBytes(path, {});
    ASSERT_EQ(::truncate(path.c_str(), c.bytes), 0);
    FILE* stream = File_Open(Wide(path).c_str(), kFileReasonRead, false, 0);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(File_GetSize(stream), c.expected);
    EXPECT_EQ(File_Tell(stream), 0) << "the position is kept";
    File_Close(stream);
  }
  std::remove(path.c_str());
  FILE* folder = std::fopen(melo_test::TestHome().c_str(), "rb");
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(File_GetSize(folder), -1);
  std::fclose(folder);
}

// Reading and writing an existing file in place ("rb+") with a buffer asked for: nothing is
// lost and reads give the file's bytes.
TEST_F(FilesTest, ReadWriteStreamsWithABufferKeepTheirData) {
  const std::string path = TestPath("inplace.bin");
  WriteFileBytes(path, {0, 0, 0, 0, 9, 9});
  FILE* stream = File_Open(Wide(path).c_str(), kFileReasonReadWrite, false, 64);
  ASSERT_NE(stream, nullptr);
  File_Write32(stream, 0x01234567);
  EXPECT_EQ(File_Seek(stream, 4), nullptr);
  EXPECT_EQ(File_Read16(stream), 0x0909);
  EXPECT_EQ(File_Close(stream), nullptr);
  EXPECT_EQ(ReadFileBytes(path), (Bytes{0x67, 0x45, 0x23, 0x01, 9, 9}));
}

TEST_F(FilesTest, WholeFileOperations) {
  const std::string path = TestPath("whole.bin");
  const std::u16string wide = Wide(path);
  WriteFileBytes(path, {1, 2, 3, 4, 5});

  uint8_t block[8] = {};
  int32_t length = -1;
  EXPECT_EQ(File_Load(wide.c_str(), block, sizeof block, &length), nullptr);
  EXPECT_EQ(length, 5);
  EXPECT_EQ(block[4], 5);

  uint8_t small[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  OsError* error = File_Load(wide.c_str(), small, sizeof small, nullptr);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(std::u16string(error->errmess), MessageOf("ER_noload"));
  EXPECT_EQ(small[0], 0xEE) << "a file larger than the block must not be read into it";
  error = File_Load(Wide(TestPath("nothere")).c_str(), block, sizeof block, nullptr);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(std::u16string(error->errmess), MessageOf("ER_noopen"));

  FILE* in = File_Open(wide.c_str(), kFileReasonRead, false, 0);
  File_Read8(in);
  EXPECT_EQ(File_GetSize(in), 5);
  EXPECT_EQ(File_Tell(in), 1);
  EXPECT_EQ(File_Seek(in, 3), nullptr);
  EXPECT_EQ(File_Read8(in), 4);
  FILE* copy = File_Open(Wide(TestPath("copy.bin")).c_str(), kFileReasonWrite, false, 3);
  File_Seek(in, 0);
  EXPECT_TRUE(File_CopyBytes(copy, in, -1, 2));
  EXPECT_FALSE(File_CopyBytes(copy, in, 1, 2)) << "the source is at its end";
  File_Close(in);
  File_Close(copy);
  EXPECT_EQ(ReadFileBytes(TestPath("copy.bin")), (Bytes{1, 2, 3, 4, 5}));

  const std::u16string renamed = Wide(TestPath("renamed.bin"));
  EXPECT_EQ(File_Rename(wide.c_str(), renamed.c_str()), 0);
  EXPECT_FALSE(File_Exists(wide.c_str()));
  EXPECT_TRUE(File_Exists(renamed.c_str()));
  EXPECT_EQ(File_Delete(renamed.c_str()), nullptr);
  EXPECT_NE(File_Delete(renamed.c_str()), nullptr);

  const std::u16string folder = Wide(TestPath("made folder"));
  ::rmdir(TestPath("made folder").c_str());  // left by an earlier run of this test
  EXPECT_EQ(File_CreateFolder(folder.c_str()), 0);
  EXPECT_EQ(File_CreateFolder(folder.c_str()), -1);
  EXPECT_TRUE(File_Exists(folder.c_str()));
  FileSpec spec;
  EXPECT_EQ(File_GetCatalogInfo(&spec, folder.c_str()), 0);
  EXPECT_STREQ(spec.path, TestPath("made folder").c_str());
  EXPECT_EQ(File_GetCatalogInfo(&spec, Wide(TestPath("nothere")).c_str()), -43);
}

TEST_F(FilesTest, SystemPathsAndFreeSpace) {
  char out[kFileSystemPathBytes];
  EXPECT_TRUE(File_ToSystemPath(u"Disk/a b", out, sizeof out));
  EXPECT_STREQ(out, "/volumes/Disk/a b");
  EXPECT_TRUE(File_ToSystemPath(u"/tmp/\u00e9\u4e2d", out, sizeof out));
  EXPECT_STREQ(out, "/tmp/\xc3\xa9\xe4\xb8\xad");
  char tiny[6];
  EXPECT_FALSE(File_ToSystemPath(u"/tmp/x", tiny, sizeof tiny)) << "7 bytes with the terminator";
  EXPECT_STREQ(tiny, "");
  EXPECT_TRUE(File_ToSystemPath(u"/tmp", tiny, sizeof tiny));

  const uint32_t free = File_GetFreeSpace(Wide(melo_test::TestHome().string()).c_str());
  EXPECT_GT(free, 0u);
  EXPECT_NE(free, 0x80000000u);
  EXPECT_EQ(File_GetFreeSpace(u"/no/such/volume/here"), 0x80000000u);
}

// Paths are counted in 16-bit units (1,024 with the terminator), not in bytes: a path of 480
// CJK characters (1,440 bytes of UTF-8) reaches the system through every operation.
TEST_F(FilesTest, PathsOfWideCharactersUpToTheUnitLimitReachTheSystem) {
  std::u16string path = Wide(TestPath("cjk"));
  ASSERT_EQ(File_CreateFolder(path.c_str()), 0);
  for (int level = 0; level < 6; ++level) {
    path += u'/';
    path += std::u16string(80, static_cast<char16_t>(0x4E2D + level));  // 240 bytes per name
    ASSERT_EQ(File_CreateFolder(path.c_str()), 0) << level;
  }
  const std::u16string file = path + u"/f.bin";
  const std::u16string renamed = path + u"/g.bin";
  ASSERT_LT(file.size(), 1024u);
  FILE* out = File_Open(file.c_str(), kFileReasonWrite, false, 64);
  ASSERT_NE(out, nullptr);
  File_Write32(out, 0x01020304);
  EXPECT_EQ(File_Close(out), nullptr);
  EXPECT_TRUE(File_Exists(file.c_str()));
  FileSpec spec;
  EXPECT_EQ(File_GetCatalogInfo(&spec, file.c_str()), 0);
  EXPECT_NE(File_GetFreeSpace(file.c_str()), 0x80000000u);
  File_Rename(file.c_str(), renamed.c_str());
  CMmFile* mm = Mmio_Open(renamed.c_str(), nullptr, kMmioRead);
  ASSERT_NE(mm, nullptr);
  Mmio_Close(mm, 0);
  EXPECT_EQ(File_Delete(renamed.c_str()), nullptr);
  EXPECT_FALSE(File_Exists(renamed.c_str()));
}

// A name that is not UTF-8 is listed with a lone unit 0xDC00 + byte for each byte outside UTF-8,
// and that name opens, renames and deletes the same file.
TEST_F(FilesTest, NamesThatAreNotUtf8AreListedAndOpenWithTheirBytes) {
  const std::string folder = TestPath("latin1");
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  WriteFileBytes(folder + "/caf\xe9 \xff\xc3.txt", {7, 8});
  FolderIterator listing = nullptr;
  TCHAR name[kFolderPathUnits];
  ASSERT_TRUE(File_NextFolderEntry(Wide(folder).c_str(), &listing, name, nullptr));
  EXPECT_EQ(std::u16string(name), u"caf\xDCE9 \xDCFF\xDCC3.txt");
  EXPECT_FALSE(File_NextFolderEntry(Wide(folder).c_str(), &listing, name, nullptr));

  const std::u16string listed = Wide(folder) + u"/" + name;
  FILE* in = File_Open(listed.c_str(), kFileReasonRead, false, 0);
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(File_Read16(in), 0x0807);
  File_Close(in);
  const std::u16string renamed = Wide(folder) + u"/\xDCE9t\xDCE9.txt";
  File_Rename(listed.c_str(), renamed.c_str());
  EXPECT_EQ(ReadFileBytes(folder + "/\xe9t\xe9.txt"), (Bytes{7, 8}));
  EXPECT_EQ(File_Delete(renamed.c_str()), nullptr);
  EXPECT_FALSE(File_NextFolderEntry(Wide(folder).c_str(), &listing, name, nullptr));
}

// Text that no name gives back unchanged would open some other file ("a?b" for a lone surrogate,
// "\u00e9" for byte units that together read as its UTF-8): it is refused and touches nothing.
TEST_F(FilesTest, NamesThatWouldReachAnotherFileAreRefused) {
  const std::string folder = TestPath("victims");
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  WriteFileBytes(folder + "/a?b", {1});
  WriteFileBytes(folder + "/\xc3\xa9", {2});
  const std::u16string names[] = {
      u"a\xD800"
      u"b",
      u"a\xDC41"
      u"b",
      u"a\xD83D", u"\xDCC3\xDCA9"};
  for (const std::u16string& name : names) {
    SCOPED_TRACE(testing::PrintToString(Str_Utf16ToUtf8(name)));
    const std::u16string path = Wide(folder) + u"/" + name;
    char out[kFileSystemPathBytes];
    EXPECT_FALSE(File_ToSystemPath(path.c_str(), out, sizeof out));
    EXPECT_EQ(File_Open(path.c_str(), kFileReasonWrite, false, 0), nullptr);
    EXPECT_NE(File_Delete(path.c_str()), nullptr);
  }
  EXPECT_EQ(ReadFileBytes(folder + "/a?b"), Bytes{1});
  EXPECT_EQ(ReadFileBytes(folder + "/\xc3\xa9"), Bytes{2});
  size_t entries = 0;
  FolderIterator listing = nullptr;
  TCHAR name[kFolderPathUnits];
  while (File_NextFolderEntry(Wide(folder).c_str(), &listing, name, nullptr)) ++entries;
  EXPECT_EQ(entries, 2u);
}

// A replacement is written under a new, unpredictable name in the target's folder (names of the
// longest legal length included) and renamed over the target only when asked; abandoned, it goes
// and the target stays.
TEST_F(FilesTest, ReplacementsAreNewFilesBesideTheTarget) {
  const std::filesystem::path folder = melo_test::TestHome() / "replacing";
  std::filesystem::create_directories(folder);
  for (const std::string& leaf :
       {std::string("plain.opt"), std::string(255, 'n'), std::string("\xe4\xb8\xad") + "x"}) {
    SCOPED_TRACE(leaf.size());
    const std::string target = (folder / leaf).string();
    WriteFileBytes(target, {'o', 'l', 'd'});
    std::u16string first;
    std::u16string second;
    FILE* kept = File_OpenReplacement(Wide(target).c_str(), &first, false, 0);
    FILE* dropped = File_OpenReplacement(Wide(target).c_str(), &second, false, 7);
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(dropped, nullptr);
    EXPECT_NE(first, second);
    const std::string leafOfFirst = std::filesystem::path(Str_Utf16ToUtf8(first)).filename().string();
    EXPECT_TRUE(host::IsTemporaryLeaf(leafOfFirst)) << leafOfFirst;
    EXPECT_EQ(Str_Utf16ToUtf8(first), (folder / leafOfFirst).string());
    EXPECT_EQ(melo_test::TemporariesIn(folder).size(), 2u);
    File_WriteBytes(dropped, "never", 5);
    EXPECT_FALSE(File_CommitReplacement(dropped, second, Wide(target).c_str(), false));
    EXPECT_EQ(ReadFileBytes(target), (Bytes{'o', 'l', 'd'}));
    File_WriteBytes(kept, "new", 3);
    EXPECT_TRUE(File_CommitReplacement(kept, first, Wide(target).c_str(), true));
    EXPECT_EQ(ReadFileBytes(target), (Bytes{'n', 'e', 'w'}));
    EXPECT_TRUE(melo_test::TemporariesIn(folder).empty());
  }
  std::u16string none;
  EXPECT_EQ(File_OpenReplacement(Wide((folder / "missing" / "x.opt").string()).c_str(), &none, false, 0),
            nullptr);
}

// Past the file-size limit the write fails with its error (the signal is ignored, so the process
// lives): the commit reports it, the older file stays and no temporary is left.
TEST_F(FilesTest, AReplacementBeyondTheFileSizeLimitFailsAndLeavesNothing) {
  const std::filesystem::path folder = melo_test::TestHome() / "limited";
  std::filesystem::create_directories(folder);
  const std::string target = (folder / "big.bin").string();
  WriteFileBytes(target, {'o', 'l', 'd'});
  const std::vector<uint8_t> big(8192, 0x5A);
  for (uint32_t bufferBytes : {0u, 4096u, 65536u}) {
    SCOPED_TRACE(bufferBytes);
    const melo_test::FileSizeLimit limit(1024);
    ASSERT_TRUE(limit.Set());
    std::u16string temporary;
    FILE* stream = File_OpenReplacement(Wide(target).c_str(), &temporary, false, bufferBytes);
    ASSERT_NE(stream, nullptr);
    const bool written = File_WriteBytes(stream, big.data(), static_cast<int32_t>(big.size())) == nullptr;
    EXPECT_FALSE(File_CommitReplacement(stream, temporary, Wide(target).c_str(), written));
    EXPECT_EQ(ReadFileBytes(target), (Bytes{'o', 'l', 'd'}));
    EXPECT_TRUE(melo_test::TemporariesIn(folder).empty());
  }
}

// The start-up sweep takes the program's own temporaries that nobody has touched for a while:
// never a fresh one (a save in progress), a link of that name, another file or a folder.
TEST_F(FilesTest, TheSweepTakesOnlyStaleTemporariesOfOurs) {
  File_InitFolderPaths();
  File_CreateSharedFolders(false);
  TCHAR shared[kFolderPathUnits];
  File_SharedPath(shared, nullptr);
  TCHAR rips[kFolderPathUnits];
  File_ZurivaPath(rips, nullptr);
  const std::filesystem::path sharedFolder = Str_Utf16ToUtf8(shared);
  const std::filesystem::path ripsFolder = Str_Utf16ToUtf8(rips);
  std::filesystem::create_directories(ripsFolder);
  const auto make = [](const std::filesystem::path& path, bool old) {
    WriteFileBytes(path.string(), {1});
    if (old) {
      std::filesystem::last_write_time(path,
                                       std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    }
  };
  make(sharedFolder / ".~melo-00000000000000aa.tmp", true);
  make(ripsFolder / ".~melo-00000000000000bb.tmp", true);
  make(ripsFolder / ".~melo-00000000000000cc.tmp", false);
  make(ripsFolder / "Song.qtl.tmp", true);
  make(ripsFolder / ".~melo-0000000000000ggg.tmp", true);
  make(ripsFolder / "victim", true);
  std::filesystem::create_symlink(ripsFolder / "victim", ripsFolder / ".~melo-00000000000000dd.tmp");
  std::filesystem::create_directory(ripsFolder / ".~melo-00000000000000ee.tmp");

  EXPECT_EQ(File_SweepStaleTemporaries(), 2);
  EXPECT_FALSE(std::filesystem::exists(sharedFolder / ".~melo-00000000000000aa.tmp"));
  EXPECT_FALSE(std::filesystem::exists(ripsFolder / ".~melo-00000000000000bb.tmp"));
  for (const char* kept : {".~melo-00000000000000cc.tmp", "Song.qtl.tmp", ".~melo-0000000000000ggg.tmp",
                           "victim", ".~melo-00000000000000dd.tmp", ".~melo-00000000000000ee.tmp"}) {
    EXPECT_TRUE(std::filesystem::exists(ripsFolder / kept)) << kept;
  }
  EXPECT_TRUE(std::filesystem::is_symlink(ripsFolder / ".~melo-00000000000000dd.tmp"));
}

// A save in any folder (a user's too, which the start-up sweep never visits) first takes the
// temporaries that killed saves left there: a back-dated one goes, a fresh one (a save in
// progress) and anything else stay.
TEST_F(FilesTest, ASaveTakesTheStaleTemporariesBesideItsTarget) {
  const std::filesystem::path folder = melo_test::TestHome() / "users folder";
  std::filesystem::create_directories(folder);
  const auto make = [&folder](const char* leaf, std::chrono::minutes age) {
    WriteFileBytes((folder / leaf).string(), {1});
    std::filesystem::last_write_time(folder / leaf, std::filesystem::file_time_type::clock::now() - age);
  };
  make(".~melo-00000000000000a1.tmp", std::chrono::minutes(11));
  make(".~melo-00000000000000a2.tmp", std::chrono::minutes(60 * 24));
  make(".~melo-00000000000000b1.tmp", std::chrono::minutes(0));
  make(".~melo-00000000000000b2.tmp", std::chrono::minutes(9));
  make("kept.opt", std::chrono::minutes(60));
  const std::string target = (folder / "song.opt").string();
  std::u16string temporary;
  FILE* stream = File_OpenReplacement(Wide(target).c_str(), &temporary, false, 0);
  ASSERT_NE(stream, nullptr);
  File_WriteBytes(stream, "new", 3);
  ASSERT_TRUE(File_CommitReplacement(stream, temporary, Wide(target).c_str(), true));
  std::vector<std::string> left = melo_test::TemporariesIn(folder);
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{".~melo-00000000000000b1.tmp", ".~melo-00000000000000b2.tmp"}));
  EXPECT_TRUE(std::filesystem::exists(folder / "kept.opt"));
  EXPECT_EQ(ReadFileBytes(target), (Bytes{'n', 'e', 'w'}));
}

// Buffered opens and closes on several threads at once keep every stream's own bytes.
TEST_F(FilesTest, BufferTableIsSafeUnderConcurrentOpensAndCloses) {
  constexpr int kThreads = 6;
  constexpr int kRounds = 60;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &failures] {
      const std::u16string path = Wide(TestPath("thread" + std::to_string(t) + ".bin"));
      for (int round = 0; round < kRounds; ++round) {
        FILE* out = File_Open(path.c_str(), kFileReasonWrite, false, 7);
        for (int i = 0; i < 50; ++i) {
          File_Write32(out, static_cast<uint32_t>(t * 100000 + round * 100 + i));
        }
        if (File_Close(out) != nullptr) {
          ++failures;
        }
        FILE* in = File_Open(path.c_str(), kFileReasonRead, false, 5);
        for (int i = 0; i < 50; ++i) {
          if (File_Read32(in) != static_cast<uint32_t>(t * 100000 + round * 100 + i)) {
            ++failures;
          }
        }
        File_Close(in);
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(File_BufferCount(), 0);
}

}  // namespace
