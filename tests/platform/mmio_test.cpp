/*
 * Checks the Mmio_ calls, which read and write RIFF-style chunked files, against real files in the
 * test home directory. Small byte helpers build input files or decode output, so expected layouts
 * are spelled out independently of the code under test. Writing tests follow the order create
 * chunk, write, ascend, close, and inspect the bytes on disk only after the close; reading tests
 * descend into chunks and compare offsets, sizes and positions. libsndfile serves as an outside
 * judge in both directions. Several tests repeat the same steps with and without a buffer, since
 * both paths must give the same results.
 */
#include "platform/media/mmio.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/test_support.h"
#include "platform/text/text.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::filesystem::path TestFile(const std::string& name) { return melo_test::TestHome() / name; }

std::u16string Wide(const std::filesystem::path& path) { return Str_Utf8ToUtf16(path.string()); }

// Reads through stream buffer iterators, which neither skip whitespace nor translate bytes. A file
// that cannot be opened yields an empty vector, so callers notice it through their size checks.
Bytes ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncates first because the chunk table test rewrites one path for each case, and a longer
// earlier file must not leave a tail behind. The stream's destructor closes the file, so the bytes
// are visible to a following Mmio_Open.
void WriteAll(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Assembles a little-endian value byte by byte, independent of the host's byte order: E9 03 00 00
// gives 0x3E9, or 1001. Each byte is widened to unsigned before shifting, so a high bit never
// lands in a signed int. An offset past the end throws from at() and fails the test instead of
// reading stray memory.
uint32_t U32At(const Bytes& bytes, std::size_t offset) {
  return static_cast<uint32_t>(bytes.at(offset)) | static_cast<uint32_t>(bytes.at(offset + 1)) << 8 |
         static_cast<uint32_t>(bytes.at(offset + 2)) << 16 |
         static_cast<uint32_t>(bytes.at(offset + 3)) << 24;
}

void Put(Bytes& bytes, const char* fourcc) {
  for (int i = 0; i < 4; ++i) {
    bytes.push_back(static_cast<uint8_t>(fourcc[i]));
  }
}
// Emits the lowest byte first: 8000 is 0x1F40 and becomes 40 1F 00 00.
void Put32(Bytes& bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
}
void Put16(Bytes& bytes, uint16_t value) {
  bytes.push_back(static_cast<uint8_t>(value));
  bytes.push_back(static_cast<uint8_t>(value >> 8));
}

constexpr uint32_t kWave = Mmio_FourCC('W', 'A', 'V', 'E');
// The trailing space belongs to the identifier, since a chunk id is exactly four characters.
constexpr uint32_t kFmt = Mmio_FourCC('f', 'm', 't', ' ');
constexpr uint32_t kData = Mmio_FourCC('d', 'a', 't', 'a');
constexpr uint32_t kInfo = Mmio_FourCC('I', 'N', 'F', 'O');

// An unsigned 8-bit mono PCM format block.
Bytes MonoU8Format(uint32_t rate) {
  Bytes fmt;
  Put16(fmt, 1);     // PCM
  Put16(fmt, 1);     // channels
  Put32(fmt, rate);  // frames per second
  // One channel of one byte makes a frame one byte long, so the byte rate equals the frame rate.
  // The fields add up to 2 + 2 + 4 + 4 + 2 + 2 = 16 bytes, the count WriteOddWave expects to
  // write.
  Put32(fmt, rate);  // bytes per second
  Put16(fmt, 1);     // block align
  Put16(fmt, 8);     // bits per sample
  return fmt;
}

// One way of opening the output file. bufferBytes is passed on in MmioInfo, while flags decide
// whether a buffer is asked for at all.
struct WriteMode {
  const char* name;
  uint32_t flags;
  int64_t bufferBytes;  // 0: the default buffer
};

// Writes RIFF/WAVE with "fmt ", an odd-sized "data" chunk and a LIST chunk after it, the way
// the wave writers do: sizes left 0 and fixed by Mmio_Ascend.
void WriteOddWave(const std::filesystem::path& path, const WriteMode& mode, const Bytes& samples) {
  // The ASSERT macros return from the enclosing function on failure, which is why this helper
  // returns void and hands its result over through the file at path.
  MmioInfo info;
  info.bufferSize = mode.bufferBytes;
  const std::u16string widePath = Wide(path);
  CMmFile* file = Mmio_Open(widePath.c_str(), &info, mode.flags);
  ASSERT_NE(file, nullptr);
  MmioChunkInfo riff;
  riff.formType = kWave;
  ASSERT_EQ(Mmio_CreateChunk(file, &riff, kMmioFindRiff), kMmioOk);
  // The RIFF chunk stays open while the others are created inside it. It is ascended last, because
  // its size is known only once everything nested in it has been written.
  MmioChunkInfo fmt;
  fmt.id = kFmt;
  ASSERT_EQ(Mmio_CreateChunk(file, &fmt, 0), kMmioOk);
  const Bytes format = MonoU8Format(8000);
  ASSERT_EQ(Mmio_Write(file, format.data(), static_cast<int64_t>(format.size())), 16);
  // Ascending replaces the size of 0 written at creation with the 16 bytes that followed the
  // header. 16 is even, so no pad byte is added here.
  ASSERT_EQ(Mmio_Ascend(file, &fmt, 0), kMmioOk);
  MmioChunkInfo data;
  data.id = kData;
  ASSERT_EQ(Mmio_CreateChunk(file, &data, 0), kMmioOk);
  ASSERT_EQ(Mmio_Write(file, samples.data(), static_cast<int64_t>(samples.size())),
            static_cast<int64_t>(samples.size()));
  ASSERT_EQ(Mmio_Ascend(file, &data, 0), kMmioOk);
  // Ascend also stores the measured size in the caller's struct. It is 1001, without the pad byte,
  // even though the file position has moved on by 1002.
  EXPECT_EQ(data.size, samples.size());
  // The LIST chunk gets a form type and no further data, so it takes 12 bytes: id, size and form
  // type. Placing it after the odd chunk shows whether the pad byte put the next header on an even
  // offset.
  MmioChunkInfo list;
  list.formType = kInfo;
  ASSERT_EQ(Mmio_CreateChunk(file, &list, kMmioFindList), kMmioOk);
  ASSERT_EQ(Mmio_Ascend(file, &list, 0), kMmioOk);
  ASSERT_EQ(Mmio_Ascend(file, &riff, 0), kMmioOk);
  // The size counted from the end follows what was written, not the size at opening.
  EXPECT_EQ(Mmio_Seek(file, 0, kMmioSeekEnd), 1058);
  // The total is 12 + 24 + 8 + 1001 + 1 + 12 = 1058. The close must succeed too, since buffered
  // bytes may still have to reach the disk at this point.
  EXPECT_EQ(Mmio_Close(file, 0), kMmioOk);
}

TEST(MmioWaveWriting, OddDataChunkIsPaddedAndCountedAndLibsndfileReadsIt) {
  // A 7-byte buffer is smaller than an 8-byte chunk header, so headers straddle buffer boundaries,
  // and the sizes patched by Ascend lie far outside the bytes currently held. All three modes must
  // produce the same layout.
  const WriteMode modes[] = {
      {"buffered-default", kMmioAllocBuffer | kMmioCreate | kMmioReadWrite, 0},
      {"buffered-tiny", kMmioAllocBuffer | kMmioCreate | kMmioReadWrite, 7},
      {"unbuffered", kMmioCreate | kMmioReadWrite, 0},
  };
  // The odd length forces padding. The pattern changes from byte to byte and wraps at 256, so lost
  // or repeated stretches at a buffer boundary are likely to change the sample at the end.
  Bytes samples(1001);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<uint8_t>(i * 7 + 1);
  }
  for (const WriteMode& mode : modes) {
    SCOPED_TRACE(mode.name);
    const auto path = TestFile(std::string("odd-") + mode.name + ".wav");
    WriteOddWave(path, mode, samples);
    const Bytes bytes = ReadAll(path);
    // RIFF header 12, fmt 8 + 16, data 8 + 1001 + pad, LIST 12.
    ASSERT_EQ(bytes.size(), 12u + 24u + 8u + 1001u + 1u + 12u);
    // The RIFF size leaves out its own id and size fields but does count the pad byte: 1058 - 8 =
    // 1050. The data size at offset 40 does not count it and stays 1001.
    EXPECT_EQ(U32At(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(U32At(bytes, 16), 16u);
    EXPECT_EQ(U32At(bytes, 40), 1001u);
    EXPECT_EQ(bytes[44 + 1001], 0) << "pad byte";
    EXPECT_EQ(U32At(bytes, 44 + 1002), kMmioFourCCList);
    // Samples start at 44 and end at 1044, the pad byte is at 1045, the LIST id at 1046 and its
    // size at 1050.
    EXPECT_EQ(U32At(bytes, 44 + 1006), 4u) << "the LIST size counts its form type";

    // libsndfile expects a zeroed SF_INFO when opening for reading, and fills it from the header.
    SF_INFO sfInfo{};
    SNDFILE* sound = sf_open(path.c_str(), SFM_READ, &sfInfo);
    ASSERT_NE(sound, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(sfInfo.frames, 1001);
    EXPECT_EQ(sfInfo.channels, 1);
    EXPECT_EQ(sfInfo.samplerate, 8000);
    std::vector<short> read(1001);
    EXPECT_EQ(sf_read_short(sound, read.data(), 1001), 1001);
    // Unsigned 8-bit samples come back as (byte - 128) << 8.
    EXPECT_EQ(read[0], static_cast<short>((samples[0] - 128) * 256));
    // The last sample is 1000 * 7 + 1 = 7001, which is 89 modulo 256, so (89 - 128) * 256 = -9984
    // is expected. Checking both ends shows that the data neither starts late nor swallows the pad
    // byte.
    EXPECT_EQ(read[1000], static_cast<short>((samples[1000] - 128) * 256));
    sf_close(sound);
  }
  // The command-line check runs only where the shell finds sndfile-info; elsewhere it is skipped
  // without failing. The file written with the tiny buffer is the one examined.
  if (std::system("command -v sndfile-info >/dev/null 2>&1") == 0) {
    const auto report = TestFile("sndfile-info.txt");
    const std::string command =
        "sndfile-info '" + TestFile("odd-buffered-tiny.wav").string() + "' > '" + report.string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const Bytes text = ReadAll(report);
    const std::string output(text.begin(), text.end());
    EXPECT_NE(output.find("Frames      : 1001"), std::string::npos) << output;
  }
}

TEST(MmioWaveWriting, AChunkCreatedWithItsOddSizeAlreadyRightStillGetsItsPadByte) {
  const auto path = TestFile("preset.riff");
  const std::u16string widePath = Wide(path);
  CMmFile* file = Mmio_Open(widePath.c_str(), nullptr, kMmioAllocBuffer | kMmioCreate | kMmioReadWrite);
  ASSERT_NE(file, nullptr);
  MmioChunkInfo data;
  data.id = kData;
  // With the right size given in advance, Ascend has no size to correct. Padding must therefore
  // not depend on the size being rewritten.
  data.size = 3;
  ASSERT_EQ(Mmio_CreateChunk(file, &data, 0), kMmioOk);
  const uint8_t samples[3] = {9, 8, 7};
  ASSERT_EQ(Mmio_Write(file, samples, 3), 3);
  ASSERT_EQ(Mmio_Ascend(file, &data, 0), kMmioOk);
  // The 8-byte header and 3 data bytes end at 11, and the pad byte moves the position to 12, where
  // the next bytes must go.
  EXPECT_EQ(Mmio_Seek(file, 0, kMmioSeekCur), 12);
  const uint8_t tail[4] = {'n', 'e', 'x', 't'};
  ASSERT_EQ(Mmio_Write(file, tail, 4), 4);
  ASSERT_EQ(Mmio_Close(file, 0), kMmioOk);
  EXPECT_EQ(ReadAll(path), (Bytes{'d', 'a', 't', 'a', 3, 0, 0, 0, 9, 8, 7, 0, 'n', 'e', 'x', 't'}));
}

// Descends into RIFF/WAVE and lists the chunks inside it, ascending out of each.
std::vector<MmioChunkInfo> WalkWave(CMmFile* file) {
  std::vector<MmioChunkInfo> chunks;
  MmioChunkInfo riff;
  riff.formType = kWave;
  // A file without a RIFF/WAVE header gives an empty list, which the caller's check on the chunk
  // count turns into a failure.
  if (Mmio_Descend(file, &riff, nullptr, kMmioFindRiff) != kMmioOk) {
    return chunks;
  }
  // The RIFF chunk's dataOffset is that of the form type, which its size counts, so the sum is the
  // end of the chunk. It is computed in 64 bits so that a large stated size cannot wrap around.
  const int64_t riffEnd = static_cast<int64_t>(riff.dataOffset) + riff.size;
  while (Mmio_Seek(file, 0, kMmioSeekCur) < riffEnd) {
    MmioChunkInfo chunk;
    // Without a find flag, Descend takes whichever chunk starts at the current position. Ascending
    // out of it then lands on the next header, so the pair steps through the file; leaving the
    // loop on a failure prevents spinning on one spot.
    if (Mmio_Descend(file, &chunk, &riff, 0) != kMmioOk) {
      break;
    }
    chunks.push_back(chunk);
    if (Mmio_Ascend(file, &chunk, 0) != kMmioOk) {
      break;
    }
  }
  return chunks;
}

TEST(MmioWaveReading, WalksAWaveWrittenByLibsndfileChunkByChunk) {
  const auto path = TestFile("libsndfile.wav");
  SF_INFO sfInfo{};
  sfInfo.samplerate = 44100;
  sfInfo.channels = 2;
  sfInfo.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* sound = sf_open(path.c_str(), SFM_WRITE, &sfInfo);
  ASSERT_NE(sound, nullptr);
  // Two channels of 333 frames give 666 samples. The largest value is 665 * 13 = 8645, which fits
  // in a short.
  std::vector<short> frames(2 * 333);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    frames[i] = static_cast<short>(i * 13);
  }
  ASSERT_EQ(sf_writef_short(sound, frames.data(), 333), 333);
  sf_close(sound);

  for (const uint32_t flags : {kMmioAllocBuffer, kMmioRead}) {
    SCOPED_TRACE(flags);
    const std::u16string widePath = Wide(path);
    CMmFile* file = Mmio_Open(widePath.c_str(), nullptr, flags);
    ASSERT_NE(file, nullptr);
    const std::vector<MmioChunkInfo> chunks = WalkWave(file);
    // Only a lower bound is checked, so additional chunks are accepted. The "fmt " chunk must come
    // first, with its data at 12 + 8 = 20.
    ASSERT_GE(chunks.size(), 2u);
    EXPECT_EQ(chunks.front().id, kFmt);
    EXPECT_EQ(chunks.front().dataOffset, 20u);
    const MmioChunkInfo* data = nullptr;
    for (const MmioChunkInfo& chunk : chunks) {
      if (chunk.id == kData) {
        data = &chunk;
      }
    }
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->size, 333u * 4u);
    // Each frame takes 4 bytes, so the data is 1332 bytes long. That is even, needs no padding,
    // and must end exactly at the end of the file.
    EXPECT_EQ(static_cast<int64_t>(data->dataOffset) + data->size,
              static_cast<int64_t>(std::filesystem::file_size(path)));

    // Found directly from the start of the RIFF data, the "fmt " chunk holds the format.
    ASSERT_EQ(Mmio_Seek(file, 12, kMmioSeekSet), 12);
    // The walk left the position at the end of the RIFF data, hence the seek back to 12, the first
    // byte after the form type. With no parent given, the search starts from the current position.
    MmioChunkInfo fmt;
    fmt.id = kFmt;
    ASSERT_EQ(Mmio_Descend(file, &fmt, nullptr, kMmioFindChunk), kMmioOk);
    uint8_t format[16];
    ASSERT_EQ(Mmio_Read(file, format, 16), 16);
    EXPECT_EQ(format[2], 2);  // channels
    // The rate is stored with its low byte first: 44 AC 00 is 0xAC44, or 44100.
    EXPECT_EQ(format[4] | format[5] << 8 | format[6] << 16, 44100);
    // The samples as libsndfile wrote them.
    ASSERT_EQ(Mmio_Seek(file, data->dataOffset, kMmioSeekSet), data->dataOffset);
    int16_t firstFrames[4];
    ASSERT_EQ(Mmio_Read(file, firstFrames, 8), 8);
    // The fourth interleaved sample has index 3, and 3 * 13 = 39.
    EXPECT_EQ(firstFrames[3], 39);
    EXPECT_EQ(Mmio_Close(file, 0), kMmioOk);
  }
}

// A RIFF/WAVE file with the given chunks after the form type (sizes as stated, bytes as given).
Bytes RiffWith(const Bytes& body, uint32_t riffSize = 0) {
  Bytes bytes;
  Put(bytes, "RIFF");
  // A riffSize of 0 means the true size, the body plus 4 bytes for the form type. Any other value
  // is written as it stands, which lets a case state a false size.
  Put32(bytes, riffSize != 0 ? riffSize : static_cast<uint32_t>(body.size() + 4));
  Put(bytes, "WAVE");
  bytes.insert(bytes.end(), body.begin(), body.end());
  return bytes;
}

// Stated size, actual byte count and padding are independent, so a header can disagree with what
// follows it. The 0x5A filler cannot be mistaken for a chunk id the tests search for.
Bytes Chunk(const char* id, uint32_t statedSize, std::size_t actualBytes, bool pad) {
  Bytes bytes;
  Put(bytes, id);
  Put32(bytes, statedSize);
  bytes.insert(bytes.end(), actualBytes, 0x5A);
  if (pad) {
    bytes.push_back(0);
  }
  return bytes;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

// One input file with the results expected from two descents. When riffResult is not kMmioOk the
// second descent is not made, and dataOffset and dataSize count only if the data chunk is found.
struct ChunkTableCase {
  const char* defect;
  Bytes file;
  int riffResult;
  int dataResult;       // descending for "data" after RIFF (when RIFF was found)
  uint32_t dataOffset;  // expected when found
  uint32_t dataSize;
};

TEST(MmioChunkTables, DescendFindsOrRefusesEachChunkTable) {
  // In the first case junk starts at 12 and takes 8 + 3 + 1 bytes, so the data header is at 24 and
  // its contents at 32. The huge sizes probe 32-bit arithmetic: 20 + 0xFFFFFFF0 would wrap to 4,
  // and rounding 0xFFFFFFFF up to even would wrap to 0, sending the search back into the file
  // instead of past its end.
  const ChunkTableCase cases[] = {
      {"odd chunk before data is skipped with its pad byte",
       RiffWith(Join({Chunk("junk", 3, 3, true), Chunk("data", 4, 4, false)})), kMmioOk, kMmioOk, 32, 4},
      {"data chunk missing", RiffWith(Chunk("junk", 4, 4, false)), kMmioOk, kMmioErrChunkNotFound, 0, 0},
      {"empty data chunk ends the file", RiffWith(Chunk("data", 0, 0, false)), kMmioOk, kMmioOk, 20, 0},
      {"empty file", Bytes{}, kMmioErrChunkNotFound, kMmioErrChunkNotFound, 0, 0},
      {"header cut inside the RIFF size", Bytes{'R', 'I', 'F', 'F', 4, 0}, kMmioErrChunkNotFound,
       kMmioErrChunkNotFound, 0, 0},
      {"RIFF without form type", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0}, kMmioErrChunkNotFound,
       kMmioErrChunkNotFound, 0, 0},
      {"chunk header cut inside its size", RiffWith(Bytes{'j', 'u', 'n', 'k', 9}), kMmioOk,
       kMmioErrChunkNotFound, 0, 0},
      {"oversized chunk runs past the end",
       RiffWith(Join({Chunk("junk", 0xFFFFFFF0u, 8, false), Chunk("data", 4, 4, false)})), kMmioOk,
       kMmioErrChunkNotFound, 0, 0},
      {"largest odd size", RiffWith(Join({Chunk("junk", 0xFFFFFFFFu, 2, false), Chunk("data", 2, 2, false)})),
       kMmioOk, kMmioErrChunkNotFound, 0, 0},
      {"oversized RIFF size is not trusted for the search", RiffWith(Chunk("data", 6, 6, false), 0xFFFFFFFFu),
       kMmioOk, kMmioOk, 20, 6},
      {"truncated data chunk is found; its size is the caller's to check",
       RiffWith(Chunk("data", 1000, 10, false)), kMmioOk, kMmioOk, 20, 1000},
  };
  for (const ChunkTableCase& c : cases) {
    for (const uint32_t flags : {kMmioRead, kMmioAllocBuffer}) {
      SCOPED_TRACE(std::string(c.defect) + (flags != 0 ? " (buffered)" : " (unbuffered)"));
      const auto path = TestFile("table.riff");
      WriteAll(path, c.file);
      const std::u16string widePath = Wide(path);
      CMmFile* file = Mmio_Open(widePath.c_str(), nullptr, flags);
      ASSERT_NE(file, nullptr);
      MmioChunkInfo riff;
      riff.formType = kWave;
      ASSERT_EQ(Mmio_Descend(file, &riff, nullptr, kMmioFindRiff), c.riffResult);
      if (c.riffResult == kMmioOk) {
        // A successful descent into RIFF stops after the form type, at 8 + 4 = 12, where the
        // search for "data" begins.
        EXPECT_EQ(Mmio_Seek(file, 0, kMmioSeekCur), 12);
        MmioChunkInfo data;
        data.id = kData;
        ASSERT_EQ(Mmio_Descend(file, &data, &riff, kMmioFindChunk), c.dataResult);
        if (c.dataResult == kMmioOk) {
          EXPECT_EQ(data.dataOffset, c.dataOffset);
          EXPECT_EQ(data.size, c.dataSize);
          // Descend leaves the position on the first data byte, so a caller can read without
          // seeking.
          EXPECT_EQ(Mmio_Seek(file, 0, kMmioSeekCur), c.dataOffset);
        }
      }
      Mmio_Close(file, 0);
    }
  }
}

TEST(MmioChunkTables, DescendForAnotherFormTypeOrListFindsNothing) {
  const auto path = TestFile("form.riff");
  Bytes list;
  Put(list, "LIST");
  Put32(list, 4);
  Put(list, "INFO");
  WriteAll(path, RiffWith(list));
  const std::u16string widePath = Wide(path);
  CMmFile* file = Mmio_Open(widePath.c_str(), nullptr, kMmioAllocBuffer);
  ASSERT_NE(file, nullptr);
  MmioChunkInfo riff;
  riff.formType = Mmio_FourCC('A', 'V', 'I', ' ');
  EXPECT_EQ(Mmio_Descend(file, &riff, nullptr, kMmioFindRiff), kMmioErrChunkNotFound);
  // The position is set explicitly because the failed search may have moved it.
  ASSERT_EQ(Mmio_Seek(file, 12, kMmioSeekSet), 12);
  MmioChunkInfo info;
  info.formType = kInfo;
  ASSERT_EQ(Mmio_Descend(file, &info, nullptr, kMmioFindList), kMmioOk);
  EXPECT_EQ(info.id, kMmioFourCCList);
  EXPECT_EQ(info.dataOffset, 20u);
  EXPECT_EQ(Mmio_Seek(file, 0, kMmioSeekCur), 24) << "a LIST's data starts after its form type";
  EXPECT_EQ(Mmio_Ascend(file, &info, 0), kMmioOk);
  // The LIST header is at 12 and its dataOffset is 20. Its size of 4 is used up by the form type,
  // so its end is 24, and ascending leaves the position where it already was.
  EXPECT_EQ(Mmio_Seek(file, 0, kMmioSeekCur), 24);
  Mmio_Close(file, 0);
}

// Gives each test a fresh 100-byte file whose byte values equal their offsets, so a value read
// back tells where it came from. Because SetUp rewrites the file before every test, a test may
// patch or delete it freely.
class MmioBufferTest : public testing::Test {
 protected:
  void SetUp() override {
    path_ = TestFile("buffer.bin");
    Bytes bytes(100);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      bytes[i] = static_cast<uint8_t>(i);
    }
    WriteAll(path_, bytes);
    wide_ = Wide(path_);
  }
  // The size matters only together with kMmioAllocBuffer in flags; passing kMmioRead alone gives
  // an unbuffered file. The caller must check the result for null and close it.
  CMmFile* OpenBuffered(int64_t bufferBytes, uint32_t flags = kMmioAllocBuffer) {
    MmioInfo info;
    info.bufferSize = bufferBytes;
    return Mmio_Open(wide_.c_str(), &info, flags);
  }
  std::filesystem::path path_;
  std::u16string wide_;
};

TEST_F(MmioBufferTest, ReadingPastTheEndGivesWhatRemained) {
  CMmFile* file = OpenBuffered(16);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(Mmio_Seek(file, 90, kMmioSeekSet), 90);
  uint8_t out[64] = {};
  // From offset 90 only 10 of the 64 requested bytes are left. A short count is a normal result,
  // and a further read at the end gives 0, not an error.
  EXPECT_EQ(Mmio_Read(file, out, 64), 10);
  EXPECT_EQ(out[0], 90);
  EXPECT_EQ(out[9], 99);
  EXPECT_EQ(Mmio_Read(file, out, 64), 0);
  Mmio_Close(file, 0);
}

TEST_F(MmioBufferTest, SeekInsideTheBufferMovesNoDataAndOutsideReadsAheadAFullBuffer) {
  CMmFile* file = OpenBuffered(32);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(Mmio_Seek(file, 40, kMmioSeekSet), 40);
  MmioInfo info;
  ASSERT_EQ(Mmio_GetInfo(file, &info, 0), kMmioOk);
  EXPECT_EQ(info.bufferOffset, 40);
  EXPECT_EQ(info.endRead - info.bufferStart, 32) << "a full buffer read ahead";
  // The buffer covers offsets 40 to 71, so the disk position is 40 + 32 = 72.
  EXPECT_EQ(info.diskOffset, 72);

  ASSERT_EQ(Mmio_Seek(file, 60, kMmioSeekSet), 60);
  MmioInfo inside;
  Mmio_GetInfo(file, &inside, 0);
  EXPECT_EQ(inside.bufferOffset, 40);
  EXPECT_EQ(inside.diskOffset, 72) << "nothing read";
  // Offset 60 lies within the buffer, so only the next pointer moves, to 60 - 40 = 20 bytes from
  // its start.
  EXPECT_EQ(inside.next - inside.bufferStart, 20);
  uint8_t byte = 0;
  ASSERT_EQ(Mmio_Read(file, &byte, 1), 1);
  EXPECT_EQ(byte, 60);

  // Origin 2 counts back from the end.
  EXPECT_EQ(Mmio_Seek(file, 10, kMmioSeekEnd), 90);
  // An unknown origin is refused with -1.
  EXPECT_EQ(Mmio_Seek(file, 0, 7), -1);
  Mmio_Close(file, 0);
}

TEST_F(MmioBufferTest, RelativeSeekByZeroGivesThePositionBufferedAndUnbuffered) {
  for (const uint32_t flags : {kMmioAllocBuffer, kMmioRead}) {
    CMmFile* file = OpenBuffered(16, flags);
    ASSERT_NE(file, nullptr);
    uint8_t out[23];
    // 23 bytes are more than the 16-byte buffer holds, so in the buffered run the position has to
    // stay right across a refill.
    ASSERT_EQ(Mmio_Read(file, out, 23), 23);
    EXPECT_EQ(Mmio_Seek(file, 0, kMmioSeekCur), 23);
    EXPECT_EQ(Mmio_Seek(file, -3, kMmioSeekCur), 20);
    // 20 - 30 would be a position before the start of the file, so the seek is refused.
    EXPECT_EQ(Mmio_Seek(file, -30, kMmioSeekCur), -1);
    Mmio_Close(file, 0);
  }
}

TEST_F(MmioBufferTest, SetInfoRefusesPointersOutsideTheBuffer) {
  CMmFile* file = OpenBuffered(16);
  ASSERT_NE(file, nullptr);
  MmioInfo info;
  Mmio_GetInfo(file, &info, 0);
  // One past the last buffer byte is a legal pointer, meaning the buffer is used up; one byte
  // further, or one before the start, is refused.
  MmioInfo atEnd = info;
  atEnd.next = info.bufferStart + info.bufferSize;
  EXPECT_EQ(Mmio_SetInfo(file, &atEnd, 0), kMmioOk);
  MmioInfo beyond = info;
  beyond.next = info.bufferStart + info.bufferSize + 1;
  EXPECT_EQ(Mmio_SetInfo(file, &beyond, 0), kMmioErrOutOfBuffer);
  MmioInfo before = info;
  before.endRead = info.bufferStart - 1;
  EXPECT_EQ(Mmio_SetInfo(file, &before, 0), kMmioErrOutOfBuffer);
  Mmio_Close(file, 0);

  CMmFile* unbuffered = Mmio_Open(wide_.c_str(), nullptr, kMmioRead);
  ASSERT_NE(unbuffered, nullptr);
  EXPECT_EQ(Mmio_SetInfo(unbuffered, &info, 0), kMmioErrUnbuffered);
  Mmio_Close(unbuffered, 0);
}

TEST_F(MmioBufferTest, BytesWrittenBeforeASeekBackInsideTheBufferAreKept) {
  CMmFile* file = OpenBuffered(64, kMmioAllocBuffer | kMmioReadWrite);
  ASSERT_NE(file, nullptr);
  const uint8_t ones[20] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  const uint8_t twos[3] = {2, 2, 2};
  // The file is opened without kMmioCreate, so its 100 bytes stay, and the 20 written bytes
  // replace offsets 0 to 19.
  ASSERT_EQ(Mmio_Write(file, ones, 20), 20);
  ASSERT_EQ(Mmio_Seek(file, 5, kMmioSeekSet), 5);
  // The second write covers offsets 5 to 7 and leaves the position at 8, short of the earlier
  // write's end at 20. Flushing only up to the current position would lose the ones beyond it.
  ASSERT_EQ(Mmio_Write(file, twos, 3), 3);
  // Read back through the buffer before anything reached the disk.
  uint8_t back[4] = {};
  ASSERT_EQ(Mmio_Read(file, back, 4), 4);
  EXPECT_EQ(back[0], 1);
  ASSERT_EQ(Mmio_Close(file, 0), kMmioOk);
  const Bytes bytes = ReadAll(path_);
  ASSERT_EQ(bytes.size(), 100u);
  EXPECT_EQ(bytes[4], 1);
  EXPECT_EQ(bytes[5], 2);
  EXPECT_EQ(bytes[7], 2);
  EXPECT_EQ(bytes[8], 1);
  EXPECT_EQ(bytes[19], 1) << "written before the seek back, must not be lost";
  EXPECT_EQ(bytes[20], 20);
}

TEST_F(MmioBufferTest, AFailedWriteIsReportedByFlushAndClose) {
  // A read-only stream takes the bytes into its buffer but cannot write them out.
  CMmFile* file = OpenBuffered(16);
  ASSERT_NE(file, nullptr);
  const uint8_t byte = 7;
  // The single byte fits in the 16-byte buffer, so the write itself reports success. The error can
  // surface only when the buffer is written out.
  ASSERT_EQ(Mmio_Write(file, &byte, 1), 1);
  EXPECT_EQ(Mmio_Flush(file, 0), kMmioErrCannotWrite);
  MmioInfo info;
  Mmio_GetInfo(file, &info, 0);
  EXPECT_NE(info.flags & kMmioDirty, 0u) << "the dirty mark stays";
  // Close tries again to write the dirty buffer and passes on the failure, so a caller who never
  // flushes still learns of the loss.
  EXPECT_EQ(Mmio_Close(file, 0), kMmioErrCannotWrite);
  EXPECT_EQ(ReadAll(path_)[0], 0);
}

TEST_F(MmioBufferTest, OpenRefusesMissingPathsMemoryFilesAndDeletes) {
  EXPECT_EQ(Mmio_Open(nullptr, nullptr, kMmioRead), nullptr);
  EXPECT_EQ(Mmio_Open(u"", nullptr, kMmioRead), nullptr);
  const std::u16string missing = Wide(TestFile("missing.wav"));
  EXPECT_EQ(Mmio_Open(missing.c_str(), nullptr, kMmioAllocBuffer), nullptr);
  MmioInfo memory;
  memory.ioProcedure = kMmioFourCCMemory;
  EXPECT_EQ(Mmio_Open(wide_.c_str(), &memory, kMmioRead), nullptr);

  // Opening with kMmioDelete removes the file and returns a non-null handle as the sign of
  // success. No data stands behind it: reads give 0 and seeks -1, yet it still has to be closed.
  CMmFile* deleted = Mmio_Open(wide_.c_str(), nullptr, kMmioDelete);
  ASSERT_NE(deleted, nullptr);
  EXPECT_FALSE(std::filesystem::exists(path_));
  uint8_t byte = 0;
  EXPECT_EQ(Mmio_Read(deleted, &byte, 1), 0);
  EXPECT_EQ(Mmio_Seek(deleted, 0, kMmioSeekCur), -1);
  EXPECT_EQ(Mmio_Close(deleted, 0), kMmioOk);
}

TEST_F(MmioBufferTest, PatchingAnExistingFileInPlaceUnbuffered) {
  // A recorded wave file's sizes are patched in place with flag 0x1.
  CMmFile* file = Mmio_Open(wide_.c_str(), nullptr, kMmioWrite);
  ASSERT_NE(file, nullptr);
  uint8_t head[4];
  // Reading 4 bytes first puts the position at 4, so the patch replaces offsets 4 and 5 only.
  // Reads and writes share one position, and the next read therefore returns the untouched byte 6.
  ASSERT_EQ(Mmio_Read(file, head, 4), 4);
  const uint8_t patch[2] = {0xEE, 0xEE};
  ASSERT_EQ(Mmio_Write(file, patch, 2), 2);
  EXPECT_EQ(Mmio_Seek(file, 0, kMmioSeekCur), 6);
  ASSERT_EQ(Mmio_Read(file, head, 1), 1);
  EXPECT_EQ(head[0], 6);
  ASSERT_EQ(Mmio_Close(file, 0), kMmioOk);
  const Bytes bytes = ReadAll(path_);
  // An unchanged length shows that opening with kMmioWrite alone does not truncate the file.
  ASSERT_EQ(bytes.size(), 100u);
  EXPECT_EQ(bytes[3], 3);
  EXPECT_EQ(bytes[4], 0xEE);
  EXPECT_EQ(bytes[5], 0xEE);
}

}  // namespace
