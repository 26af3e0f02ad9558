// The Standard MIDI File reader: variable-length quantities, running status, system-exclusive
// and meta events, and the refusal of every malformed or truncated file.
#include "audio/smf_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/smf_fixture.h"

namespace {

using smf_test::Events;
using smf_test::File;

TEST(SmfReader, VariableLengthQuantities) {
  struct Case {
    std::vector<uint8_t> bytes;
    bool ok;
    uint32_t value;
    size_t used;
  };
  const Case cases[] = {
      {{0x00}, true, 0, 1},
      {{0x7F, 0x55}, true, 127, 1},
      {{0x81, 0x00}, true, 128, 2},
      {{0xC0, 0x80, 0x00}, true, 0x100000, 3},
      {{0xFF, 0xFF, 0xFF, 0x7F}, true, 0x0FFFFFFF, 4},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0x01}, false, 0, 0},  // a fifth byte is not allowed
      {{0x81}, false, 0, 0},                          // the bytes end inside the quantity
      {{}, false, 0, 0},
  };
  for (const Case& c : cases) {
    size_t pos = 0;
    uint32_t value = 99;
    EXPECT_EQ(TLReadMidiVarLen(c.bytes.data(), c.bytes.size(), &pos, &value), c.ok);
    if (c.ok) {
      EXPECT_EQ(value, c.value);
      EXPECT_EQ(pos, c.used);
    } else {
      EXPECT_EQ(pos, 0u);  // nothing consumed on failure
    }
  }
}

// A format 1 file with running status (also across a meta event and into the next chunk), an
// F0 and an F7 system-exclusive event, a 300-byte lyric, an unknown meta event and a chunk that
// is not a track chunk.
std::vector<uint8_t> RichFile() {
  std::vector<uint8_t> lyric(300, 'a');
  Events conductor;
  conductor.Tempo(0, 500000).TimeSignature(0, 3, 2).End(10);
  Events notes;
  notes.On(0, 60, 100)
      .Raw({0x10, 64, 90})  // running status: note on 64
      .At(0, {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7})
      .At(0, {0xF7, 0x02, 0x01, 0x02})
      .At(0, {0xFF, 0x7E, 0x01, 0x33})  // unknown meta type
      .At(5, {60, 0})                   // running status after meta and sysex: note on, velocity 0
      .Delta(0)
      .Raw({0xFF, 0x05, 0x82, 0x2C});  // lyric of 300 bytes
  std::vector<uint8_t> body = notes.Bytes();
  body.insert(body.end(), lyric.begin(), lyric.end());
  Events tail;
  tail.At(20, {0xC3, 5}).At(1, {0xE3, 0x00, 0x40}).End();
  body.insert(body.end(), tail.Bytes().begin(), tail.Bytes().end());
  Events third;
  third.Raw({0x00, 62, 70}).End();  // running status carried over from the chunk before
  File file(1, 3);
  file.Track(conductor).Chunk("XYZW", {1, 2, 3}).Chunk("MTrk", body).Track(third);
  return file.Bytes();
}

TEST(SmfReader, ListsEventsWithTicksRunningStatusAndPayloads) {
  SmfFile file;
  ASSERT_EQ(SmfParse(RichFile(), &file), SmfStatus::kOk);
  EXPECT_EQ(file.format, 1);
  EXPECT_EQ(file.division, 480);
  ASSERT_EQ(file.tracks.size(), 3u);
  const auto& conductor = file.tracks[0].events;
  ASSERT_EQ(conductor.size(), 3u);
  EXPECT_EQ(conductor[0].data1, kSmfMetaTempo);
  EXPECT_EQ(conductor[0].length, 3u);
  EXPECT_EQ(SmfPayload(file, conductor[0])[1], 0xA1);  // 0x07A120 = 500000
  EXPECT_EQ(file.tracks[0].endTick, 10u);

  const auto& notes = file.tracks[1].events;
  ASSERT_EQ(notes.size(), 10u);
  EXPECT_EQ(notes[1].status, 0x90);
  EXPECT_EQ(notes[1].data1, 64);
  EXPECT_EQ(notes[1].tick, 16u);
  EXPECT_EQ(notes[2].status, 0xF0);
  EXPECT_EQ(notes[2].length, 5u);
  EXPECT_EQ(notes[3].status, 0xF7);
  EXPECT_EQ(notes[3].length, 2u);
  EXPECT_EQ(notes[4].data1, 0x7E);
  EXPECT_EQ(notes[5].status, 0x90);  // running status survived the meta and sysex events
  EXPECT_EQ(notes[5].data1, 60);
  EXPECT_EQ(notes[5].data2, 0);
  EXPECT_EQ(notes[5].tick, 21u);
  EXPECT_EQ(notes[6].data1, 0x05);
  EXPECT_EQ(notes[6].length, 300u);  // skipped whole
  EXPECT_EQ(notes[7].status, 0xC3);
  EXPECT_EQ(notes[7].data1, 5);
  EXPECT_EQ(notes[7].tick, 41u);
  EXPECT_EQ(notes[8].status, 0xE3);
  EXPECT_EQ(notes[8].data2, 0x40);
  EXPECT_EQ(notes[9].data1, kSmfMetaEndOfTrack);

  ASSERT_EQ(file.tracks[2].events.size(), 2u);
  EXPECT_EQ(file.tracks[2].events[0].status, 0xE3);  // the pitch bend's running status
  EXPECT_EQ(file.tracks[2].events[0].data1, 62);
}

TEST(SmfReader, EventsAfterEndOfTrackAreNotRead) {
  Events events;
  events.On(0, 60, 100).End().Off(10, 60);
  SmfFile file;
  ASSERT_EQ(SmfParse(File(0, 1).Track(events).Bytes(), &file), SmfStatus::kOk);
  EXPECT_EQ(file.tracks[0].events.size(), 2u);
}

TEST(SmfReader, RefusesMalformedFiles) {
  const Events good = Events().On(0, 60, 100).Off(10, 60).End();
  struct Case {
    const char* defect;
    std::vector<uint8_t> bytes;
    SmfStatus status;
  };
  std::vector<uint8_t> headerSeven = File(1, 1).Bytes();
  headerSeven[7] = 7;
  std::vector<uint8_t> bigChunk = File(1, 1).Chunk("MTrk", good.Bytes(), 1000).Bytes();
  const Case cases[] = {
      {"empty", {}, SmfStatus::kNotMidi},
      {"RIFF instead of MThd", {'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 1, 0, 1, 1, 0}, SmfStatus::kNotMidi},
      {"header length 7", headerSeven, SmfStatus::kBadHeader},
      {"no track chunks", File(1, 0).Bytes(), SmfStatus::kBadHeader},
      {"division 0", File(1, 1, 0).Track(good).Bytes(), SmfStatus::kBadHeader},
      {"SMPTE with 0 ticks per frame", File(1, 1, 0xE700).Track(good).Bytes(), SmfStatus::kBadHeader},
      {"format 0 with two tracks", File(0, 2).Track(good).Track(good).Bytes(), SmfStatus::kBadHeader},
      {"chunk longer than the file", bigChunk, SmfStatus::kBadChunk},
      {"fewer track chunks than named", File(1, 2).Track(good).Bytes(), SmfStatus::kBadChunk},
      {"data byte without running status", File(1, 1).Track(Events().Raw({0, 60, 100})).Bytes(),
       SmfStatus::kBadEvent},
      {"note key above 127", File(1, 1).Track(Events().At(0, {0x90, 0x80, 100})).Bytes(),
       SmfStatus::kBadEvent},
      {"velocity above 127", File(1, 1).Track(Events().At(0, {0x90, 60, 0xC0})).Bytes(),
       SmfStatus::kBadEvent},
      {"meta length past the chunk", File(1, 1).Track(Events().At(0, {0xFF, 0x01, 0x05, 'a'})).Bytes(),
       SmfStatus::kBadEvent},
      {"sysex length past the chunk", File(1, 1).Track(Events().At(0, {0xF0, 0x7F, 1})).Bytes(),
       SmfStatus::kBadEvent},
      {"delta time runs out of the chunk", File(1, 1).Track(Events().Raw({0x81, 0x80})).Bytes(),
       SmfStatus::kBadEvent},
      {"event cut by the chunk's end", File(1, 1).Track(Events().At(0, {0x90, 60})).Bytes(),
       SmfStatus::kBadEvent},
      {"system common byte", File(1, 1).Track(Events().At(0, {0xF2, 1, 1})).Bytes(), SmfStatus::kBadEvent},
  };
  for (const Case& c : cases) {
    SmfFile file;
    EXPECT_EQ(SmfParse(c.bytes, &file), c.status) << c.defect;
    EXPECT_TRUE(file.tracks.empty()) << c.defect;
    EXPECT_TRUE(file.bytes.empty()) << c.defect;
  }
}

TEST(SmfReader, EveryTruncationIsRefused) {
  const std::vector<uint8_t> whole = RichFile();
  for (size_t size = 0; size < whole.size(); ++size) {
    SmfFile file;
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_NE(SmfParse(cut, &file), SmfStatus::kOk) << "cut at " << size;
    EXPECT_TRUE(file.tracks.empty());
  }
}

TEST(SmfReader, SmpteDivision) {
  EXPECT_EQ(SmfSmpteProduct(0xE728), 25u * 40u);  // -25 frames per second, 40 ticks per frame
  EXPECT_EQ(SmfSmpteProduct(0x01E0), 0u);         // ticks per quarter note
}

}  // namespace
