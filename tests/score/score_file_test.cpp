// The score file: byte-exact round trips in every written version, a golden file built from the
// format's tables, refusal of damaged files with the open score kept, and safe saving.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>

#include "common/written_files.h"
#include "platform/messages/messages.h"
#include "score/files/score_closing.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score_test_base.h"

namespace score_test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Three staves over three pages of two systems, with objects of every kind.
ScoreFixture ThreePageScore(int version) {
  ScoreFixture f;
  f.Version(version)
      .Staff(u"Flute 1",
             "clef:treble key:+2 time:3/4 q:16,20 r:q e:18 e:19 | text:dolce q:.17 r:e | / "
             "q:16 q:17 q:18 | cresc:9,-3,41,5,3 h:.15 :| / // "
             "|: q:14 tuplet q:15 slur e:16 e:17 | page:Allegro@3001,151 R:4 | / pedal w:16 || / // "
             "q:16 q:17 trill q:18 | coda / lyric:la-la w:20 |] / //")
      .Staff(u"Violoncello",
             "clef:bass time:3/4 h:.10 | h:.9 | / R:2 | / // "
             "w:8 | key:-3h w:9 | / w:10 || / // "
             "h:.11 | / h:.12 |] / //")
      .TabStaff(u"Guitar",
                "clef:tab6 time:3/4 q:3/2,5/1 r:h | / R:2 | / // R:2 | / R:2 | / // R:1 | / R:1 | / //")
      .PageData(3);
  return f;
}

class ScoreFileTest : public ScoreTest {
 protected:
  // Writes the document normally and gives the file's bytes.
  Bytes Save(const std::string& name, bool backup = false) {
    const fs::path path = File(name);
    EXPECT_TRUE(WriteScoreFile(U16(path).c_str(), backup, backup, false));
    return ReadBytes(path);
  }
  bool Open(const fs::path& path, bool quiet = false, bool backup = false) {
    return ReadScoreFile(U16(path).c_str(), quiet, backup);
  }
};

TEST_F(ScoreFileTest, WriteReadWriteIsByteEqualInVersions2And5) {
  for (int version : {2, 5}) {
    ThreePageScore(version).Apply();
    ASSERT_EQ(g_ScorePageCount, 3);
    const Bytes first = Save("first.opt");
    ResetScoreDocumentForTests();
    ASSERT_TRUE(Open(File("first.opt"))) << version;
    EXPECT_EQ(g_ScoreStreamVersion, version);
    EXPECT_EQ(g_StaffCount, 4);
    EXPECT_EQ(g_ScorePageCount, 3);
    EXPECT_EQ(g_ScoreCurrentPage, 1);
    EXPECT_FALSE(g_ScoreEditLocked) << "the page's data came back with its check id";
    const Bytes second = Save("second.opt");
    EXPECT_EQ(first, second) << "version " << version;
  }
}

TEST_F(ScoreFileTest, BackupFormRoundTripKeepsVersion4AndPinsTheClockBytes) {
  ThreePageScore(4).Apply();
  const Bytes first = Save("first.bak", true);
  ASSERT_GT(first.size(), 40u);
  EXPECT_EQ(Bytes(first.begin(), first.begin() + 7), Bytes({'B', 'a', 'c', 'k', 'u', 'p', 0}));
  // After magic, creator and version: a zero byte, then k times the centisecond clock.
  const size_t extension = 7 + 21 + 1;
  const int centiseconds = 700;  // the pinned clock: 7 s
  EXPECT_EQ(first[extension], 0);
  for (int k = 1; k <= 12; ++k) EXPECT_EQ(first[extension + k], static_cast<uint8_t>(k * centiseconds)) << k;

  ResetScoreDocumentForTests();
  ASSERT_TRUE(Open(File("first.bak"), true, true));
  EXPECT_EQ(g_ScoreStreamVersion, 4) << "a quiet read keeps the file's version";
  EXPECT_EQ(Save("second.bak", true), first);
}

TEST_F(ScoreFileTest, Version4FileIsTakenAsVersion5AndVersion2StaysVersion2) {
  ThreePageScore(4).Apply();
  Save("four.opt");
  ResetScoreDocumentForTests();
  ASSERT_TRUE(Open(File("four.opt")));
  EXPECT_EQ(g_ScoreStreamVersion, 5);
  EXPECT_EQ(Save("five.opt")[30], 5);

  // A version-2 document writes its new-style objects in their old forms.
  ScoreFixture().Version(2).Staff(u"Fl\u00fcte", "q:16:v3 pedal coda key:+1h / //").Apply();
  const Bytes two = Save("two.opt");
  EXPECT_EQ(two[30], 2);
  const Bytes name = {'F', 'l', 0x9F, 't', 'e', 0};  // Mac OS Roman u-umlaut
  EXPECT_NE(std::search(two.begin(), two.end(), name.begin(), name.end()), two.end());
  ResetScoreDocumentForTests();
  ASSERT_TRUE(Open(File("two.opt")));
  EXPECT_EQ(std::u16string(g_ScoreDocument.staffNames[1]), u"Fl\u00fcte");
  // Voice 3 read up from version 2 becomes voice 0; the pedal is a placeholder; the coda gap a bar
  // line; the hidden key shown.
  EXPECT_EQ(StreamBytes(1), Bytes({0x0C, 0x14, 0x00, 0x00, 0x00, 16, 0xFE, 0x10, 0x00, 0x00, 0x00, 0x00, 0x1A,
                                   0x80, 0x88, 0x90}));
}

// A score file built byte by byte from the format's tables.
Bytes GoldenFile() {
  Bytes b;
  auto u8 = [&](int v) { b.push_back(static_cast<uint8_t>(v)); };
  auto u16 = [&](int v) {
    u8(v);
    u8(v >> 8);
  };
  auto u32 = [&](int64_t v) {
    u16(static_cast<int>(v));
    u16(static_cast<int>(v >> 16));
  };
  auto text = [&](const char* s) {
    while (*s) u8(*s++);
    u8(0);
  };
  auto wide = [&](const char16_t* s) {
    while (*s) u16(*s++);
    u16(0);
  };
  text("Manscrpt");
  text("Quillmere Glyphanote");
  u8(5);
  u16(1050);  // page width 2100 / 2
  u16(1485);  // page height 2970 / 2
  u8(35);     // staff height 70 / 2
  u16(900);   // widest staff 1800 / 2
  u8(2);      // base staff and one staff
  u8(0x00);   // base staff: base-staff flag, 0 lines
  u8(0x00);
  u8(0x40);
  wide(u"Base");
  wide(u"Bas.");
  u32(3);
  u8(0x80), u8(0x88), u8(0x90);
  u8(0x00);  // staff 1: 5 lines
  u8(0x00);
  u8(0x14);
  wide(u"Oboe");
  wide(u"Obo.");
  u32(19);
  u8(0x09), u8(0x00);                                                // treble clef
  u8(0x0C), u8(0x14), u8(0), u8(0), u8(0x08), u8(18);                // quarter, voice 1, head 18
  u8(0x07), u8(0x04), u8(0x00), u8(0x84), u8(0x02), u8('p'), u8(0);  // text -7 (halved -4), +3 (2)
  u8(0x00), u8(0x80), u8(0x88), u8(0x90);
  u32(3);
  u8(0x80), u8(0x88), u8(0x90);
  u32(777);  // page id
  u32(778);  // page source id
  u32(1);    // one page record
  u16(8), u16(3), u16(0), u32(42);
  u32(12), u32(256), u32(0), u32(0);
  return b;
}

TEST_F(ScoreFileTest, GoldenFileReadsToTheExpectedDocument) {
  WriteBytes(File("golden.opt"), GoldenFile());
  ASSERT_TRUE(Open(File("golden.opt")));
  EXPECT_EQ(g_ScoreStreamVersion, 5);
  EXPECT_EQ(g_StaffCount, 2);
  EXPECT_EQ(g_ScoreDocument.pageWidth, 2100);
  EXPECT_EQ(g_ScoreDocument.pageHeight, 2970);
  EXPECT_EQ(g_ScoreDocument.staffHeight, 70);
  EXPECT_EQ(g_ScoreDocument.widestStaff, 1800);
  EXPECT_EQ(g_ScoreDocument.descriptors[0].baseStaff, 1);
  EXPECT_EQ(g_ScoreDocument.descriptors[1].lineCount, 5);
  EXPECT_EQ(std::u16string(g_ScoreDocument.staffNames[1]), u"Oboe");
  EXPECT_EQ(StreamBytes(1), Bytes({0x09, 0x00, 0x0C, 0x14, 0, 0, 0x08, 18, 0x07, 0x04, 0x00, 0x88, 0x04, 'p',
                                   0, 0x00, 0x80, 0x88, 0x90}));
  for (int spare = 2; spare < kScoreStreamCount; ++spare)
    EXPECT_EQ(StreamBytes(spare), Bytes({0x80, 0x88, 0x90}));
  EXPECT_EQ(g_ScorePageCount, 1);
  EXPECT_EQ(g_ScorePageIds[0], 777);
  EXPECT_EQ(g_ScorePageSourceIds[0], 778);
  EXPECT_EQ(g_ScorePageImages[0].dataFile, 3);
  EXPECT_EQ(g_ScorePageImages[0].uniqueId, 42);
  EXPECT_EQ(std::u16string(g_ScoreDocument.name), u"golden");
  EXPECT_EQ(g_ScoreSaved, 1);
  TCHAR path[kFolderPathUnits];
  PageDataFilePath(path, 3, true, false);
  EXPECT_EQ(ReadBytes(Str_Utf16ToUtf8(path)), Bytes({0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(g_ScoreEditLocked) << "an empty page data file gives no item list";
}

TEST_F(ScoreFileTest, NewerAndOldestVersionsRead) {
  // A version newer than known is read with the rules of version 3 and later and taken as 5.
  Bytes newer = GoldenFile();
  newer[30] = 9;
  WriteBytes(File("newer.opt"), newer);
  ASSERT_TRUE(Open(File("newer.opt")));
  EXPECT_EQ(g_ScoreStreamVersion, 5);
  EXPECT_EQ(g_ScorePageIds[0], 777);

  // Version 1 has no page ids and no page records; it stays version 1 and writes the same again.
  ThreePageScore(1).Apply();
  const Bytes first = Save("one.opt");
  ResetScoreDocumentForTests();
  ASSERT_TRUE(Open(File("one.opt")));
  EXPECT_EQ(g_ScoreStreamVersion, 1);
  EXPECT_EQ(g_ScorePageCount, 3);
  EXPECT_EQ(g_ScorePageIds[0], -1);
  EXPECT_EQ(g_ScorePageSourceIds[2], -1);
  EXPECT_EQ(g_ScorePageImages[0].dataFile, -1);
  EXPECT_EQ(Save("again.opt"), first);
}

TEST_F(ScoreFileTest, EveryTruncationIsRefusedAndTheOpenScoreStays) {
  const Bytes golden = GoldenFile();
  ScoreFixture().Staff(u"Kept", "q:16 | / //").Apply();
  const Bytes kept = StreamBytes(1);
  for (size_t length = 0; length < golden.size(); ++length) {
    WriteBytes(File("cut.opt"), Bytes(golden.begin(), golden.begin() + static_cast<std::ptrdiff_t>(length)));
    g_ScoreDiagnostics = ScoreDiagnostics();
    EXPECT_FALSE(Open(File("cut.opt"))) << length;
    EXPECT_STREQ(g_ScoreDiagnostics.lastKey, "ER_badopt") << length;
    ASSERT_EQ(StreamBytes(1), kept) << length;
    ASSERT_EQ(g_StaffCount, 2) << length;
  }
}

TEST_F(ScoreFileTest, DamagedFieldsAreRefusedWithTheirKey) {
  struct Damage {
    const char* name;
    size_t at;
    Bytes bytes;
    const char* key;
  };
  // Offsets into the golden file: magic 0, creator 9, version 30, header 31, stream count 38,
  // base record 39 (length at 62), staff record 69 (length 92, objects 96), skeleton length 115,
  // skeleton 119, page ids 122, record count 130, record 134 (data length 144).
  const Damage cases[] = {
      {"wrong magic", 0, {'M', 'a', 'n', 'u'}, "ER_badopt"},
      {"version 0", 30, {0}, "ER_badopt"},
      {"no streams", 38, {0}, "ER_badopt"},
      {"66 streams", 38, {66}, "ER_toomanystaves"},
      {"negative stream length", 92, {0xFF, 0xFF, 0xFF, 0xFF}, "ER_badopt"},
      {"stream length past the end", 92, {0xFF, 0xFF, 0x00, 0x00}, "ER_badopt"},
      {"object crossing the stream end", 92, {10, 0, 0, 0}, "ER_badopt"},
      {"stream without its staff end", 114, {0x00}, "ER_badopt"},
      {"marks unlike the skeleton", 112, {0x00}, "ER_badopt"},
      {"chord running past its stream", 98, {0x7C}, "ER_badopt"},
      {"skeleton holding an object", 119, {0x00}, "ER_badopt"},
      {"negative skeleton length", 115, {0xFF, 0xFF, 0xFF, 0xFF}, "ER_badopt"},
      {"negative record count", 130, {0xFF, 0xFF, 0xFF, 0xFF}, "ER_badopt"},
      {"negative data length", 144, {0xFF, 0xFF, 0xFF, 0xFF}, "ER_badopt"},
      {"data length past the end", 144, {13, 0, 0, 0}, "ER_badopt"},
      {"page width 0", 31, {0, 0}, "ER_badopt"},
      {"negative page height", 33, {0x04, 0xCD}, "ER_badopt"},
      {"negative widest staff", 36, {0x83, 0xFE}, "ER_badopt"},
      {"bar rest of no bars", 96, {0x0D, 0x00}, "ER_badopt"},
  };
  const Bytes golden = GoldenFile();
  ASSERT_EQ(golden.size(), 160u);
  for (const Damage& d : cases) {
    Bytes bytes = golden;
    std::copy(d.bytes.begin(), d.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(d.at));
    WriteBytes(File("bad.opt"), bytes);
    ScoreFixture().Staff(u"Kept", "q:16 | / //").Apply();
    EXPECT_FALSE(Open(File("bad.opt"))) << d.name;
    EXPECT_STREQ(g_ScoreDiagnostics.lastKey, d.key) << d.name;
    EXPECT_EQ(std::u16string(g_ScoreDocument.staffNames[1]), u"Kept") << d.name;
  }
  // The two forms are not taken for each other.
  WriteBytes(File("golden.opt"), golden);
  EXPECT_FALSE(Open(File("golden.opt"), true, true));
  EXPECT_STREQ(g_ScoreDiagnostics.lastKey, "ER_badopt");
  ThreePageScore(5).Apply();
  Save("backup.bak", true);
  EXPECT_FALSE(Open(File("backup.bak")));
  EXPECT_STREQ(g_ScoreDiagnostics.lastKey, "ER_badopt");
}

// A 53-byte file the reader once took as a page of 13434 x -26104 tenths of a mm holding -1
// bars, and that came back changed from a save (the fuzz target's input: a mode byte, then the
// file). Each fault alone is refused; mended, the file opens and saves back as it was read.
TEST_F(ScoreFileTest, ANegativePageOrABarRestOfNoBarsIsRefusedAndTheMendedFileRoundTrips) {
  const Bytes input =
      ReadBytes(fs::path(MELO_SOURCE_DIR) / "fuzz/corpus/score_file/negative_page_and_empty_bar_rest");
  ASSERT_EQ(input.size(), 53u);
  const Bytes file(input.begin() + 1, input.end());
  constexpr size_t kPageHeight = 13;  // int16, halved
  constexpr size_t kBarRest = 40;     // the rest's first byte: bar count in its high nibble
  ASSERT_EQ(file[kBarRest], 0x0D);
  struct Case {
    const char* name;
    bool mendPage, mendRest;
  };
  for (const Case& c :
       {Case{"both", false, false}, Case{"page", false, true}, Case{"bar rest", true, false}}) {
    Bytes bytes = file;
    if (c.mendPage) bytes[kPageHeight + 1] = 0x05;  // 0x0504 halves: 2568 tenths
    if (c.mendRest) bytes[kBarRest] = 0x1D;         // one bar
    WriteBytes(File("bad.opt"), bytes);
    ScoreFixture().Staff(u"Kept", "q:16 | / //").Apply();
    EXPECT_FALSE(Open(File("bad.opt"))) << c.name;
    EXPECT_STREQ(g_ScoreDiagnostics.lastKey, "ER_badopt") << c.name;
    EXPECT_EQ(std::u16string(g_ScoreDocument.staffNames[1]), u"Kept") << c.name;
  }
  Bytes mended = file;
  mended[kPageHeight + 1] = 0x05;
  mended[kBarRest] = 0x1D;
  WriteBytes(File("mended.opt"), mended);
  ResetScoreDocumentForTests();
  ASSERT_TRUE(Open(File("mended.opt")));
  EXPECT_EQ(g_ScoreDocument.pageWidth, 13434);
  EXPECT_EQ(g_ScoreDocument.pageHeight, 2568);
  EXPECT_EQ(CountScoreBars(1), 0);  // a bar rest without its closing bar line, which counts the bar
  const Bytes first = Save("first.opt");
  ResetScoreDocumentForTests();
  ASSERT_TRUE(Open(File("first.opt")));
  EXPECT_EQ(Save("second.opt"), first);
}

TEST_F(ScoreFileTest, LayoutMarkBytesInsideObjectsDoNotMakeTheSkeleton) {
  // A text whose characters are 0x88 and 0x90, a chord with head byte 0x90: only the objects'
  // own marks form the skeleton.
  ScoreFixture().Staff(u"Marks", "raw:07,04,00,00,00,88,90 raw:0c,14,00,00,00,90 | / //").Apply();
  Save("marks.opt");
  ResetScoreDocumentForTests();
  ASSERT_TRUE(Open(File("marks.opt")));
  EXPECT_EQ(StreamBytes(2), Bytes({0x80, 0x88, 0x90}));
  EXPECT_EQ(g_ScorePageCount, 1);
}

TEST_F(ScoreFileTest, SixtyFourStavesAreWrittenAndReadAgain) {
  ScoreFixture f;
  for (int s = 0; s < 64; ++s) f.Staff(u"Voice", "q:16 | / //");
  f.Apply();
  ASSERT_EQ(g_StaffCount, 65);
  const Bytes first = Save("choir.opt");
  ResetScoreDocumentForTests();
  ASSERT_TRUE(Open(File("choir.opt")));
  EXPECT_EQ(g_StaffCount, 65);
  EXPECT_EQ(StreamBytes(64), Bytes({0x0C, 0x14, 0, 0, 0, 16, 0x00, 0x80, 0x88, 0x90}));
  EXPECT_EQ(Save("again.opt"), first);
}

TEST_F(ScoreFileTest, NamesPagesAndDataFilesFollowTheFormatsRules) {
  ScoreFixture().Staff(u"A name of exactly forty characters......", "q:16 | / // q:17 | / //").Apply();
  g_ScorePageImages[0].dataFile = 20;  // no file: stored as the empty page data
  g_ScorePageImages[1].dataFile = 20;  // the same number twice
  Save("names.opt");
  ResetScoreDocumentForTests();
  ASSERT_TRUE(Open(File("names.opt")));
  EXPECT_EQ(std::u16string(g_ScoreDocument.staffNames[1]), u"A name of exactly forty charact");
  EXPECT_EQ(g_ScorePageImages[0].dataFile, 20);
  EXPECT_EQ(g_ScorePageImages[1].dataFile, 21) << "a repeated data-file number is made unique";
  TCHAR path[kFolderPathUnits];
  PageDataFilePath(path, 20, true, false);
  EXPECT_EQ(ReadBytes(Str_Utf16ToUtf8(path)), Bytes({0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// Opening a score file gives every save type the file's name to offer; a quiet read of an undo
// step leaves them as they are, and recovering the backup at start-up gives none (the backup's
// file name is not the user's).
TEST_F(ScoreFileTest, OpeningAFileGivesEverySaveTypeItsName) {
  const auto baseNames = [] {
    std::vector<std::u16string> names;
    for (const auto& name : g_ScoreSaveBaseNames) names.emplace_back(name);
    return names;
  };
  const std::vector<std::u16string> none(std::size(g_ScoreSaveBaseNames));
  const std::vector<std::u16string> opened(std::size(g_ScoreSaveBaseNames), u"Night Song");
  ThreePageScore(5).Apply();
  Save("Night Song.opt");
  Save("recovered.bak", true);
  ResetScoreDocumentForTests();
  ASSERT_EQ(baseNames(), none);
  ASSERT_TRUE(Open(File("Night Song.opt")));
  EXPECT_EQ(baseNames(), opened);
  ASSERT_TRUE(Open(File("recovered.bak"), true, true));
  EXPECT_EQ(baseNames(), opened) << "a quiet read keeps the document's names";
  ResetScoreDocumentForTests();
  ASSERT_TRUE(Open(File("recovered.bak"), false, true));
  EXPECT_EQ(baseNames(), none);
}

TEST_F(ScoreFileTest, AFailedSaveKeepsThePreviousFile) {
  ThreePageScore(5).Apply();
  const Bytes previous = Save("kept.opt");
  ScoreFixture().Staff(u"Other", "w:9 | / //").Apply();
  g_ScoreSaved = 0;

  // The temporary file cannot be made (the target's folder is not there).
  EXPECT_FALSE(WriteScoreFile(U16(File("gone/kept.opt")).c_str(), false, false, false));
  EXPECT_FALSE(fs::exists(File("gone")));
  EXPECT_EQ(g_ScoreSaved, 0);

  // A read-only folder (not for root, whom permissions do not stop).
  if (geteuid() != 0) {
    fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(WriteScoreFile(U16(File("kept.opt")).c_str(), false, false, false));
    fs::permissions(folder_, fs::perms::owner_all);
    EXPECT_EQ(ReadBytes(File("kept.opt")), previous);
  }

  // A full disk: a child process may write no more than 1 KiB per file.
  ThreePageScore(5).Apply();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{1024, 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    const bool saved = WriteScoreFile(U16(File("kept.opt")).c_str(), true, false, true);
    _exit(saved ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the save must report the short write";
  EXPECT_EQ(ReadBytes(File("kept.opt")), previous);
  EXPECT_TRUE(melo_test::TemporariesIn(folder_).empty());
}

TEST(ScoreNames, DocumentNames) {
  struct Case {
    std::u16string in, out;
  };
  const Case documents[] = {
      {u"Sonata 12 ", u"Sonata"}, {u"a/b:c\"d'e\\f", u"a_b_c_d_e_f"}, {u"Take 5", u"Take"}, {u"", u""}};
  for (const Case& c : documents) EXPECT_EQ(std::u16string(MakeDocumentName(c.in.c_str())), c.out);
}

TEST(ScoreDescriptor, PackingFollowsTheWrittenVersion) {
  StaffDescriptor tab;
  tab.tabStaff = 1;
  tab.lineCount = 6;
  tab.reservedA = 3;
  tab.reducedSize = 1;
  EXPECT_EQ(PackStaffDescriptor(tab, 5, false), 3u | 1u << 17 | 6u << 18 | 1u << 21 | 1u << 23);
  EXPECT_EQ(PackStaffDescriptor(tab, 5, true), 3u | 6u << 18 | 1u << 21 | 1u << 23);
  EXPECT_EQ(PackStaffDescriptor(tab, 2, false), 3u | 5u << 18 | 1u << 21 | 1u << 23);
  StaffDescriptor three;
  three.lineCount = 3;
  EXPECT_EQ(PackStaffDescriptor(three, 3, false), 5u << 18);
  EXPECT_EQ(PackStaffDescriptor(three, 4, false), 3u << 18);
  const StaffDescriptor back = UnpackStaffDescriptor(PackStaffDescriptor(tab, 5, false));
  EXPECT_EQ(back.tabStaff, 1);
  EXPECT_EQ(back.lineCount, 6);
  EXPECT_EQ(back.reservedA, 3);
  EXPECT_EQ(back.reducedSize, 1);
}

}  // namespace
}  // namespace score_test
