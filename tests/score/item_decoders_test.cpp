// Decoding packed score items into export codes: the tables, the range checks that throw, and
// the invalid tuplets that outside bytes can hold.
#include "score/objects/item_decoders.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/score_fixture.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/walk/niff_writer_error.h"

namespace {

// Packs one notation word into item bytes as stream version 5, the version the fixture sets. Where
// a test passes `Item(...).data()` straight to a decoder, the bytes live only until that full
// expression ends, so keep a named vector whenever they are read again or changed.
std::vector<uint8_t> Item(const std::string& word) {
  std::vector<uint8_t> bytes = score_test::StreamOf(word, 5, false);
  return bytes;
}

class ItemDecoders : public ::testing::Test {
 protected:
  // The stream version is a global that other tests can change, so it is set before each test to
  // the same 5 that `Item` packs with.
  void SetUp() override { g_ScoreStreamVersion = 5; }
};

TEST_F(ItemDecoders, Clefs) {
  struct Case {
    uint8_t bytes[2];
    int lines, shape, line, octave;
  };
  // The low three bits of the first byte are 1 in each row and the upper five hold the clef type:
  // 0x39 >> 3 is 7, the bass clef. The line count matters for percussion, where the same byte 0x51
  // gives line offset 0 on one line and 4 on five.
  const Case cases[] = {
      {{0x09, 0}, 5, 1, 2, 0},  // treble
      {{0x39, 0}, 5, 2, 6, 0},  // bass
      {{0x21, 0}, 5, 3, 4, 0},  // alto
      {{0x51, 0}, 1, 4, 0, 0},  // percussion on a one-line staff
      {{0x51, 0}, 5, 4, 4, 0},  // percussion on five lines
      {{0x41, 0}, 6, 6, 6, 0},  // TAB
      {{0x09, 1}, 5, 1, 2, 2},  // octave byte 1 -> code 2
      {{0x09, 6}, 5, 1, 2, 2},  // octave byte 6 -> code 2
  };
  for (const Case& c : cases) {
    const ClefCodes clef = DecodeClef(c.bytes, c.lines);
    EXPECT_EQ(clef.shape, c.shape);
    EXPECT_EQ(clef.lineOffset, c.line);
    EXPECT_EQ(clef.octave, c.octave);
  }
  // 0x59 >> 3 is type 11, which is refused. A valid treble byte is refused too when the staff has
  // zero lines.
  const uint8_t type11[2] = {0x59, 0};
  EXPECT_THROW(DecodeClef(type11, 5), CNiffWriterError);
  const uint8_t treble[2] = {0x09, 0};
  EXPECT_THROW(DecodeClef(treble, 0), CNiffWriterError);
  // TAB (shape 6) counts as pitched, percussion (shape 4) does not.
  EXPECT_TRUE(IsPitchedClefShape(6));
  EXPECT_FALSE(IsPitchedClefShape(4));
}

TEST_F(ItemDecoders, KeysAndTimes) {
  // The bytes for three sharps and three flats differ only in bit 3. In the export code sharps
  // keep their count while three flats become 7 + 3 = 10; the top bit of 0xBA adds only the hidden
  // flag.
  const uint8_t threeSharps = 0x3A, threeFlats = 0x32, hidden = 0xBA, none = 0x02;
  EXPECT_EQ(DecodeKeySignature(&threeSharps), 3);
  EXPECT_EQ(DecodeKeySignature(&threeFlats), 10);
  EXPECT_EQ(DecodeKeySignature(&hidden), 3 | kKeyHiddenFlag);
  EXPECT_EQ(DecodeKeySignature(&none), 0);

  const std::vector<uint8_t> sixEight = Item("time:6/8");
  const TimeSignatureItem t = DecodeTimeSignature(sixEight.data());
  EXPECT_TRUE(t.signature.SameForm(FileExporting::CTimeSig(6, 8)));
  EXPECT_FALSE(t.hidden);
  const TimeSignatureItem common = DecodeTimeSignature(Item("time:4/4c").data());
  EXPECT_EQ(common.signature.Symbol(), 1);
  EXPECT_TRUE(DecodeTimeSignature(Item("time:2/4x").data()).hidden);
  EXPECT_TRUE(DecodeTimeSignature(Item("time:2/4i").data()).extra);
}

TEST_F(ItemDecoders, ChordsAndHeads) {
  // A double-dotted eighth is 1/8 + 1/16 + 1/32 = 7/32. That stays in `written` even for a grace
  // chord, whose `duration` is zero.
  const std::vector<uint8_t> dotted = Item("e:..16,20/6:v2g");
  const ChordHeader h = DecodeChordHeader(dotted.data());
  EXPECT_EQ(h.voice, 2);
  EXPECT_EQ(h.headCount, 2);
  EXPECT_EQ(h.dots, 2);
  EXPECT_TRUE(h.grace);
  EXPECT_EQ(h.written, CBeatCounter(7, 32));
  EXPECT_FALSE(h.duration.IsNonZero());  // grace chords take no time
  EXPECT_EQ(DecodeChordHeader(Item("q:..16").data()).duration, CBeatCounter(7, 16));
  EXPECT_EQ(DecodeChordHeader(Item("b:16").data()).duration, CBeatCounter(2, 1));
  EXPECT_EQ(DecodeChordHeader(Item("h:16").data()).noteheadShape, 3);

  // `DecodeNoteHead` takes the head's index in stored order, so 1 is the head written as 20, the
  // one with the double accidental; it lies at position 20 - 12 = 8.
  const NoteHeadRecord sharpNatural = DecodeNoteHead(dotted.data(), 1);
  EXPECT_EQ(sharpNatural.position, 8);
  EXPECT_EQ(sharpNatural.accidental, 7);
  EXPECT_EQ(sharpNatural.secondary, 4);
  // `DecodeChordHeads` returns the heads from the highest position down, whatever their stored
  // order: 12, 20, 16 come back as 8, 4, 0.
  const std::vector<NoteHeadRecord> heads = DecodeChordHeads(Item("q:12,20,16").data(), false, 5);
  ASSERT_EQ(heads.size(), 3u);
  EXPECT_EQ(heads[0].position, 8);
  EXPECT_EQ(heads[1].position, 4);
  EXPECT_EQ(heads[2].position, 0);

  std::vector<uint8_t> bad = Item("q:16");
  // The value code sits in bits 2 to 5 of byte 1; the mask clears just those bits, so the bad code
  // is the only change to the item.
  bad[1] = static_cast<uint8_t>((bad[1] & ~0x3C) | 9 << 2);  // value code 9
  EXPECT_THROW(DecodeChordHeader(bad.data()), CNiffWriterError);
  bad = Item("q:16");
  bad[4] |= 3;  // notehead style 3
  EXPECT_THROW(DecodeChordHeader(bad.data()), CNiffWriterError);
}

TEST_F(ItemDecoders, TabHeads) {
  std::vector<uint8_t> chord = Item("q:3");
  // Heads start at byte 5, after the five header bytes. The top three bits hold the string counted
  // from the lowest, the low five the fret.
  chord[5] = static_cast<uint8_t>(2 << 5 | 3);  // third string, fret 3
  const NoteHeadRecord six = DecodeTabHead(chord.data(), 0, 6);
  EXPECT_EQ(six.string, 2);
  EXPECT_EQ(six.fret, 3);
  EXPECT_EQ(six.semitone, 29);
  // The same head byte sounds an octave lower on four strings: semitone 17 against 29. The MIDI
  // notes below are these semitones plus 24.
  EXPECT_EQ(DecodeTabHead(chord.data(), 0, 4).semitone, 17);
  EXPECT_EQ(GetTabHeadMidiNote(chord.data(), 0, 6), 53);  // D3 string, fret 3: F3
  EXPECT_EQ(GetTabHeadMidiNote(chord.data(), 0, 4), 41);  // bass D2 string, fret 3: F2
  chord[5] = 0;                                           // lowest string, open
  EXPECT_EQ(GetTabHeadMidiNote(chord.data(), 0, 6), 40);
  EXPECT_EQ(GetTabHeadMidiNote(chord.data(), 0, 4), 28);
  chord[5] = static_cast<uint8_t>(6 << 5);  // a seventh string
  EXPECT_THROW(DecodeTabHead(chord.data(), 0, 6), CNiffWriterError);
  // For the same bad string `DecodeTabChord` does not throw: it leaves the head out and returns
  // -1, not played, for all six strings.
  EXPECT_EQ(DecodeTabChord(chord.data(), 6), std::vector<int>(6, -1));
}

TEST_F(ItemDecoders, Rests) {
  // The second argument is the bar's length. A whole rest takes that length, 3/4 here and 1/1
  // below, while the dotted eighth keeps its own 1/8 + 1/16 = 3/16.
  const CBeatCounter threeFour(3, 4);
  const RestRecord whole = DecodeRest(Item("r:w").data(), threeFour);
  EXPECT_EQ(whole.duration, threeFour);
  EXPECT_EQ(whole.restClass, 2);
  EXPECT_EQ(DecodeRest(Item("r:w").data(), CBeatCounter(1, 1)).duration, CBeatCounter(1, 1));
  const RestRecord dotted = DecodeRest(Item("r:e.").data(), threeFour);
  EXPECT_EQ(dotted.duration, CBeatCounter(3, 16));
  EXPECT_EQ(dotted.restClass, 5);
  const RestRecord bars = DecodeRest(Item("R:35").data(), threeFour);
  EXPECT_TRUE(bars.multiBar);
  EXPECT_EQ(bars.count, 35);
  EXPECT_EQ(bars.restClass, kNiffRestClassMultiBar);
  // The duration is that of a single bar; the 35 bars are found only in `count`.
  EXPECT_EQ(bars.duration, threeFour);
}

TEST_F(ItemDecoders, BeamsArticulationsOrnamentsPedals) {
  std::vector<uint8_t> chord = Item("e:16");
  // Bit 6 marks a beamed chord and bit 7 the start of a group; the second bit counts only together
  // with the first.
  chord[4] |= 0xC0;
  BeamInfo beam = DecodeBeam(chord.data());
  EXPECT_TRUE(beam.beamed);
  EXPECT_TRUE(beam.groupStart);
  chord[4] = static_cast<uint8_t>((chord[4] & 0x3F) | 0x80);  // group bit without the beam bit
  beam = DecodeBeam(chord.data());
  EXPECT_FALSE(beam.groupStart);
  chord[2] = 5 << 5;
  chord[3] = 0x41;
  EXPECT_EQ(DecodeArticulations(chord.data()), 8 | 2 | 0x400);
  chord[2] = 7 << 5;
  chord[3] = 0;
  EXPECT_EQ(DecodeArticulations(chord.data()), 0);
  const uint8_t trill[5] = {0x66, 0, 0, 0, 0};
  // Byte 3 selects the ornament. A value past the table gives 0, no ornament, and does not throw.
  const uint8_t past[5] = {0x66, 0, 0, 9, 0};
  const uint8_t release[5] = {0x56, 0, 0, 1, 0};
  EXPECT_EQ(DecodeOrnament(trill), 7);
  EXPECT_EQ(DecodeOrnament(past), 0);
  EXPECT_EQ(DecodePedal(release), 2);
  EXPECT_EQ(DecodePedal(trill), 1);
}

// Tuplet bytes come from score files: no count, no unit and no span give an invalid tuplet
// (error 1/4), never a zero denominator or a division by zero.
TEST_F(ItemDecoders, Tuplets) {
  // The span counts 128ths of a whole note: 0x20 is 32/128 = 1/4. Byte 3 holds the bracket bit and
  // the count 3, and unit byte 0x0F means (15 + 1)/128 = 1/8. The factor is span over ratio: 1/4
  // divided by 3/8 is 2/3.
  const uint8_t triplet[5] = {0x06, 0x20, 0x40, 0x83, 0x0F};
  const TupletRecord t = DecodeTuplet(triplet);
  EXPECT_TRUE(t.ratio.SameForm(FileExporting::CTimeSig(3, 8)));
  EXPECT_EQ(t.span, CBeatCounter(1, 4));
  EXPECT_EQ(t.Factor(), CBeatCounter(2, 3));
  EXPECT_TRUE(t.bracket);
  EXPECT_EQ(t.voice, 1);
  // The low bits of byte 2 continue the span, so 0x01 there is 256/128 = 2. Unit byte 0 is 1/128,
  // and 2 divided by 127/128 is 256/127.
  const uint8_t wide[5] = {0x06, 0x00, 0x01, 127, 0};  // 127 in the time of two
  EXPECT_EQ(DecodeTuplet(wide).Factor(), CBeatCounter(256, 127));
  const uint8_t invalid[][5] = {
      {0x06, 0x20, 0x00, 0x00, 0x0F},  // count 0
      {0x06, 0x20, 0x00, 0x80, 0x0F},  // count 0 behind the bracket bit
      {0x06, 0x20, 0x00, 0x03, 0x80},  // unit byte 128
      {0x06, 0x20, 0x00, 0x03, 0xFF},  // unit byte 255
      {0x06, 0x00, 0x00, 0x03, 0x0F},  // no span
  };
  for (const auto& bytes : invalid) {
    // Caught by hand because the error's code and subcode are checked as well as its type.
    // `ADD_FAILURE` does not end the test, so the remaining rows still run.
    try {
      DecodeTuplet(bytes);
      ADD_FAILURE() << "accepted an invalid tuplet";
    } catch (const CNiffWriterError& error) {
      EXPECT_EQ(error.code, 1);
      EXPECT_EQ(error.subCode, kNiffSubCodeInvalidTuplet);
    }
  }
  // Slurs pack span and voice as tuplets do: 0x40 is 64/128 = 1/2, and the top two bits of byte 2
  // give voice 2.
  const uint8_t slur[5] = {0x0E, 0x40, 0x80, 0, 0};
  const SlurRecord s = DecodeSlur(slur);
  EXPECT_EQ(s.length, CBeatCounter(1, 2));
  EXPECT_EQ(s.voice, 2);
}

TEST_F(ItemDecoders, Texts) {
  // Positions come back multiplied by 5 and the opening by 10.
  const HairpinCodes h = DecodeHairpin(Item("cresc:10,-2,30,5,3").data());
  EXPECT_EQ(h.startX, 50);
  EXPECT_EQ(h.startY, -10);
  EXPECT_EQ(h.endX, 150);
  EXPECT_EQ(h.endY, 25);
  EXPECT_EQ(h.opening, 30);
  EXPECT_THROW(DecodeHairpin(Item("text:ab").data()), CNiffWriterError);  // too short

  // Repeat ending: placement, bar span, then the text; the last digit wins.
  const std::vector<uint8_t> ending = Item("raw:67,0a,00,00,00,02,31,00,2c,00,33,00");
  const RepeatEnding e = DecodeRepeatEnding(ending.data());
  EXPECT_EQ(e.number, 3);
  EXPECT_EQ(e.barSpan, 2);
  EXPECT_EQ(DecodeRepeatEnding(Item("raw:67,03,00,00,00,01").data()).number, 1);
  const SegnoCoda segno = DecodeSegnoCodaText(Item("raw:57,06,00,00,00,53,00,2e,00").data());
  EXPECT_EQ(segno.kind, 1);
  EXPECT_EQ(segno.text, u"S.");
  int first = 0;
  int second = 0;
  // Both kinds are 16-bit little-endian values, from bytes 3 and 5: 20,01 is 0x0120 = 288.
  GetTextKindPair(Item("raw:87,04,00,10,00,20,01").data(), &first, &second);
  EXPECT_EQ(first, 16);
  EXPECT_EQ(second, 288);
}

TEST_F(ItemDecoders, ChordSymbolsAndFrames) {
  std::vector<uint8_t> chord = Item("raw:77,07,00,00,00,00,00,00,00,00");
  ChordText_SetSymbol(chord.data(), true, 0, 12, 10);
  const ChordSymbolCodes codes = DecodeChordSymbol(chord.data());
  EXPECT_EQ(codes.root, 0);
  EXPECT_EQ(codes.type, 12);
  EXPECT_EQ(codes.bass, 10);
  EXPECT_TRUE(IsChordSymbolShown(chord.data()));
  EXPECT_FALSE(IsChordGridShown(chord.data()));
  EncodeChordSymbol(chord.data(), 16, 49, 3);
  EXPECT_EQ(DecodeChordSymbol(chord.data()).type, 49);
  char letter = 0;
  // Starts at a value the call must overwrite, so the 0 expected for C cannot be a leftover.
  int alteration = 9;
  GetChordKeyName(0, &letter, &alteration);
  EXPECT_EQ(letter, 'C');
  EXPECT_EQ(alteration, 0);
  GetChordKeyName(15, &letter, &alteration);
  EXPECT_EQ(letter, 'B');
  EXPECT_EQ(alteration, -1);
  EXPECT_THROW(GetChordKeyName(17, &letter, &alteration), CNiffWriterError);

  GuitarFrame frame;
  frame.baseFret = 3;
  // 7 marks a string that is not played and 0 an open one.
  const int strings[6] = {7, 0, 2, 2, 1, 0};
  std::copy(strings, strings + 6, frame.strings);
  EXPECT_FALSE(EncodeGuitarFrame(chord.data(), frame));  // the diagram is not shown
  const uint8_t none[7] = {0, 0, 0, 0, 0, 0, 0};
  // Passing true turns the diagram on; until then `EncodeGuitarFrame` returns false. The symbol
  // set above shares the item and must survive both calls.
  ChordText_SetFrets(chord.data(), true, none);
  ASSERT_TRUE(EncodeGuitarFrame(chord.data(), frame));
  const GuitarFrame back = DecodeGuitarFrame(chord.data());
  EXPECT_EQ(back.baseFret, 3);
  for (int s = 0; s < 6; ++s) EXPECT_EQ(back.strings[s], strings[s]);
  EXPECT_EQ(DecodeChordSymbol(chord.data()).root, 16);  // the symbol stays
}

}  // namespace

namespace {

// A TAB chord rewritten with another number of heads moves the items behind it and the page
// starts after it.
TEST(TabChords, EncodeRewritesTheStream) {
  // Head 35 is 1 << 5 | 3, string 1 at fret 3, so the chord starts with two heads.
  score_test::ScoreFixture().TabStaff(u"Guitar", "q:3,35 | / // q:5 | / //").Apply();
  StaffStream& stream = g_ScoreDocument.staves[1];
  const int32_t length = stream.length;
  const int32_t secondPage = g_ScorePageStarts[1].offsets[1];
  EXPECT_EQ(DecodeTabChord(stream.bytes, 6), (std::vector<int>{3, 3, -1, -1, -1, -1}));
  // Five played strings replace two heads at one byte each, so the stream and the second page's
  // start both move by 3.
  ASSERT_TRUE(EncodeTabChord(1, 0, {0, 2, 2, 1, 0, -1}));
  EXPECT_EQ(stream.length, length + 3);
  EXPECT_EQ(g_ScorePageStarts[1].offsets[1], secondPage + 3);
  EXPECT_EQ(DecodeTabChord(stream.bytes, 6), (std::vector<int>{0, 2, 2, 1, 0, -1}));
  EXPECT_TRUE(WalkScoreStream(stream.bytes, static_cast<size_t>(stream.length), 5, nullptr));
  // Strings missing from the list count as not played. One head is left, so the length is one
  // below the original, not below the previous rewrite.
  ASSERT_TRUE(EncodeTabChord(1, 0, {-1, 7}));
  EXPECT_EQ(stream.length, length - 1);
  EXPECT_EQ(g_ScorePageStarts[1].offsets[1], secondPage - 1);
  EXPECT_EQ(DecodeTabChord(stream.bytes, 6), (std::vector<int>{-1, 7, -1, -1, -1, -1}));
  // The chord now fills bytes 0 to 5, five of header and one head, so offset 6 is the item behind
  // it.
  EXPECT_FALSE(EncodeTabChord(1, 6, {1}));  // not a chord
  EXPECT_FALSE(EncodeTabChord(0, 0, {1}));
}

}  // namespace
