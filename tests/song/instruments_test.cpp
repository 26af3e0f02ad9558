// The instrument models, the instrument store and "Instruments.dat", track instrument lists,
// instrument levels and the instrument data file "idat".
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/files/folders.h"
#include "platform/text/text.h"
#include "project_fixture.h"
#include "shell/shutdown.h"
#include "shell/start_up.h"
#include "song/document_record.h"
#include "song/instrument_store.h"
#include "song/project_file.h"
#include "song/song_globals.h"

namespace song_test {
namespace {

// Returns the path that File_SharedPath builds for a file name, so the tests read, damage and
// delete the very file the store loads and saves. The UTF-16 buffer goes through UTF-8 on its way
// to a filesystem path.
std::filesystem::path SharedFile(const TCHAR* name) {
  TCHAR path[kFolderPathUnits] = {};
  File_SharedPath(path, name);
  return std::filesystem::path(Str_Utf16ToUtf8(path));
}

// The position in this table is the instrument id, and the store file holds its entries in the
// same order. The byte comparison and the offset arithmetic below both rest on that, so a name
// must not be moved or respelled here alone.
const char16_t* const kBuiltInNames[kTLBuiltInInstruments] = {
    u"Unset",        u"Voice",    u"F. Voice",   u"Piano",        u"Guitar",         u"E. Guitar",
    u"Dist. Guitar", u"Bass",     u"Dbl Bass",   u"Flute",        u"Trumpet",        u"Clarinet",
    u"Sax",          u"Violin",   u"Cello",      u"Bass (Synth)", u"Violin (Synth)", u"Cello (Synth)",
    u"Beep",         u"Drums",    u"Percussion", u"Piccolo",      u"Oboe",           u"Bassoon",
    u"French Horn",  u"Trombone", u"Tuba",       u"Violin I",     u"Violin II",      u"Viola"};

class InstrumentStoreTest : public ProjectTest {};

TEST_F(InstrumentStoreTest, InstrumentsDatAfterADefaultStartAndShutdown) {
  StartApplication();
  StopApplication();
  // The whole file is rebuilt by hand: a header of two 16-bit values, then 512 entries. An entry
  // is a name line and 12 bytes: three colour bytes, a zero byte, the option bits and the size.
  ByteWriter expected;
  expected.U16(2).U16(512);
  for (uint32_t id = 0; id < 512; ++id) {
    if (id < kTLBuiltInInstruments) {
      const RGBColor colour = TLDefaultInstrumentColour(id);
      // Colour channels are 16 bits wide in memory but one byte in the file, so just the high byte
      // is expected.
      expected.LineW(kBuiltInNames[id]).U8(colour.red >> 8).U8(colour.green >> 8).U8(colour.blue >> 8).U8(0);
      expected.U32(0).I32(id == 19 ? 10 : (id == 20 ? 13 : 6));
    } else {
      // A free slot still takes its place in the file, as an empty line and twelve zero bytes; an
      // entry's id is never written but follows from its position.
      expected.LineW(u"").Zeros(12);
    }
  }
  EXPECT_EQ(FirstDifference(ReadFileBytes(SharedFile(u"Instruments.dat")), expected.bytes), -1);
  // Shutdown freed the store.
  EXPECT_FALSE(TLInstrumentHasStoreEntry(3));
}

TEST_F(InstrumentStoreTest, BuiltInModelsColoursAndOrder) {
  const TLInstrumentModel* cello = TLGetInstrumentModel(14);
  ASSERT_NE(cello, nullptr);
  EXPECT_EQ(cello->lowestPitch, 36);
  EXPECT_EQ(cello->highestPitch, 67);
  EXPECT_EQ(cello->extendedHighestPitch, 81);
  EXPECT_EQ(cello->flags, 71u);
  EXPECT_EQ(cello->maxVibrato, 1.5f);
  EXPECT_EQ(TLGetInstrumentModel(3)->minDuration, 0.15f);
  // Id 30 is the first one past the built-in instruments: it has neither a model nor, in the
  // store, a name.
  EXPECT_EQ(TLGetInstrumentModel(30), nullptr);
  EXPECT_EQ(std::u16string(g_TLInstruments[4].name), u"Guitar");
  EXPECT_EQ(g_TLInstruments[30].name, nullptr);
  // The expected channels are the high bytes of the 16-bit values. Id 0 and 65535 share one grey,
  // while a free slot such as 30 gets a darker one.
  const struct {
    uint32_t id;
    int red, green, blue;
  } colours[] = {
      {0, 96, 96, 96}, {65535, 96, 96, 96}, {4, 186, 225, 255}, {23, 220, 35, 38}, {30, 64, 64, 64}};
  for (const auto& c : colours) {
    const RGBColor colour = TLDefaultInstrumentColour(c.id);
    EXPECT_EQ(colour.red >> 8, c.red) << c.id;
    EXPECT_EQ(colour.green >> 8, c.green) << c.id;
    EXPECT_EQ(colour.blue >> 8, c.blue) << c.id;
  }
  EXPECT_EQ(TLInstrumentOrderIndex(0), 0);
  EXPECT_EQ(TLInstrumentOrderIndex(1), 21);
  EXPECT_EQ(TLInstrumentOrderIndex(2), -1);
  // The twin of 13 is 14; an instrument without a twin, such as 3, gives 0.
  EXPECT_EQ(TLTwinInstrument(13), 14);
  EXPECT_EQ(TLTwinInstrument(3), 0);
  EXPECT_TRUE(TLIsPluckedInstrument(8));
  EXPECT_FALSE(TLIsPluckedInstrument(9));
}

TEST_F(InstrumentStoreTest, FindOrAddNamesNewInstrumentsAndSavesTheStore) {
  const auto file = SharedFile(u"Instruments.dat");
  // The file is removed first, so its absence after the lookup of a known name proves that the
  // lookup did not save.
  std::filesystem::remove(file);
  EXPECT_EQ(TLFindOrAddInstrument(u"Piano", RGBColor{}, 0, 0), 3);
  EXPECT_FALSE(std::filesystem::exists(file));  // a known name writes nothing
  // A new name takes the first free slot, 30, right after the built-in entries.
  EXPECT_EQ(TLFindOrAddInstrument(u"Theremin", RGBColor{0x1100, 0x2200, 0x3300}, 0, 5), 30);
  // The same name again returns the same id and leaves the entry as it was: the size stays 6, not
  // 9, and the option bits stay 5, not 0.
  EXPECT_EQ(TLFindOrAddInstrument(u"Theremin", RGBColor{}, 9, 0), 30);
  EXPECT_EQ(g_TLInstruments[30].size, 6);  // size 0: the default size of the slot
  EXPECT_EQ(g_TLInstruments[30].optionBits, 5u);
  // Entry 30 of the file: after the header and 30 built-in entries.
  const std::vector<uint8_t> bytes = ReadFileBytes(file);
  // Steps over the four header bytes, then over each entry: two bytes per character, four for the
  // line end and 12 of fixed data. "Unset" takes 2 * (5 + 2) + 12 = 26 bytes, so entry 1 starts at
  // byte 30.
  size_t at = 4;
  for (int id = 0; id < 30; ++id) at += 2 * (std::char_traits<char16_t>::length(kBuiltInNames[id]) + 2) + 12;
  const std::vector<uint8_t> entry30 =
      ByteWriter().LineW(u"Theremin").U8(0x11).U8(0x22).U8(0x33).U8(0).U32(5).I32(6).bytes;
  // This has to stop the test on a short file, because std::equal below reads as many bytes as
  // entry30 holds without checking the end of the file's bytes.
  ASSERT_GE(bytes.size(), at + entry30.size());
  EXPECT_TRUE(std::equal(entry30.begin(), entry30.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at)));
  // A full store takes no more names and changes nothing.
  for (int i = 31; i < 512; ++i) {
    // Fills the slots 31 to 511. Names are handed out in slot order, so each new one must get
    // exactly the next id.
    ASSERT_EQ(TLFindOrAddInstrument(Str_Utf8ToUtf16("I" + std::to_string(i)).c_str(), RGBColor{}, 1, 0), i);
  }
  EXPECT_EQ(TLFindOrAddInstrument(u"One too many", RGBColor{}, 1, 0), kTLNoInstrument);
  EXPECT_EQ(TLFindOrAddInstrument(u"", RGBColor{}, 1, 0), kTLNoInstrument);
}

TEST_F(InstrumentStoreTest, WorkerReadsTheStoreThatWasSaved) {
  TLFindOrAddInstrument(u"Theremin", RGBColor{0x1100, 0x2200, 0x3300}, 7, 5);
  // The store in memory is dropped, so whatever the checks below find can only have come from the
  // file.
  TLFreeInstrumentStore();
  EXPECT_TRUE(TLLoadInstrumentsDat());
  ASSERT_TRUE(TLInstrumentHasStoreEntry(30));
  EXPECT_EQ(std::u16string(g_TLInstruments[30].name), u"Theremin");
  EXPECT_EQ(g_TLInstruments[30].size, 7);
  EXPECT_EQ(g_TLInstruments[30].colour.blue, 0x3300);
  EXPECT_EQ(g_TLInstruments[19].size, 10);
  EXPECT_FALSE(TLInstrumentHasStoreEntry(31));
  // A damaged copy keeps the entries that read whole; a missing one is built from the models.
  auto bytes = ReadFileBytes(SharedFile(u"Instruments.dat"));
  // 200 bytes hold the entries 0 to 5, which end at byte 176. Entry 6, "Dist. Guitar", would run
  // to byte 216 and is cut.
  bytes.resize(200);
  WriteFileBytes(SharedFile(u"Instruments.dat"), bytes);
  TLLoadInstrumentsDat();
  EXPECT_TRUE(TLInstrumentHasStoreEntry(0));
  // Entry 29 was in memory before this load, so a load replaces the old store, and entries lost to
  // the damage are not filled in from the models.
  EXPECT_FALSE(TLInstrumentHasStoreEntry(29));
  std::filesystem::remove(SharedFile(u"Instruments.dat"));
  // False reports that no file was read, although the store is usable afterwards. The Theremin in
  // slot 30 is gone, since it existed only in the file.
  EXPECT_FALSE(TLLoadInstrumentsDat());
  EXPECT_TRUE(TLInstrumentHasStoreEntry(29));
  EXPECT_FALSE(TLInstrumentHasStoreEntry(30));
}

TEST_F(InstrumentStoreTest, TrackInstrumentLists) {
  AddTracks(2);
  // The result tells whether the request could be met, not whether the list grew: it is 1 for an
  // id already listed and for a free slot, and 0 for a track that does not exist or a full list.
  EXPECT_EQ(TLAddTrackInstrument(13, false, 0, -1), 1);
  EXPECT_EQ(TLAddTrackInstrument(13, false, 0, -1), 1);               // already listed: nothing added
  EXPECT_EQ(TLAddTrackInstrument(kTLNoInstrument, false, 0, -1), 1);  // "Unset"
  EXPECT_EQ(TLAddTrackInstrument(40, false, 0, -1), 1);               // a free store slot adds nothing
  EXPECT_EQ(TLAddTrackInstrument(3, false, 5, -1), 0);                // no such track
  // Four calls on this track returned 1 but left two entries: 13, and kTLNoInstrument stored as id
  // 0.
  ASSERT_EQ(g_TLTracks[0].instrumentCount, 2);
  EXPECT_EQ(g_TLTracks[0].instruments[1].instrumentId, 0);
  EXPECT_EQ(std::u16string(g_TLTracks[0].instruments[0].name), u"Violin");
  EXPECT_EQ(TLTrackInstrumentIndex(0, 0), 1);
  // An id that is not listed gives kTLNoInstrument in place of a list index, so a caller must test
  // for it before indexing.
  EXPECT_EQ(TLTrackInstrumentIndex(7, 0), kTLNoInstrument);
  // The current track's own colour wins over the store's; a missing id is near-black.
  g_TLTracks[0].instruments[0].colour = RGBColor{0x0100, 0x0200, 0x0300};
  // This call names no track: the colour comes from the current track's list, which here is track
  // 0's.
  EXPECT_EQ(TLGetInstrumentColour(13).blue, 0x0300);
  EXPECT_EQ(TLGetInstrumentColour(kTLNoInstrument).red, 0x2000);
  // A source track's entry gives the colour, size and option bits; the name comes from the store.
  g_TLTracks[0].instruments[0].size = 42;
  // The last argument is the source track; -1, as in the calls above, means there is none and the
  // store's values are used.
  EXPECT_EQ(TLAddTrackInstrument(13, false, 1, 0), 1);
  EXPECT_EQ(g_TLTracks[1].instruments[0].size, 42);
  EXPECT_EQ(g_TLTracks[1].instruments[0].colour.green, 0x0200);
  g_TLTracks[0].instruments[0].flags = 0x04;
  EXPECT_TRUE(TLIsTrackInstrumentLocked(13, 0));
  EXPECT_FALSE(TLIsTrackInstrumentLocked(0, 0));
  // The entry was marked locked just above, yet removal goes through: the lock bit does not
  // protect an entry here. The entries behind it move up, so id 0 goes from index 1 to index 0.
  TLRemoveTrackInstrument(13, false, 0);
  ASSERT_EQ(g_TLTracks[0].instrumentCount, 1);
  EXPECT_EQ(g_TLTracks[0].instruments[0].instrumentId, 0);
  TLAddBuiltInInstruments(1);
  EXPECT_EQ(g_TLTracks[1].instrumentCount, 30);  // 13 was there: the other 29 follow it
  // Adds 482 entries to the 30 present, which fills the list to 512. The filler id 600 lies
  // outside the store's ids.
  for (uint32_t i = 0; i < 512 - 30; ++i)
    g_TLTracks[1].instruments[g_TLTracks[1].instrumentCount++].instrumentId = 600;
  // Instrument 3 is already listed here, yet the result is 0 and not 1: a full list is refused
  // before the search for a duplicate.
  EXPECT_EQ(TLAddTrackInstrument(3, false, 1, -1), 0);  // a full list
  // With undo, adding and removing are unsaved changes of the project.
  g_TLProjectSaved = 1;
  // The second argument asks for undo. The saved flag is set again before the removal so that each
  // of the two operations has to clear it by itself.
  EXPECT_EQ(TLAddTrackInstrument(9, true, 0, -1), 1);
  EXPECT_EQ(g_TLProjectSaved, 0);
  g_TLProjectSaved = 1;
  TLRemoveTrackInstrument(9, true, 0);
  EXPECT_EQ(g_TLProjectSaved, 0);
}

TEST(InstrumentLevelTest, LevelToGain) {
  // There are 128 steps to a decibel, so 12800 is 100 dB, a gain of 1e5, and 20000 is held to
  // that. Negative levels land on quarter decibels: -16 is -0.125 dB but counts as -0.25, and
  // -7679, nearly -60 dB, counts as -60.25. At -7680 the gain is exactly zero.
  const struct {
    int32_t level;
    double gain;
  } cases[] = {{0, 1.0},
               {-7680, 0.0},
               {128, std::pow(10.0, 1.0 / 20.0)},
               {12800, 1e5},
               {20000, 1e5},
               {-16, std::pow(10.0, -0.25 / 20.0)},
               {-7679, std::pow(10.0, -60.25 / 20.0)}};
  // The tolerance is relative to the gain, so the row for silence allows no deviation at all.
  for (const auto& c : cases) EXPECT_NEAR(TLLevelToGain(c.level), c.gain, c.gain * 1e-6) << c.level;
}

// ---- The instrument data file --------------------------------------------------------------------

class InstrumentDataTest : public ProjectTest {
 protected:
  // A file of `version` with one group per id of `ids` (pitch 60 + i, tier 3, name "src") and one
  // description of two harmonics per group.
  std::vector<uint8_t> DataFile(uint32_t version, const std::vector<uint16_t>& ids) {
    // The layout follows the version: model records gain a field in version 2 and two more in 3,
    // groups carry an analysis up to version 5, and descriptions have phase offsets from version 4
    // and inharmonicity from version 5.
    ByteWriter w;
    w.U32(version);
    // Each of the 512 ids has a presence byte. Only id 40 is followed by a record, which shows
    // that the reader steps over one of the right length for the version.
    for (int id = 0; id < 512; ++id) {
      if (id != 40) {
        w.U8(0);
        continue;
      }
      // A model record: read past and ignored.
      w.U8(1).LineW(u"Kazoo").U8(60).U8(80).Zeros(7 * 4);
      if (version >= 2) w.U32(1);
      if (version >= 3) w.F32(0.0f).F32(0.0f);
    }
    w.U32(75).U32(kTLRecordFlags).U32(static_cast<uint32_t>(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i) {
      w.U8(static_cast<uint32_t>(60 + i)).U16(ids[i]).U8(3).LineW(u"src").F32(1.5f);
      if (version <= 5) w.Append(AnalysisRecord());
    }
    w.U32(static_cast<uint32_t>(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i) {
      w.U8(2).F32(1000.0f);
      if (version > 3) w.F32(0.25f);
      w.F32(500.0f);
      if (version > 3) w.F32(-0.5f);
      if (version >= 5) w.F32(0.125f);
      // The description refers to its group by index, so the groups must come first in the file.
      w.U32(static_cast<uint32_t>(i));
    }
    return w.bytes;
  }

  // The bytes come from the program's own writer, by way of a scratch file, so the fixture follows
  // the real record format. Repeated calls must give the same bytes, because a test below searches
  // a data file for them.
  std::vector<uint8_t> AnalysisRecord() {
    const auto path = File("record.bin");
    FILE* file = std::fopen(path.string().c_str(), "wb");
    TLNoteAnalysis* a = MakeAnalysis(6, 2, 330.0f);
    EXPECT_TRUE(TLWriteNoteAnalysis(file, a, kTLRecordFlags, false));
    // Closing flushes the record to disk; it has to happen before the file is read back.
    std::fclose(file);
    FreeAnalysis(a);
    return ReadFileBytes(path);
  }

  TLInstrumentDataRead Read(const std::vector<uint8_t>& bytes) {
    // Groups and descriptions of an earlier read are freed first, so the counts a test checks
    // belong to this file alone.
    TLFreeInstruments();
    const auto path = File("data.idat");
    WriteFileBytes(path, bytes);
    FILE* file = std::fopen(path.string().c_str(), "rb");
    const TLInstrumentDataRead read = TLReadInstrumentData(file);
    std::fclose(file);
    return read;
  }
};

TEST_F(InstrumentDataTest, VersionsFoldTwinIdsAndReadTheirDescriptionForms) {
  // One version for each form: 3 has an analysis but no phase offsets, 5 has an analysis and all
  // description fields, 7 has no analysis.
  for (const uint32_t version : {3u, 5u, 7u}) {
    SCOPED_TRACE(version);
    ASSERT_EQ(Read(DataFile(version, {2, 5, 8, 13, 1})), TLInstrumentDataRead::kComplete);
    ASSERT_EQ(g_TLTimbreGroupCount, 5);
    // The ids 2, 5 and 8 come back as 1, 4 and 7, while 13 and 1 stay. Folding does not merge
    // groups: the two that end up with id 1 remain separate.
    const int32_t ids[] = {1, 4, 7, 13, 1};
    for (int g = 0; g < 5; ++g) {
      EXPECT_EQ(g_TLTimbreGroups[g]->instrumentId, ids[g]);
      EXPECT_EQ(g_TLTimbreGroups[g]->pitch, 60 + g);
      EXPECT_EQ(g_TLTimbreGroups[g]->tier, 3);
      EXPECT_EQ(g_TLTimbreGroups[g]->analysis, nullptr);  // read and dropped
      EXPECT_EQ(std::u16string(g_TLTimbreGroups[g]->sourceName), u"src");
    }
    ASSERT_EQ(g_TLTimbreDescriptionCount, 5);
    const TLTimbreDescription& d = *g_TLTimbreDescriptions[4];
    EXPECT_EQ(d.harmonicCount, 2);
    EXPECT_EQ(d.levels[1], 500.0f);
    // Fields that a version does not store must read as zero, not as leftovers of the bytes around
    // them.
    EXPECT_EQ(d.phaseOffsets[1], version > 3 ? -0.5f : 0.0f);
    EXPECT_EQ(d.inharmonicity, version >= 5 ? 0.125f : 0.0f);
    EXPECT_EQ(d.groupIndex, 4);
  }
}

TEST_F(InstrumentDataTest, DamagedFilesKeepWhatReadWhole) {
  const std::vector<uint8_t> good = DataFile(7, {9, 3});
  // Counts back from the end: two descriptions of 25 bytes each (harmonic count, two pairs of
  // floats, inharmonicity, group index) and the four bytes of their count.
  const size_t descriptionsAt = good.size() - 2 * (1 + 2 * 8 + 4 + 4) - 4;
  auto withCount = [&](size_t at, uint32_t count) {
    std::vector<uint8_t> bytes = good;
    // Writes the count low byte first, as the file stores its 32-bit values.
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(count >> (8 * i));
    return bytes;
  };
  std::vector<uint8_t> cut = good;
  // The cut falls inside the group index of the second description, so the first one still reads
  // whole.
  cut.resize(good.size() - 3);
  std::vector<uint8_t> newer = good;
  newer[0] = 8;
  const size_t groupsAt = 4 + 511 + 1 + 2 * 7 + 2 + 2 + 28 + 4 + 8 + 8;  // after the model records, versions
  // Each row gives the result and what must survive it. With the false description count, two
  // whole descriptions follow, yet none is kept: a count the file cannot hold is refused before
  // any are read.
  const struct {
    const char* defect;
    std::vector<uint8_t> bytes;
    TLInstrumentDataRead read;
    int32_t groups;
    int32_t descriptions;
  } cases[] = {
      {"empty file", {}, TLInstrumentDataRead::kTruncated, 0, 0},
      {"version above 7", newer, TLInstrumentDataRead::kNewerVersion, 0, 0},
      {"last description cut", cut, TLInstrumentDataRead::kTruncated, 2, 1},
      {"description count beyond the file", withCount(descriptionsAt, 0x40000000),
       TLInstrumentDataRead::kTruncated, 2, 0},
      {"group count beyond the file", withCount(groupsAt, 0xFFFFFFFF), TLInstrumentDataRead::kTruncated, 0,
       0},
      {"no descriptions", withCount(descriptionsAt, 0), TLInstrumentDataRead::kComplete, 2, 0},
  };
  // The undamaged file must read completely first; otherwise the failures below would not show the
  // effect of the damage.
  ASSERT_EQ(Read(good), TLInstrumentDataRead::kComplete);
  for (const auto& c : cases) {
    EXPECT_EQ(Read(c.bytes), c.read) << c.defect;
    EXPECT_EQ(g_TLTimbreGroupCount, c.groups) << c.defect;
    EXPECT_EQ(g_TLTimbreDescriptionCount, c.descriptions) << c.defect;
  }
  // A version-5 group whose analysis does not read ends the reading: the groups before it stay.
  std::vector<uint8_t> broken = DataFile(5, {9, 3});
  const std::vector<uint8_t> record = AnalysisRecord();
  // The search begins late enough to pass over the first group's record, so the match is the
  // second group's. The first must stay intact for its group to be kept.
  const auto second = std::search(broken.begin() + static_cast<std::ptrdiff_t>(groupsAt + 4 + record.size()),
                                  broken.end(), record.begin(), record.end());
  // Without a match the writes below would go through the end iterator, so the test must stop
  // here.
  ASSERT_NE(second, broken.end());
  *(second + 8) = 0xFF;  // a frame count no file can hold
  *(second + 9) = 0xFF;
  *(second + 10) = 0xFF;
  *(second + 11) = 0x7F;
  EXPECT_EQ(Read(broken), TLInstrumentDataRead::kStoppedAtGroup);
  EXPECT_EQ(g_TLTimbreGroupCount, 1);
  // The descriptions stand after the groups in the file, so none are reached once a group stops
  // the reading.
  EXPECT_EQ(g_TLTimbreDescriptionCount, 0);
}

TEST_F(InstrumentDataTest, StartUpWithoutADataFileKeepsTheBuiltInModels) {
  TLInitInstruments(File("missing").u16string().c_str());
  EXPECT_EQ(g_TLTimbreGroupCount, 0);
  ASSERT_NE(TLGetInstrumentModel(29), nullptr);
  WriteFileBytes(File("given.idat"), DataFile(7, {13}));
  // The path is passed without its extension: "given" finds the file "given.idat". This second
  // start also shows that the data can be loaded after a start that found none.
  TLInitInstruments(File("given").u16string().c_str());
  EXPECT_EQ(g_TLTimbreGroupCount, 1);
  EXPECT_EQ(g_TLTimbreDescriptionCount, 1);
}

}  // namespace
}  // namespace song_test
