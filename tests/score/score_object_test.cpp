// The packed object format: lengths, every kind's fields, version conversions, the file's
// coordinate halving, stream walking and the chord-text payload.
#include "score/score_object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/score_fixture.h"
#include "score/score_document.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Checks the packed format byte by byte with tables of small objects: computed lengths, decoding
// and encoding, in-place conversion between versions, coordinate scaling, stream walking and the
// chord-text payload. An object's first byte carries its kind in the low three bits; the upper
// five hold a count, a sub-kind or flags, depending on the kind. Some functions take the stream
// version as an argument while others read g_ScoreStreamVersion, so tests of the latter must set
// that global first.
struct LengthCase {
  const char* name;
  Bytes object;
  int version;
  int expected;
};

// A chord takes five bytes plus one per head: 0x14 >> 3 is 2 heads, so 7 bytes. A text's length
// field counts only what follows it. With one length byte, 7 gives 2 + 7 = 9; with two, low byte
// first, 01 02 is 513 and gives 3 + 513 = 516.
TEST(ScoreObjectLength, FollowsTheKindRuleInEveryVersion) {
  const LengthCase cases[] = {
      {"bar line", {0x00}, 5, 1},
      {"system end", {0x80}, 1, 1},
      {"clef", {0x09, 0x00}, 5, 2},
      {"key signature", {0x2A}, 5, 1},
      {"time signature", {0x23, 0x25}, 5, 2},
      {"chord without heads", {0x04}, 5, 5},
      {"chord of 31 heads", {0xFC}, 5, 36},
      {"chord of 2 heads", {0x14}, 2, 7},
      {"rest", {0x55, 0x00}, 5, 2},
      {"symbol", {0x86}, 5, 5},
      {"text, one-byte length in version 2", {0x07, 0x07}, 2, 9},
      {"text, one-byte length in version 1", {0x07, 0xFF}, 1, 257},
      {"text, 16-bit length in version 5", {0x07, 0x07, 0x00}, 5, 10},
      {"text, 16-bit length high byte", {0x07, 0x01, 0x02}, 3, 516},
  };
  for (const LengthCase& c : cases) {
    EXPECT_EQ(ScoreObjectLengthIn(c.object.data(), c.object.size(), c.version), c.expected) << c.name;
    // This variant gets no size and takes the version from the global, so it is called only for
    // samples that hold at least the three bytes a text needs for its length.
    if (c.version == 5 && c.object.size() >= 3) {
      g_ScoreStreamVersion = 5;
      EXPECT_EQ(ScoreObjectLength(c.object.data()), c.expected) << c.name;
    }
  }
  // A length field that is not there is no length.
  const uint8_t text[] = {0x07, 0x05};
  // One byte lacks the length altogether, two bytes hold only half of a 16-bit length, and zero
  // bytes lack even the kind.
  EXPECT_EQ(ScoreObjectLengthIn(text, 1, 2), -1);
  EXPECT_EQ(ScoreObjectLengthIn(text, 2, 5), -1);
  EXPECT_EQ(ScoreObjectLengthIn(text, 0, 5), -1);
}

// One object of every kind with many of its bits set, in the form of each version.
std::vector<Bytes> SamplesOf(int version) {
  std::vector<Bytes> samples = {
      {0x00},
      {0x10},
      {0x18},
      {0x20},
      {0x30},
      {0x38},
      {0x48},
      {0x08},
      {0x28},
      {0x40},
      {0x80},
      {0x88},
      {0x90},
      {0x09, 0x00},
      {0x51, 0x0C},
      {0xC9, 0xF4},  // clefs: treble, hidden percussion, spare bits
      {0x02},
      {0x7A},
      {0xF2},
      {0x82},  // keys: none, 7 sharps, hidden 7 flats
      {0x23, 0x25},
      {0xFB, 0xFF},
      {0x1B, 0x08},                                // times
      {0x04, 0x14, 0x00, 0x00, 0x00},              // the new-chord template
      {0x14, 0xFF, 0xFF, 0xFF, 0xFF, 0x10, 0xF4},  // every chord bit
      {0xFC, 0x15, 0x5C, 0x81, 0x7E, 1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
       14,   15,   16,   17,   18,   19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31},
      {0x55, 0x00},
      {0xF5, 0xFF},  // rests
      {0x4D, 0xC3},
      {0xFD, 0x3F},  // bar rests: 4 bars voice 3, 1023 bars
      {0x86, 0x60, 0x00, 0x03, 0x02},
      {0x8E, 0x12, 0xC1, 0x40, 0x88},
      {0x96, 0x01, 0x40, 0x40, 0x8A},
      {0xD6, 0x10, 0x00, 0x01, 0x00},
      {0xE6, 0x10, 0x80, 0x04, 0x00},
      {0xFE, 1, 2, 3, 4},
      {0x7E, 0, 0, 0, 0},
  };
  // Texts go through the encoder because the width of their length field depends on the version;
  // the samples above are the same bytes in each version.
  auto text = [&](int subKind, Bytes body) {
    ScoreObjectFields f;
    f.kind = ScoreObjectKind::kText;
    f.code = static_cast<uint8_t>(subKind);
    f.body = std::move(body);
    samples.push_back(EncodeScoreObject(f, version));
  };
  // Covers all values of the five-bit sub-kind, including ones without a meaning of their own.
  for (int subKind = 0; subKind < 32; ++subKind) text(subKind, {0x87, 0x05, 'a', 0, 'b', 0});
  text(14, {0x00, 0x00, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF});
  text(0, {});
  return samples;
}

TEST(ScoreObjectFields, DecodeThenEncodeGivesEveryKindBackInEveryVersion) {
  for (int version = 1; version <= 5; ++version) {
    for (const Bytes& sample : SamplesOf(version)) {
      // Decoding is given no size, so the sample must first prove to be exactly one whole object.
      // A wrong length would let it read beyond the vector.
      ASSERT_EQ(ScoreObjectLengthIn(sample.data(), sample.size(), version), static_cast<int>(sample.size()))
          << "version " << version << " first byte " << int(sample[0]);
      const ScoreObjectFields fields = DecodeScoreObject(sample.data(), version);
      // The comparison is byte for byte, so spare bits set in the samples have to survive as well
      // as the named fields.
      EXPECT_EQ(EncodeScoreObject(fields, version), sample)
          << "version " << version << " first byte " << int(sample[0]);
    }
  }
}

TEST(ScoreObjectFields, FieldsReadAsTheFormatSays) {
  const Bytes chord = {0x14, 0xD9, 0x5C, 0x85, 0xF6, 0x30, 0x54};
  const ScoreObjectFields c = DecodeScoreObject(chord.data(), 5);
  EXPECT_EQ(c.heads, Bytes({0x30, 0x54}));
  EXPECT_TRUE(c.simultaneous);
  EXPECT_EQ(c.duration, 6);  // half
  EXPECT_EQ(c.dots, 3);
  EXPECT_TRUE(c.splitMark);
  // Bits 3 and 4 of the third byte: 0x5C >> 3 is 0x0B, and its low two bits are 3.
  EXPECT_EQ(c.crossStaff, 3);
  EXPECT_EQ(c.articulation, 2);
  EXPECT_EQ(c.articulationFlags, 5);
  EXPECT_TRUE(c.small);
  EXPECT_EQ(c.headShape, 2);
  EXPECT_TRUE(c.grace);
  EXPECT_EQ(c.voice, 2);
  EXPECT_TRUE(c.stemDown);
  EXPECT_TRUE(c.beamed);
  EXPECT_TRUE(c.beamStart);

  const Bytes barRest = {0x4D, 0xC3};
  const ScoreObjectFields r = DecodeScoreObject(barRest.data(), 5);
  EXPECT_TRUE(r.multiBar);
  // The count is split over both bytes: 0x4D >> 4 gives the low four bits, 4, and the low six bits
  // of 0xC3 give 3 above them, so 3 * 16 + 4 = 52. The top two bits of 0xC3 are the voice.
  EXPECT_EQ(r.barCount, 0x34);
  EXPECT_EQ(r.voice, 3);

  const Bytes time = {0x23, 0x25};
  const ScoreObjectFields t = DecodeScoreObject(time.data(), 5);
  EXPECT_EQ(t.numerator, 4);
  // The denominator is stored as a shift of 128: code 5 gives 128 >> 5 = 4.
  EXPECT_EQ(128 >> t.denominatorCode, 4);
  EXPECT_TRUE(t.symbolForm);

  const Bytes key = {0x6A};
  const ScoreObjectFields k = DecodeScoreObject(key.data(), 5);
  EXPECT_TRUE(k.sharps);
  // 0x6A >> 4 is 6 accidentals; bit 3 of the same byte marks them as sharps.
  EXPECT_EQ(k.keyCount, 6);
}

struct ConversionCase {
  const char* name;
  Bytes before;
  int version;
  Bytes after;
};

// Conversion happens in place, so an object keeps its size. The repeat ending shows it: its extra
// byte 0x02 is dropped, the characters move forward by one and a zero fills the end. Forms known
// to the target version stay, so voice 3 of a chord survives in version 4 but loses a bit in
// version 3, 0x18 to 0x10.
TEST(ScoreObjectVersions, DownConversionRewritesNewFormsForOlderVersions) {
  const ConversionCase cases[] = {
      {"coda gap in version 4", {0x48}, 4, {0x00}},
      {"coda gap kept in version 5", {0x48}, 5, {0x48}},
      {"percussion clef in version 3", {0x51, 0x0B}, 3, {0x09, 0x0B}},
      {"percussion clef kept in version 4", {0x51, 0x00}, 4, {0x51, 0x00}},
      {"hidden key in version 4", {0xF2}, 4, {0x72}},
      {"chord voice 3 in version 3", {0x04, 0x14, 0xFF, 0x00, 0x18}, 3, {0x04, 0x14, 0xE3, 0x00, 0x10}},
      {"chord voice 3 kept, byte 2 cleared in version 4",
       {0x04, 0x14, 0xFF, 0x00, 0x18},
       4,
       {0x04, 0x14, 0xE3, 0x00, 0x18}},
      {"rest voice 3 in version 3", {0x55, 0xFF}, 3, {0x55, 0x83}},
      {"plain rest bits in version 4", {0x55, 0x7F}, 4, {0x55, 0x43}},
      {"bar rest untouched in version 4", {0x4D, 0x3F}, 4, {0x4D, 0x3F}},
      {"symbol voice in version 3", {0x8E, 0x00, 0xC5, 0x40, 0x88}, 3, {0x8E, 0x00, 0x85, 0x40, 0x88}},
      {"pedal in version 4", {0xD6, 0x10, 0x00, 0x01, 0x00}, 4, {0xFE, 0x10, 0x00, 0x01, 0x00}},
      {"ornament in version 4", {0xE6, 0x10, 0x00, 0x02, 0x00}, 4, {0xFE, 0x10, 0x00, 0x02, 0x00}},
      {"pedal kept in version 5", {0xD6, 0x10, 0x00, 0x01, 0x00}, 5, {0xD6, 0x10, 0x00, 0x01, 0x00}},
      {"coda text in version 4",
       {0x4F, 0x04, 0x00, 0x00, 0x07, 'T', 0},
       4,
       {0x07, 0x04, 0x00, 0x00, 0x07, 'T', 0}},
      {"segno text in version 2", {0x57, 0x03, 0x00, 0x07, 'S'}, 2, {0x07, 0x03, 0x00, 0x07, 'S'}},
      {"repeat ending in version 4",
       {0x67, 0x07, 0x00, 0x00, 0x1E, 0x02, '1', 0, '.', 0},
       4,
       {0x07, 0x07, 0x00, 0x00, 0x1E, '1', 0, '.', 0, 0}},
      {"repeat ending kept in version 5",
       {0x67, 0x05, 0x00, 0x00, 0x1E, 0x02, '1', 0},
       5,
       {0x67, 0x05, 0x00, 0x00, 0x1E, 0x02, '1', 0}},
  };
  for (const ConversionCase& c : cases) {
    Bytes object = c.before;
    DownConvertScoreObject(object.data(), static_cast<int>(object.size()), c.version);
    EXPECT_EQ(object, c.after) << c.name;
  }
}

// A chord's voice is in bits 3 and 4 of its fifth byte: 0x35 holds voice 2 and becomes 0x25, voice
// 0, with the other bits kept. Voice 1 passes unchanged.
TEST(ScoreObjectVersions, UpConversionMovesOldVoicesToVoice0) {
  const ConversionCase cases[] = {
      {"chord in voice 2", {0x04, 0x14, 0x00, 0x00, 0x35}, 3, {0x04, 0x14, 0x00, 0x00, 0x25}},
      {"chord in voice 1 kept", {0x04, 0x14, 0x00, 0x00, 0x08}, 3, {0x04, 0x14, 0x00, 0x00, 0x08}},
      {"rest in voice 2", {0x55, 0x81}, 3, {0x55, 0x01}},
      {"symbol in voice 2", {0x8E, 0x00, 0x81, 0x40, 0x88}, 3, {0x8E, 0x00, 0x01, 0x40, 0x88}},
      {"bar line untouched", {0x38}, 3, {0x38}},
  };
  for (const ConversionCase& c : cases) {
    Bytes object = c.before;
    UpConvertScoreObject(object.data(), static_cast<int>(object.size()));
    EXPECT_EQ(object, c.after) << c.name;
  }
}

struct ScaleCase {
  const char* name;
  Bytes memory;  // as held in the stream
  int version;
  Bytes stored;    // as written to the file
  // Differs from `memory` wherever halving had to round or doubling hit the limit.
  Bytes readBack;  // doubled again on reading
};

// Halving rounds the size up and leaves the sign bit alone: 7 is stored as 4 and read as 8, and
// 3001 as 1501 and 3002. Doubling stops at the field's largest value, so 127 goes to 64 and back
// to 127, not to 128, which would set the sign bit.
TEST(ScoreObjectHalving, TextCoordinatesAreHalvedInTheFileAndDoubledBack) {
  const ScaleCase cases[] = {
      {"offset -7 and +7",
       {0x07, 0x02, 0x00, 0x87, 0x07},
       5,
       {0x07, 0x02, 0x00, 0x84, 0x04},
       {0x07, 0x02, 0x00, 0x88, 0x08}},
      {"offsets of 127 keep their sign and stay 127",
       {0x07, 0x02, 0xFF, 0x7F},
       2,
       {0x07, 0x02, 0xC0, 0x40},
       {0x07, 0x02, 0xFF, 0x7F}},
      {"offset 64 does not turn negative",
       {0x0F, 0x02, 0x00, 0x40, 0x3F},
       5,
       {0x0F, 0x02, 0x00, 0x20, 0x20},
       {0x0F, 0x02, 0x00, 0x40, 0x40}},
      {"page text at 3001",
       {0x2F, 0x04, 0x00, 0xB9, 0x0B, 0x10, 0x00},
       5,
       {0x2F, 0x04, 0x00, 0xDD, 0x05, 0x08, 0x00},
       {0x2F, 0x04, 0x00, 0xBA, 0x0B, 0x10, 0x00}},
      {"page word at the top is limited",
       {0x87, 0x04, 0xFF, 0xFF, 0x00, 0x00},
       2,
       {0x87, 0x04, 0x00, 0x80, 0x00, 0x00},
       {0x87, 0x04, 0xFF, 0xFF, 0x00, 0x00}},
      {"hairpin of 15-bit fields keeps signs",
       {0x97, 0x07, 0x00, 0xFF, 0xFF, 0x85, 0xFF, 0x7F, 0x05, 0xFF},
       5,
       {0x97, 0x07, 0x00, 0x00, 0xC0, 0x83, 0x00, 0x40, 0x03, 0x80},
       {0x97, 0x07, 0x00, 0xFF, 0xFF, 0x86, 0xFF, 0x7F, 0x06, 0xFF}},
      {"fingering is raw",
       {0x7F, 0x05, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00},
       5,
       {0x7F, 0x05, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00},
       {0x7F, 0x05, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00}},
      {"short object: fields outside it are left alone",
       {0x2F, 0x01, 0x00, 0x09},
       5,
       {0x2F, 0x01, 0x00, 0x09},
       {0x2F, 0x01, 0x00, 0x09}},
  };
  for (const ScaleCase& c : cases) {
    Bytes object = c.memory;
    HalveTextCoordinates(object.data(), static_cast<int>(object.size()), c.version);
    EXPECT_EQ(object, c.stored) << c.name;
    // Works on the halved bytes from the call above, so a wrong stored form would also show up
    // here.
    DoubleTextCoordinates(object.data(), static_cast<int>(object.size()), c.version);
    EXPECT_EQ(object, c.readBack) << c.name;
  }
}

// A text's bytes are skipped by its length, so the 0x90 and 0x88 inside it are not taken for
// marks. The crossing chord claims seven bytes, exactly the whole stream, and thereby swallows the
// closing 0x90 as its second head, leaving no staff end.
TEST(ScoreStreamWalk, AcceptsOnlyWholeObjectsEndingWithTheStaffEnd) {
  struct WalkCase {
    const char* name;
    Bytes stream;
    int version;
    bool good;
    Bytes marks;
  };
  const WalkCase cases[] = {
      {"skeleton only", {0x80, 0x88, 0x90}, 5, true, {0x80, 0x88, 0x90}},
      {"text holding mark bytes",
       {0x07, 0x04, 0x00, 0x00, 0x00, 0x90, 0x88, 0x80, 0x90},
       5,
       true,
       {0x80, 0x90}},
      {"empty", {}, 5, false, {}},
      {"no staff end", {0x00, 0x80}, 5, false, {0x80}},
      {"staff end before the end", {0x90, 0x00}, 5, false, {0x90}},
      {"chord crossing the end", {0x14, 0x14, 0, 0, 0, 16, 0x90}, 5, false, {}},
      {"text crossing the end", {0x07, 0x09, 0x00, 0x90}, 5, false, {}},
      {"unknown layout mark", {0x98, 0x90}, 5, false, {}},
  };
  for (const WalkCase& c : cases) {
    std::vector<uint8_t> marks;
    EXPECT_EQ(WalkScoreStream(c.stream.data(), c.stream.size(), c.version, &marks), c.good) << c.name;
    // A refused stream may already have yielded some marks before the walk stopped, so they are
    // compared only for accepted ones.
    if (c.good) {
      EXPECT_EQ(marks, c.marks) << c.name;
    }
  }
}

TEST(ChordTextObject, PayloadFieldsRoundTrip) {
  g_ScoreStreamVersion = 5;
  Bytes object = {0x77, 0x07, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0};
  const uint8_t frame[7] = {15, 7, 3, 2, 0, 1, 7};
  ASSERT_TRUE(ChordText_SetFrets(object.data(), true, frame));
  ChordText_SetSymbol(object.data(), true, 16, 49, 31);
  uint8_t back[7] = {};
  // Read back only after the symbol was written, which shows that the two setters leave each
  // other's data alone.
  ASSERT_TRUE(ChordText_GetFrets(object.data(), back));
  EXPECT_EQ(Bytes(back, back + 7), Bytes(frame, frame + 7));
  EXPECT_EQ(ChordText_GetRoot(object.data()), 16);
  EXPECT_EQ(ChordText_GetType(object.data()), 49);
  EXPECT_EQ(ChordText_GetBass(object.data()), 31);
  EXPECT_TRUE(ChordText_ShowsSymbol(object.data()));
  EXPECT_TRUE(ChordText_ShowsDiagram(object.data()));
  // The two setters keep each other's bit.
  ChordText_SetSymbol(object.data(), false, 1, 2, 3);
  EXPECT_TRUE(ChordText_ShowsDiagram(object.data()));
  ASSERT_TRUE(ChordText_SetFrets(object.data(), false, frame));
  EXPECT_FALSE(ChordText_ShowsSymbol(object.data()));
  EXPECT_FALSE(ChordText_ShowsDiagram(object.data()));

  // Version 2 puts the payload one byte earlier.
  g_ScoreStreamVersion = 2;
  // With a one-byte length the payload starts at 4 instead of 5, and the root, three bytes into
  // it, is found at index 7.
  Bytes old = {0x77, 0x07, 0x00, 0x00, 0x0B, 0, 0, 0x04, 0};
  EXPECT_EQ(ChordText_PayloadOffset(old.data()), 4);
  EXPECT_EQ(ChordText_GetRoot(old.data()), 4);
  EXPECT_TRUE(ChordText_ShowsSymbol(old.data()));

  // Not a chord text object: byte 1 is not 7.
  g_ScoreStreamVersion = 5;
  Bytes other = {0x77, 0x06, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
  // The setters are called on an object they must refuse; this copy shows that they write nothing.
  // An offset of 0 is the sign for no payload.
  const Bytes untouched = other;
  EXPECT_EQ(ChordText_PayloadOffset(other.data()), 0);
  EXPECT_EQ(ChordText_GetRoot(other.data()), 0);
  EXPECT_FALSE(ChordText_ShowsSymbol(other.data()));
  EXPECT_FALSE(ChordText_GetFrets(other.data(), back));
  EXPECT_FALSE(ChordText_SetFrets(other.data(), true, frame));
  ChordText_SetSymbol(other.data(), true, 1, 1, 1);
  EXPECT_EQ(other, untouched);
}

// A text's characters: 8-bit before version 3, 16-bit low byte first from it; a last byte too
// few for a character is left, and a start past the bytes gives no text.
TEST(ScoreTextUnits, ReadEachVersionsCharactersToTheEnd) {
  // Read from index 1 as 16-bit units, 'i' and 0x01 join to U+0169 and the final 'x' is left over.
  // Starting at 0 shifts the pairs, so 0x07 and 'H' become U+4807.
  const Bytes bytes = {0x07, 'H', 0x00, 'i', 0x01, 'x'};
  struct Case {
    const char* name;
    int count, from, version;
    std::u16string text;
  };
  const Case cases[] = {
      {"16-bit", 6, 1, 5, u"H\u0169"},
      {"16-bit, a byte left over", 5, 0, 5, u"\u4807\u6900"},
      {"8-bit", 6, 1, 2, std::u16string(u"H\0i\u0001x", 5)},
      {"from the end", 6, 6, 5, u""},
      {"from past the end", 6, 7, 2, u""},
      {"no bytes", -1, 0, 5, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ScoreTextUnits(bytes.data(), c.count, c.from, c.version), c.text);
  }
}

// Other tests describe their scores in this notation, so its bytes are pinned here. The head 20/2
// becomes 20 | 2 << 5, with the position in the low five bits; "/" writes the mark 0x80 and "//"
// the two marks 0x88 and 0x90. The text's length 6 is two offset bytes plus two 16-bit characters.
TEST(ScoreFixtureWords, BuildTheObjectsTheyName) {
  const Bytes stream = score_test::StreamOf("clef:bass key:-3 time:3/4 q:16,20/2 r:h. R:4 | / text:Hi //", 5);
  const Bytes expected = {0x39, 0x00,        0x32, 0x1B, 0x05, 0x14, 0x14, 0x00, 0x00, 0x00,
                          16,   20 | 2 << 5, 0x65, 0x01, 0x4D, 0x00, 0x00, 0x80, 0x07, 0x06,
                          0x00, 0x00,        0x00, 'H',  0,    'i',  0,    0x88, 0x90};
  EXPECT_EQ(stream, expected);
}

}  // namespace
