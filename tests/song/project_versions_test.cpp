// Hand-built project files of the older versions the reader accepts, and damaged files.
//
// `OldProject` writes a file the way a writer of that version laid it out: one track of two
// notes (the first with a three-frame analysis, the second without parts' analysis but with a
// notation entry), two bars, one instrument entry, and (from version 69) one group.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "audio/playback.h"
#include "platform/messages/messages.h"
#include "platform/text/text.h"
#include "song/document_record.h"
#include "song/project_fixture.h"
#include "song/rip_list.h"
#include "song/song_globals.h"
#include "song/track_editing.h"

namespace song_test {
namespace {

constexpr uint32_t kOldFlags = 740;
// "QTLProject", "Old Writer" and the version byte come before the track count.
constexpr size_t kTrackCountAt = 11 + 11 + 1;

struct OldProject {
  explicit OldProject(int32_t v) : version(v) {}
  int32_t version;
  bool backup = false;
  uint32_t flags = kOldFlags;
  int32_t ripId = 77;
  // When not empty: the instrument list (count and entries) in place of the default one.
  std::vector<uint8_t> instruments;
  // When not empty: the side-file marker and its blocks in place of the marker 255.
  std::vector<uint8_t> side;
  // The first frame of the first note's analysis record, and the times of the two bar lines.
  int32_t firstFrame = 0;
  float barTimes[2] = {1.0f, 2.0f};

  void Record(ByteWriter& w) const {
    const int32_t v = version;
    const int32_t n = 3;
    w.I32(720).I32(firstFrame).I32(firstFrame + n);
    if (v <= 60) {
      w.U8(1).U8(2);  // one component each, two harmonics
    } else {
      w.U8(2).U8(1).U8(1);
      if (v >= 62) w.U16(0);
    }
    if (v >= 58) w.U8(1);
    for (int f = 0; f < n; ++f) w.F32(220.0f + static_cast<float>(f));
    for (int f = 0; f < n; ++f) w.F32(440.0f);  // second series (divided by 2 up to 73)
    if (v >= 66) {
      w.I16(500).I16(-32768).U8(2);  // run-length: 500 three times
    } else {
      w.U8(0x80).U8(3);  // escape byte with the starting value 128 (-128 x 256)
    }
    for (int c = 0; c < 8; ++c) w.U16(c == 0 ? 5 : 0xFFFF).U8(c == 0 ? 3 : 0).U8(0).F32(0.5f);
    w.U8(0);
    if (v <= 61) w.U16(0);
    w.I32(-1);  // instrument identifier
    if (v <= 73) w.F32(2.0f);
    for (int h = 0; h < 2; ++h) {
      if (v <= 60) w.U8(0);
      w.I32(n);
      w.U8(static_cast<uint32_t>(h + 1));
      for (int f = 0; f < n; ++f) w.U16(static_cast<uint32_t>(100 * (h + 1) + f));
      w.U8(1);
      for (int f = 0; f < n; ++f) {
        if (v >= 57) {
          w.U32(static_cast<uint32_t>(1000 + f));
        } else {
          w.U16(10430);  // about one radian
        }
      }
      if (v <= 52) {
        w.F32(0.0f);
      } else {
        w.U8(1);
        for (int f = 0; f < n; ++f) w.F32(300.0f * static_cast<float>(h + 1));
      }
      if (v == 54 || v == 55) w.U8(0);
    }
    w.F32(0.0f);
    w.U8(0);
  }

  void NotationEntry(ByteWriter& w) const {
    w.U8(3).U8(1).Zeros(2).I32(2).I32(1).I32(0x101).U8(3).U8(2).Zeros(2).I32(1).U8(5).Zeros(3);
    if (version < 41) return;
    w.I32(2).U8('x').U8('y');
    w.I32(1);
    if (version >= 51) {
      for (int i = 1; i <= 7; ++i) w.I32(i);
    } else if (version >= 43) {
      for (int i = 1; i <= 4; ++i) w.I32(i * 10);
    } else {
      for (int i = 1; i <= 4; ++i) w.I16(-i);
    }
    w.U8(9);
  }

  void Note(ByteWriter& w, float start, float end, bool withAnalysis, bool notation) const {
    const int32_t v = version;
    w.F32(start).F32(end).F32(start).F32(end).F32(start).F32(end).F32(start).F32(end);
    w.U8(1).Zeros(3);
    w.F32(440.0f);
    if (v >= 67) {
      w.F32(69.5f);
    } else {
      w.U8(69).Zeros(3);
    }
    w.I32(180);
    if (v >= 68) w.I32(withAnalysis ? 12 : -1);
    if (withAnalysis) {
      Record(w);
    } else {
      w.I32(0);
    }
    w.Zeros(64);
    w.I32(-1).U8(0).Zeros(3);
    if (v >= 69) w.I32(notation ? 1 : 0);
    w.I32(notation ? 1 : -1);
    if (notation) NotationEntry(w);
    w.I32(-1);
    w.F32(0).F32(0).F32(0).F32(-1.0f);
    w.U16(0).U8(99).U8(1);
    if (v >= 52) {
      w.U32(0x10000);
    } else {
      w.U8(7);
    }
    w.U8(0).U8(0).U8(0);
  }

  void Instrument(ByteWriter& w) const {
    const int32_t v = version;
    if (v >= 72) {
      w.I16(-256);
    } else {
      w.U8(255);  // full level: 0 dB
    }
    w.U32(0x02);
    if (v >= 70) {
      w.U8(0x10).U8(0x20).U8(0x30).U8(0);
      w.LineW(u"Oboe");
      if (v >= 75) {
        w.U16(0xFFFF).I32(0).I32(0);
      } else if (v >= 73) {
        w.I32(8).I32(1);
      }
    }
  }

  std::vector<uint8_t> Build() const {
    const int32_t v = version;
    ByteWriter w;
    w.CString(backup ? "Backup" : "QTLProject").CString("Old Writer").U8(static_cast<uint32_t>(v));
    if (backup) w.Zeros(13);
    w.I32(1).U32(flags);
    if (v >= 59) {
      w.F32(0).Zeros(6).I16(1);
      if (v >= 63) w.I32(ripId);
      w.LineW(u"Piano");
    }
    if (v >= 42) w.U8(1);
    w.I32(2);
    Note(w, 0.0f, 0.5f, true, false);
    Note(w, 0.5f, 0.75f, false, true);
    if (v >= 42) w.I32(1);  // monophonic
    if (v >= 64) w.U16(1).I32(5).F32(1.0f).U8(1).U8(2).U8(1).LineW(u"worker text");
    if (v >= 41) w.I32(0);
    if (v >= 44) w.I32(0);
    w.I32(2).F32(barTimes[0]).F64(-1.0).F32(barTimes[1]).F64(-1.0);
    w.F32(0.0f);
    for (int i = 0; i < 128; ++i) w.U16(i < 5 ? u"Flute"[i] : 0);
    w.U8(0xFE).U16(6).U16(8).U8(0).U16(0xFFFF).Zeros(24);
    w.F64(256.0 / 44100.0).I32(256).F32(0).I32(200);
    w.F32(5.0f).F32(1.0f).F32(20.6f).F32(22050.0f).I32(256).I32(0);
    w.U16(1).U16(1).U32(44100).U32(88200).U16(2).U16(16).U16(0).Zeros(2);
    w.U8(0x02).U8(255);
    if (side.empty()) {
      w.U8(255);
    } else {
      w.Append(side);
    }
    w.I32(0);
    if (v <= 41) w.U8(1).Zeros(3).I32(1).I32(0);
    if (instruments.empty()) {
      w.U16(1);
      Instrument(w);
    } else {
      w.Append(instruments);
    }
    if (v >= 69) w.I32(1).I32(2).I32(0).I32(1).I32(0).I32(0);
    // Trailer.
    w.I32(1).I32(0);
    for (int i = 0; i < 6; ++i) w.I32(i);
    w.Zeros(12).F32(0.5f).I32(1).I32(2).I32(3).I32(4);
    w.I32(96);
    if (v >= 45) w.LineW(u"").LineW(u"").LineW(u"");
    w.I32(1).I32(1).I32(0).I32(4);
    w.I32(3).I32(50).F32(0.0f);
    w.I32(0).I32(0);
    w.F32(120.0f).I32(32);
    if (v >= 49) w.I32(0);
    if (v >= 50) w.U8(1).U8(1);
    return w.bytes;
  }
};

class ProjectVersionsTest : public ProjectTest {
 protected:
  // Opens the bytes as "old.qtl", with a rip of id 77 (another project's, with a score) in the
  // rip list.
  int32_t Open(const std::vector<uint8_t>& bytes, bool backupExpected = false) {
    const auto path = File("old.qtl");
    WriteFileBytes(path, bytes);
    const int32_t rip = TLAddRip(u"earlier", false, true);
    if (rip >= 0) {
      g_TLRips[rip].id = 77;
      Str_CopyPadded(g_TLRips[rip].scorePath, u"/elsewhere/earlier.opt", kTLRipPathUnits);
    }
    return TLOpenProject(Wide(path).c_str(), backupExpected, false, false, -1);
  }
  // The rip id the file keeps (versions 63 on) names the rip the project came from, which takes
  // the opened path; without one the project gets a rip of its own.
  void ExpectCurrentRip(int32_t v) {
    int32_t current = -1;
    for (int32_t i = 0; i < g_TLRipCount; ++i) {
      if (g_TLRips[i].id == g_CurrentProjectRipId) current = i;
    }
    ASSERT_GE(current, 0) << "no current project rip";
    EXPECT_EQ(g_CurrentProjectRipId == 77, v >= 63);
    EXPECT_EQ(std::u16string(g_TLRips[current].projectPath), Wide(File("old.qtl")));
  }
};

class OldVersionTest : public ProjectVersionsTest, public testing::WithParamInterface<int32_t> {};

TEST_P(OldVersionTest, ReadsTheSongOfThatVersion) {
  const int32_t v = GetParam();
  ASSERT_EQ(Open(OldProject(v).Build()), 0) << g_TLProjectDiagnostics.lastKey;
  EXPECT_EQ(g_TLProjectDiagnostics.reportCount, 0u);
  ASSERT_EQ(g_TLTrackCount, 1u);
  const TLTrack& track = g_TLTracks[0];
  ASSERT_EQ(track.lists[0].count, 2u);
  EXPECT_EQ(track.lists[0].monophonic, 1);
  EXPECT_EQ(track.barCount, 2u);
  EXPECT_FLOAT_EQ(track.barTimes[1], 2.0f);
  EXPECT_EQ(track.keySignature, -2);
  EXPECT_EQ(track.timeSigNumerator, 6);
  EXPECT_EQ(track.flags & 0x02, 0);  // cleared on reading
  EXPECT_EQ(std::u16string(track.instrumentName), u"Flute");
  EXPECT_EQ(g_TLSongTempo, TLGetSongTempo());  // the rhythm update replaces the stored 96
  EXPECT_EQ(g_TLSongWaveState.counters[5], 5);
  EXPECT_EQ(g_TLKeySetForAllTracks, 1);

  const TLNote& first = track.lists[0].notes[0];
  EXPECT_FLOAT_EQ(first.end, 0.5f);
  EXPECT_FLOAT_EQ(first.parts[0].pitch, v >= 67 ? 69.5f : 69.0f);
  EXPECT_EQ(first.parts[0].level, 180);
  EXPECT_EQ(first.flagWord, v >= 52 ? 0x10000u : 0u);
  ASSERT_NE(first.parts[0].analysis, nullptr);
  const TLNoteAnalysis* a = first.parts[0].analysis;
  EXPECT_EQ(a->endFrame, 3);
  EXPECT_EQ(a->harmonicCount, 2);
  EXPECT_FLOAT_EQ(a->fundamental[2], 222.0f);
  EXPECT_FLOAT_EQ(a->detectedFundamental[0], v <= 73 ? 220.0f : 440.0f);
  EXPECT_EQ(a->pan[2], v >= 66 ? 500 : -32768);
  EXPECT_EQ(a->instruments[0].instrumentId, 4);  // 5 is stored as 4
  EXPECT_EQ(a->harmonics[1]->number, 2);
  EXPECT_EQ(a->harmonics[1]->amplitudes[2], 202);
  if (v >= 57) {
    EXPECT_EQ(a->harmonics[0]->phases[1], 1001u);
  } else {
    uint32_t expected = 0;
    TLPackPhasePair(&expected, 10430 / 10430.21875, 10430 / 10430.21875);
    EXPECT_EQ(a->harmonics[0]->phases[1], expected);
  }
  // Up to 52 the frequencies follow from the fundamental; later files store them.
  EXPECT_FLOAT_EQ(a->harmonics[1]->frequencies[1], v <= 52 ? 2.0f * 221.0f : 600.0f);
  EXPECT_EQ(a->id, 1);

  const TLNote& second = track.lists[0].notes[1];
  EXPECT_EQ(second.parts[0].analysis, nullptr);
  ASSERT_EQ(second.notationCount, 1);
  const TLNotationPart& entry = second.notation[0];
  EXPECT_EQ(entry.stem, 1);  // the low byte of 0x101
  EXPECT_EQ(entry.tupletUnit, 5);
  if (v >= 41) {
    ASSERT_EQ(entry.dataLength, 2u);
    ASSERT_EQ(entry.itemCount, 1u);
    const int32_t* item = entry.items[0].values;
    if (v >= 51) {
      EXPECT_EQ(item[4], 5);
      EXPECT_EQ(item[6], 7);
    } else {
      EXPECT_EQ(item[0], v >= 43 ? 10 : -1);
      EXPECT_EQ(item[4], -1);
      EXPECT_EQ(item[5], item[0]);
      EXPECT_EQ(item[6], 0);
    }
    EXPECT_EQ(entry.extraFlag, 9);
  } else {
    EXPECT_EQ(entry.data, nullptr);
    EXPECT_EQ(entry.items, nullptr);
  }
  EXPECT_EQ(second.groupId, v >= 69 ? 1 : 0);
  EXPECT_EQ(track.noteGroups != nullptr, v >= 69);

  ASSERT_EQ(track.instrumentCount, 1u);
  EXPECT_EQ(std::u16string(track.instruments[0].name), u"Oboe");
  EXPECT_EQ(track.instruments[0].instrumentId, 22);  // looked up by name: the built-in "Oboe"
  EXPECT_EQ(track.instruments[0].level, v >= 72 ? -256 : 0);
  EXPECT_EQ(track.instruments[0].colour.green, 0x2000);
  EXPECT_EQ(track.instruments[0].size, v >= 73 && v < 75 ? 8 : 6);
  ExpectCurrentRip(v);
}

INSTANTIATE_TEST_SUITE_P(Versions, OldVersionTest, testing::Values(70, 72, 73, 75));

class OlderVersionTest : public ProjectVersionsTest, public testing::WithParamInterface<int32_t> {};

// Before version 70 the instrument entries held no names; the only entry (position 0) is
// dropped. Everything else reads as in the newer forms.
TEST_P(OlderVersionTest, ReadsNotesAnalysesAndNotation) {
  const int32_t v = GetParam();
  ASSERT_EQ(Open(OldProject(v).Build()), 0) << g_TLProjectDiagnostics.lastKey;
  const TLTrack& track = g_TLTracks[0];
  ASSERT_EQ(track.lists[0].count, 2u);
  EXPECT_EQ(track.instrumentCount, 0u);
  const TLNoteAnalysis* a = track.lists[0].notes[0].parts[0].analysis;
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->harmonics[1]->amplitudes[2], 202);
  EXPECT_FLOAT_EQ(a->detectedFundamental[0], 220.0f);
  EXPECT_FLOAT_EQ(a->harmonics[1]->frequencies[1], v <= 52 ? 2.0f * 221.0f : 600.0f);
  EXPECT_EQ(a->pan[0], v >= 66 ? 500 : -32768);
  EXPECT_FLOAT_EQ(track.lists[0].notes[0].parts[0].pitch, v >= 67 ? 69.5f : 69.0f);
  EXPECT_EQ(track.lists[0].notes[0].flagWord, v >= 52 ? 0x10000u : 0u);
  const TLNotationPart& entry = track.lists[0].notes[1].notation[0];
  if (v >= 41) {
    const int32_t* item = entry.items[0].values;
    EXPECT_EQ(item[0], v >= 51 ? 1 : (v >= 43 ? 10 : -1));
    EXPECT_EQ(item[4], v >= 51 ? 5 : -1);
  }
  EXPECT_EQ(track.lists[0].notes[1].groupId, v >= 69 ? 1 : 0);
  ExpectCurrentRip(v);
}

INSTANTIATE_TEST_SUITE_P(Versions, OlderVersionTest,
                         testing::Values(40, 41, 42, 51, 52, 54, 56, 57, 58, 60, 61, 62, 63, 64, 66, 67, 68,
                                         69));

TEST_F(ProjectVersionsTest, OldByteLevelsAndPositionsOfBuiltInInstruments) {
  // Version 65: three entries; position 0 dropped, position 1 (flags bit 0x01 clear) becomes the
  // built-in instrument at that position, position 2 with bit 0x01 set is dropped.
  OldProject project(65);
  project.instruments = ByteWriter().U16(3).U8(255).U32(0).U8(128).U32(0).U8(64).U32(1).bytes;
  ASSERT_EQ(Open(project.Build()), 0) << g_TLProjectDiagnostics.lastKey;
  const TLTrack& track = g_TLTracks[0];
  ASSERT_EQ(track.instrumentCount, 1u);
  EXPECT_EQ(std::u16string(track.instruments[0].name), u"Voice");
  EXPECT_EQ(track.instruments[0].instrumentId, 1);
  EXPECT_EQ(track.instruments[0].colour.red, 0x6000);  // the colour of position - 1, "Unset"
  // 128 / 255 is about -6 dB: 1/128 dB units.
  EXPECT_NEAR(track.instruments[0].level, 20.0 * std::log10(128.0 / 255.0) * 128.0, 1.0);
}

// Side files: under the flags 740 (0x80 set) only the "ssk" block follows the marker; plain it is
// copied, packed (0x100) its byte samples follow scaled to 16 bits.
TEST_F(ProjectVersionsTest, SideFilesAreCopiedIntoTheTrackWorkingFiles) {
  TCHAR path[kFolderPathUnits];
  ASSERT_TRUE(TLGetTrackFilePath(path, kFolderPathUnits, 0, u"ssk", 0));
  const std::filesystem::path ssk(Str_Utf16ToUtf8(path));

  OldProject plain(75);
  plain.side = ByteWriter().U8(0).I32(4).U8('W').U8('X').U8('Y').U8('Z').bytes;
  ASSERT_EQ(Open(plain.Build()), 0) << g_TLProjectDiagnostics.lastKey;
  EXPECT_EQ(ReadFileBytes(ssk), (std::vector<uint8_t>{'W', 'X', 'Y', 'Z'}));

  OldProject packed(75);
  packed.flags = kOldFlags | kTLRecordPackedSideFiles;
  packed.side = ByteWriter().U8(0).I32(2).I32(2).U8('A').U8('B').I32(32768).U8(0x80).U8(0xFF).bytes;
  ASSERT_EQ(Open(packed.Build()), 0) << g_TLProjectDiagnostics.lastKey;
  EXPECT_EQ(ReadFileBytes(ssk), (std::vector<uint8_t>{'A', 'B', 0, 0, 0x00, 0x7F}));

  // A block larger than the rest of the file fails the open.
  OldProject damaged(75);
  damaged.side = ByteWriter().U8(0).I32(1 << 20).bytes;
  EXPECT_EQ(Open(damaged.Build()), -1);
  EXPECT_STREQ(g_TLProjectDiagnostics.lastKey, "ER_TLQTLOpenError");
}

TEST_F(ProjectVersionsTest, BackupFileOpensWithoutBecomingTheProject) {
  OldProject project(75);
  project.backup = true;
  ASSERT_EQ(Open(project.Build(), false), 0) << g_TLProjectDiagnostics.lastKey;
  EXPECT_EQ(g_TLProjectPath[0], 0);
  EXPECT_EQ(g_TLRecentFiles[0][0], 0);
  EXPECT_NE(g_TLProjectName[0], 0);
}

// Damaged and refused files: each fails with its key, and the song stays usable.
TEST_F(ProjectVersionsTest, RefusedAndDamagedFilesReportAndLeaveAValidSong) {
  const std::vector<uint8_t> good = OldProject(75).Build();
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* key;
  };
  std::vector<Case> cases;
  cases.push_back({"version 76", OldProject(76).Build(), "ER_TLQTLVersionTooNew"});
  cases.push_back({"version 39", OldProject(39).Build(), "ER_TLQTLOpenError"});
  cases.push_back({"empty file", {}, "ER_TLQTLOpenError"});
  cases.push_back({"wrong magic", ByteWriter().CString("QTLProjekt").bytes, "ER_TLQTLOpenError"});
  cases.push_back(
      {"creator without end", ByteWriter().CString("QTLProject").Zeros(0).bytes, "ER_TLQTLOpenError"});
  {
    std::vector<uint8_t> tracks = good;
    tracks[kTrackCountAt] = 0xFF;  // track count far above the table
    cases.push_back({"track count", tracks, "ER_TLQTLOpenError"});
  }
  {
    // The trailer's first zero word is not 0: every track is read, then the open fails.
    std::vector<uint8_t> zeroWord = good;
    const size_t at = zeroWord.size() - (2 + 4 + 4 + 4 + 4 + 4);
    zeroWord[at] = 1;
    cases.push_back({"trailer zero word", zeroWord, "ER_TLQTLOpenError"});
  }
  for (size_t cut : {size_t{40}, size_t{200}, good.size() / 2, good.size() - 1}) {
    cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(cut)),
                     "ER_TLQTLOpenError"});
  }
  {
    // A note count claiming more notes than the file can hold.
    std::vector<uint8_t> notes = good;
    const size_t countAt = kTrackCountAt + 8 + 30 + 1;  // after the track header and list count
    notes[countAt + 2] = 0x01;                          // 65,536 + 2 notes
    cases.push_back({"note count", notes, "ER_TLQTLOpenError"});
  }
  {
    // A note time that is not a number (the first note's chord start).
    std::vector<uint8_t> infinite = good;
    const size_t timeAt = kTrackCountAt + 8 + 30 + 1 + 4;
    infinite[timeAt + 2] = 0x80;
    infinite[timeAt + 3] = 0x7F;
    infinite[timeAt] = infinite[timeAt + 1] = 0;
    cases.push_back({"infinite note time", infinite, "ER_TLQTLOpenError"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLResetProjectFileGlobals();
    EXPECT_EQ(Open(c.bytes), -1);
    EXPECT_STREQ(g_TLProjectDiagnostics.lastKey, c.key);
    EXPECT_EQ(g_TLProjectDiagnostics.reportCount, 1u);
    // Whatever stayed in the table is whole: every note can be freed and saved.
    for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
      EXPECT_LE(g_TLTracks[t].lists[0].count, 2u);
    }
    EXPECT_TRUE(TLSaveProject(Wide(File("after.qtl")).c_str(), true, false, false, -1));
  }
}

// A path that is not a readable project is reported, never refused without a word: a folder
// named like a project (the system's reason) and a file too large for any project (2 GiB,
// sparse here).
TEST_F(ProjectVersionsTest, FoldersAndHugeFilesAreReported) {
  const std::filesystem::path folder = File("folder.qtl");
  std::filesystem::create_directories(folder);
  const std::filesystem::path huge = File("huge.qtl");
  WriteFileBytes(huge, ByteWriter().CString("QTLProject").bytes);
  std::filesystem::resize_file(huge, std::uintmax_t{1} << 31);

  host::ui::UI_ResetForTests();
  EXPECT_EQ(TLOpenProject(Wide(folder).c_str(), false, false, false, -1), -1);
  TLResetProjectFileGlobals();
  EXPECT_EQ(TLOpenProject(Wide(huge).c_str(), false, false, false, -1), -1);
  EXPECT_STREQ(g_TLProjectDiagnostics.lastKey, "ER_TLQTLOpenError");
  const std::vector<host::ui::AlertRecord> alerts = host::ui::Headless_Alerts();
  ASSERT_EQ(alerts.size(), 2u);
  TCHAR prefix[64];
  Msg_LookupKey("ER_noopen_", prefix, 64);
  EXPECT_EQ(alerts[0].alert.message, std::u16string(prefix) + Wide(folder) + u": Is a directory (21)");
  std::filesystem::remove(huge);
  host::ui::UI_ResetForTests();
}

// Inputs the fuzzer found, which open: an analysis whose first frame is -1 (the value that also
// marks "no analysis") is a stored record and is kept; bar lines a fraction of a nanosecond apart
// give a tempo that does not fit an integer and is held at its largest value.
TEST_F(ProjectVersionsTest, FoundInputsThatOpen) {
  OldProject minusOne(75);
  minusOne.firstFrame = -1;
  ASSERT_EQ(Open(minusOne.Build()), 0) << g_TLProjectDiagnostics.lastKey;
  const TLNoteAnalysis* a = g_TLTracks[0].lists[0].notes[0].parts[0].analysis;
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->firstFrame, -1);
  EXPECT_EQ(a->harmonics[1]->amplitudes[2], 202);

  OldProject tinyBars(75);
  tinyBars.barTimes[0] = 1e-30f;
  tinyBars.barTimes[1] = 2e-30f;
  ASSERT_EQ(Open(tinyBars.Build()), 0) << g_TLProjectDiagnostics.lastKey;
  EXPECT_EQ(g_TLSongTempo, INT32_MAX);
}

// A file that ends inside a track's settings, just after a frame period that is not a number,
// and whole files with a frame length no time base gives: the open fails, and the track that
// stays in the song has no unusable frame period or length.
TEST_F(ProjectVersionsTest, TrackCutAfterABadFramePeriodKeepsAUsablePeriod) {
  std::vector<uint8_t> bytes = OldProject(75).Build();
  const double period = 256.0 / 44100.0;
  uint8_t pattern[8];
  std::memcpy(pattern, &period, sizeof pattern);
  const auto found = std::search(bytes.begin(), bytes.end(), std::begin(pattern), std::end(pattern));
  ASSERT_NE(found, bytes.end());
  const size_t at = static_cast<size_t>(found - bytes.begin());
  for (const double stored : {std::nan(""), -1.0, 1.0e300}) {
    SCOPED_TRACE(stored);
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(at + 8 + 2));
    std::memcpy(cut.data() + at, &stored, sizeof stored);
    EXPECT_EQ(Open(cut), -1);
    ASSERT_EQ(g_TLTrackCount, 1u);
    const double kept = g_TLTracks[0].framePeriod;
    EXPECT_TRUE(kept == 0.0 || (kept > 0.0 && kept <= 10.0)) << kept;
  }
  for (const uint32_t length : {0x40000000u, 3u, 65536u, 1u}) {
    SCOPED_TRACE(length);
    std::vector<uint8_t> damaged = bytes;
    std::memcpy(damaged.data() + at + 8, &length, sizeof length);
    TLResetProjectFileGlobals();
    EXPECT_EQ(Open(damaged), -1);
    EXPECT_STREQ(g_TLProjectDiagnostics.lastKey, "ER_TLQTLOpenError");
    ASSERT_EQ(g_TLTrackCount, 1u);
    EXPECT_EQ(g_TLTracks[0].frameLength, 0u);
  }
}

TEST_F(ProjectVersionsTest, TrailerZeroWordFailsAfterAllTracksWereRead) {
  std::vector<uint8_t> bytes = OldProject(75).Build();
  bytes[bytes.size() - (2 + 4 + 4 + 4 + 4 + 4)] = 1;
  EXPECT_EQ(Open(bytes), -1);
  EXPECT_EQ(g_TLTrackCount, 1u);
  EXPECT_EQ(g_TLTracks[0].lists[0].count, 2u);
}

}  // namespace
}  // namespace song_test
