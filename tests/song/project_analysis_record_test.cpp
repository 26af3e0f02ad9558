// The note analysis record: its codings, written and read back, and hand-built records.
#include <cmath>
#include <cstdio>
#include <vector>

#include "song/project_fixture.h"

namespace song_test {
namespace {

// The relative size of one frequency step, about 0.000117. Two steps up from 100 Hz give 100 x (1
// + 2 x 0.000117), about 100.023 Hz; a step down divides by the same kind of factor instead of
// subtracting.
constexpr double kStep = 0.12 / 1024.0;

// An anonymous temporary file holding `bytes`, positioned at its start.
FILE* FileWith(const std::vector<uint8_t>& bytes) {
  FILE* file = std::tmpfile();
  if (file == nullptr) return nullptr;
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
  // Writing leaves the position at the end, and C requires a repositioning or a flush between
  // writing and reading the same stream.
  std::rewind(file);
  return file;
}

std::vector<uint8_t> Contents(FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::vector<uint8_t> bytes;
  // The byte is held as an int so that 0xFF stays distinct from EOF; in a char the loop could stop
  // early at such a byte.
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) bytes.push_back(static_cast<uint8_t>(c));
  return bytes;
}

// Returns exactly the bytes the writer produced. The caller has to hand the same flags and withId
// to ReadRecord, since they select the coding on both sides.
std::vector<uint8_t> WriteRecord(const TLNoteAnalysis* a, uint32_t flags, bool withId) {
  FILE* file = std::tmpfile();
  EXPECT_TRUE(TLWriteNoteAnalysis(file, a, flags, withId));
  std::vector<uint8_t> bytes = Contents(file);
  std::fclose(file);
  return bytes;
}

// Reads a record; the result owns its arrays (free with FreeAnalysis).
TLNoteAnalysis* ReadRecord(const std::vector<uint8_t>& bytes, int32_t version, uint32_t flags, bool withId,
                           bool* ok) {
  FILE* file = FileWith(bytes);
  // The record is returned even when the read fails, so the caller always has an object to delete.
  auto* a = new TLNoteAnalysis();
  *ok = TLReadNoteAnalysis(file, a, version, flags, withId);
  std::fclose(file);
  return a;
}

class AnalysisRecordTest : public ProjectTest {};

TEST_F(AnalysisRecordTest, RecordsRoundTripInEveryWriterCoding) {
  struct Case {
    uint32_t flags;
    double frequencyTolerance;  // relative
  };
  const Case cases[] = {
      {kTLRecordFlags, 0.0},
      {kTLRecordFlags | kTLRecordStepFrequencies, 0.0005},
      {kTLRecordFlags | kTLRecordPeakAmplitudes, 0.0},
      {kTLRecordFlags | kTLRecordStepFrequencies | kTLRecordPeakAmplitudes | kTLRecordNoSecondSeries, 0.0005},
  };
  // The fundamental rises by 0.1 percent of 440 Hz per frame while the second series stays at 440
  // Hz, so the two can be told apart after reading.
  TLNoteAnalysis* source = MakeAnalysis(40, 3, 440.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    bool ok = false;
    TLNoteAnalysis* back = ReadRecord(WriteRecord(source, c.flags, true), 75, c.flags, true, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(back->endFrame, 40);
    EXPECT_EQ(back->id, source->id);
    EXPECT_EQ(back->linkId, 17);
    EXPECT_EQ(back->instruments[0].instrumentId, 3);
    EXPECT_EQ(back->effects[0].mode, 2);
    for (int32_t f = 0; f < 40; ++f) {
      // The tolerance is a fraction of the value: 0.0005 allows about 0.22 Hz at 440 Hz, and 0.0
      // demands the exact float.
      const double tolerance = c.frequencyTolerance * source->fundamental[f];
      EXPECT_NEAR(back->fundamental[f], source->fundamental[f], tolerance) << f;
      EXPECT_EQ(back->pan[f], source->pan[f]);
      for (int32_t h = 0; h < 3; ++h) {
        // Peak-scaled steps: an absolute byte and a step each lose at most peak / 255.
        const int peak = source->harmonics[h]->amplitudes[39];
        const int tolerance = (c.flags & kTLRecordPeakAmplitudes) != 0 ? 2 * peak / 255 + 1 : 0;
        EXPECT_NEAR(back->harmonics[h]->amplitudes[f], source->harmonics[h]->amplitudes[f], tolerance);
        EXPECT_EQ(back->harmonics[h]->phases[f], source->harmonics[h]->phases[f]);
      }
    }
    // Without a stored second series the reader fills it from the fundamental. Frame 7 shows the
    // difference: about 443.08 Hz when copied, 440 Hz when stored.
    if ((c.flags & kTLRecordNoSecondSeries) != 0) {
      EXPECT_EQ(back->detectedFundamental[7], back->fundamental[7]);
    } else {
      EXPECT_EQ(back->detectedFundamental[7], 440.0f);
    }
    FreeAnalysis(back);
  }
  FreeAnalysis(source);
}

TEST_F(AnalysisRecordTest, NullAnalysisWritesTagZeroAndReadsAsNone) {
  const std::vector<uint8_t> bytes = WriteRecord(nullptr, kTLRecordFlags, false);
  // The four zero bytes stand where a full record has its tag of 720, and nothing follows them.
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 0, 0, 0}));
  bool ok = false;
  TLNoteAnalysis* back = ReadRecord(bytes, 75, kTLRecordFlags, false, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(back->firstFrame, -1);
  FreeAnalysis(back);
}

// The pan series: three equal values are written three times, four as the value, -32768 and 3;
// -32768 itself is stored as 0. The series follows the fundamental and second series.
TEST_F(AnalysisRecordTest, PanRunLengthCoding) {
  struct Case {
    std::vector<int16_t> pan;
    std::vector<uint8_t> expected;
  };
  // The bytes are little-endian, so the marker -32768 appears as 0x00, 0x80. The count after it
  // excludes the value already written: in the last case four 2s become 2, the marker and 3, and
  // the series then goes on with a plain 3.
  const Case cases[] = {
      {{7, 7, 7}, {7, 0, 7, 0, 7, 0}},
      {{7, 7, 7, 7}, {7, 0, 0x00, 0x80, 3}},
      {{-32768, 5}, {0, 0, 5, 0}},
      {{1, 2, 2, 2, 2, 3}, {1, 0, 2, 0, 0x00, 0x80, 3, 3, 0}},
  };
  for (const Case& c : cases) {
    const auto n = static_cast<int32_t>(c.pan.size());
    TLNoteAnalysis* a = MakeAnalysis(n, 0, 100.0f);
    for (int32_t f = 0; f < n; ++f) a->pan[f] = c.pan[static_cast<size_t>(f)];
    const std::vector<uint8_t> bytes = WriteRecord(a, kTLRecordFlags, false);
    // Tag, first frame, end frame, harmonic count, flags and fundamental mode take 16 bytes, then
    // each frame has two floats. For three frames the pan series starts at 16 + 24 = 40. With no
    // harmonics there are no component count bytes to add.
    const size_t panAt = 4 + 4 + 4 + 1 + 2 + 1 + 8 * static_cast<size_t>(n);
    // Must stop the test when the record is too short, as the slice below would otherwise run past
    // its end.
    ASSERT_GE(bytes.size(), panAt + c.expected.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + static_cast<long>(panAt),
                                   bytes.begin() + static_cast<long>(panAt + c.expected.size())),
              c.expected);
    bool ok = false;
    TLNoteAnalysis* back = ReadRecord(bytes, 75, kTLRecordFlags, false, &ok);
    ASSERT_TRUE(ok);
    for (int32_t f = 0; f < n; ++f) {
      // The value -32768 is reserved as the run marker, so it is the one pan value that does not
      // come back unchanged.
      EXPECT_EQ(back->pan[f], c.pan[static_cast<size_t>(f)] == -32768 ? 0 : c.pan[static_cast<size_t>(f)]);
    }
    FreeAnalysis(back);
    FreeAnalysis(a);
  }
}

TEST_F(AnalysisRecordTest, ConstantModeWritesModeTwoAndOneValuePerComponent) {
  TLNoteAnalysis* a = new TLNoteAnalysis();
  a->endFrame = 4;
  a->flags = kTLAnalysisPercussive;
  ASSERT_TRUE(TLAllocNoteAnalysis(a, 4, 1, nullptr));
  a->harmonicCount = 1;
  a->harmonics[0]->number = 0;
  a->fundamental[0] = 123.0f;
  a->detectedFundamental[0] = 120.0f;
  a->harmonics[0]->frequencies[0] = 250.0f;
  const std::vector<uint8_t> bytes = WriteRecord(a, kTLRecordFlags, false);
  // One harmonic adds one component count byte to the header, which puts the mode at 4 + 4 + 4 + 1
  // + 1 + 2 = 16.
  EXPECT_EQ(bytes[16], 2);  // fundamental mode (after tag, frames, counts, flags), one float
  ByteWriter head;
  head.F32(123.0f).F32(120.0f);
  EXPECT_TRUE(std::equal(head.bytes.begin(), head.bytes.end(), bytes.begin() + 17));
  // The harmonic block ends with frequency mode 2 and one float.
  const size_t blockEnd = bytes.size() - 5;  // inharmonicity and effect count follow
  EXPECT_EQ(bytes[blockEnd - 5], 2);
  bool ok = false;
  TLNoteAnalysis* back = ReadRecord(bytes, 75, kTLRecordFlags, false, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(back->fundamental[0], 123.0f);
  EXPECT_EQ(back->detectedFundamental[0], 120.0f);
  EXPECT_EQ(back->harmonics[0]->frequencies[0], 250.0f);
  FreeAnalysis(back);
  FreeAnalysis(a);
}

// Relative steps, hand-built: an absolute value, a run, single steps up and down, an escape and
// a pair.
TEST_F(AnalysisRecordTest, RelativeStepFrequencyCodingReads) {
  ByteWriter w;
  // 100 is stored whole, 0x42 repeats it three times (its low bits hold the count less one), 0x02
  // is two steps up, 0x21 one step down, and 0x80 announces the new whole value 50. Steps are
  // measured from the last whole value, not from the preceding one, so the step down gives 100 /
  // (1 + kStep).
  w.F32(100.0f).U8(0x42).U8(0x02).U8(0x21).U8(0x80).F32(50.0f);
  // The first field of a pair holds its size less one, so 1 means two steps; the second holds its
  // size as it is. Bit 0x20 turns the second downwards, and both start from 50.
  w.U8(0xC0 | 1 | (3 << 3) | 0x20);  // +2 units, then -3 units
  FILE* file = FileWith(w.bytes);
  float values[9] = {};
  ASSERT_TRUE(TLReadPackedFloats(file, values, 9, kTLRecordStepFrequencies, false));
  std::fclose(file);
  const float expected[9] = {100.0f,
                             100.0f,
                             100.0f,
                             100.0f,
                             static_cast<float>(100.0 * (1 + 2 * kStep)),
                             static_cast<float>(100.0 / (1 + kStep)),
                             50.0f,
                             static_cast<float>(50.0 * (1 + 2 * kStep)),
                             static_cast<float>(50.0 / (1 + 3 * kStep))};
  for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(values[i], expected[i]) << i;
  // A run that passes the end of the series stops there.
  FILE* shortFile = FileWith(ByteWriter().F32(10.0f).U8(0x7F).bytes);
  // After the whole value only two places are left, far fewer than the run asks for; the read
  // still succeeds.
  float three[3] = {};
  EXPECT_TRUE(TLReadPackedFloats(shortFile, three, 3, kTLRecordStepFrequencies, false));
  std::fclose(shortFile);
  EXPECT_EQ(three[2], 10.0f);
}

// A whole version 75 record under flags with the peak-scaled amplitudes, hand-built, with nine
// effects of which eight are kept.
std::vector<uint8_t> PeakRecord(int32_t storedFrames, int32_t harmonicCount) {
  // Only storedFrames and harmonicCount vary. One harmonic block is written for any count above 0,
  // so a count of 49 gives a record whose blocks do not match its header.
  ByteWriter w;
  w.I32(720).I32(0).I32(6).U8(static_cast<uint32_t>(harmonicCount));
  for (int h = 0; h < harmonicCount; ++h) w.U8(1);
  w.U16(0).U8(1);
  for (int f = 0; f < 6; ++f) w.F32(200.0f);
  for (int f = 0; f < 6; ++f) w.F32(200.0f);
  // One zero, the marker and 5 further repeats cover all six frames.
  w.I16(0).I16(-32768).U8(5);
  for (int c = 0; c < 8; ++c) w.U16(0xFFFF).U8(0).U8(0).F32(0.0f);
  w.U8(0).I32(0);
  if (harmonicCount > 0) {
    // The block states its own frame count, while the series after it always codes six amplitudes;
    // 7 or -1 changes this field alone.
    w.I32(storedFrames).U8(1);
    // With a peak of 255 one step is one amplitude unit. 100 is whole, 0x05 and 0x25 give 105 and
    // 95, both from 100, and 0x80 brings 200. In the pair, bits 4 and 0x20 mean down: sizes 1 + 1
    // and 2 both give 198.
    w.U16(255).U8(100).U8(0x05).U8(0x25).U8(0x80).U8(200).U8(0xC0 | 1 | 4 | (2 << 3) | 0x20);
    w.U8(0).U8(0);
  }
  w.F32(0.0f).U8(9);
  // Each effect takes 16 bytes and its type is its position plus one, so the eighth kept entry has
  // type 8.
  for (int e = 0; e < 9; ++e) w.I32(e + 1).F32(1.0f).F32(2.0f).I32(e);
  return w.bytes;
}

TEST_F(AnalysisRecordTest, PeakScaledAmplitudeCodingReads) {
  const uint32_t flags = kTLRecordFlags | kTLRecordPeakAmplitudes;
  bool ok = false;
  TLNoteAnalysis* a = ReadRecord(PeakRecord(6, 1), 75, flags, false, &ok);
  ASSERT_TRUE(ok);
  const uint16_t expected[6] = {100, 105, 95, 200, 198, 198};
  for (int f = 0; f < 6; ++f) EXPECT_EQ(a->harmonics[0]->amplitudes[f], expected[f]) << f;
  EXPECT_EQ(a->pan[5], 0);
  EXPECT_EQ(a->effectCount, 8);
  EXPECT_EQ(a->effects[7].type, 8);
  FreeAnalysis(a);
}

TEST_F(AnalysisRecordTest, DamagedRecordsFailAndOwnNothing) {
  const uint32_t flags = kTLRecordFlags | kTLRecordPeakAmplitudes;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> truncated = PeakRecord(6, 1);
  // The cut falls inside the ninth effect, which a good read does not keep. The read must fail all
  // the same, so the bytes of dropped effects count as part of the record.
  truncated.resize(truncated.size() - 10);
  const Case cases[] = {
      {"stored frames above the note's", PeakRecord(7, 1)},
      {"negative stored frames", PeakRecord(-1, 1)},
      {"harmonic count 49", PeakRecord(6, 49)},
      {"truncated", truncated},
      {"end before first", ByteWriter().I32(720).I32(10).I32(2).bytes},
      {"frame count beyond the file", ByteWriter().I32(720).I32(0).I32(0x7FFFFFF0).U8(1).U8(255).bytes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool ok = true;
    TLNoteAnalysis* a = ReadRecord(c.bytes, 75, flags, false, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(a->fundamental, nullptr);
    EXPECT_EQ(a->amplitudeBlock, nullptr);
    EXPECT_EQ(a->harmonicCount, 0);
    // A plain delete is enough only because a failed read has released its arrays and cleared the
    // pointers, as checked above; after a successful read it would leak them.
    delete a;
  }
}

}  // namespace
}  // namespace song_test
