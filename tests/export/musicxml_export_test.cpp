// MusicXML export of fixture scores: the files are checked against the MusicXML 2.0 partwise
// DTD with xmllint (the DTD lives in the shared folder beside the source tree), and the parts
// that matter are compared as text.
#include "export/musicxml_export.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/call_log.h"
#include "common/score_fixture.h"
#include "common/test_support.h"
#include "common/written_files.h"
#include "export/export_test_support.h"
#include "export/musicxml_parts.h"
#include "host/ui.h"
#include "platform/drawing/drawing.h"
#include "platform/files/folders.h"
#include "platform/messages/messages.h"
#include "render/glyph_map.h"
#include "render/page_geometry.h"
#include "render/score_view.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/theory/chord_symbols.h"
#include "score/view/score_view.h"
#include "shell/score_pages_output.h"

namespace {

namespace fs = std::filesystem;

fs::path DtdPath() {
  return fs::path(MELO_SOURCE_DIR).parent_path() / "shared" / "musicxml-2.0" / "partwise.dtd";
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// ---- Items the fixture words do not name, as "raw:" words ------------------------------------

std::string RawWord(const std::vector<uint8_t>& bytes) {
  std::string word = "raw:";
  char hex[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(hex, sizeof hex, "%02x", bytes[i]);
    word += (i > 0 ? "," : "") + std::string(hex);
  }
  return word;
}

// A text item of sub-kind `subKind` with placement fields `fields` and 16-bit text `text`.
std::string TextWord(int subKind, std::vector<uint8_t> fields, std::u16string_view text) {
  ScoreObjectFields f;
  f.kind = ScoreObjectKind::kText;
  f.code = static_cast<uint8_t>(subKind);
  f.body = std::move(fields);
  for (char16_t unit : text) {
    f.body.push_back(static_cast<uint8_t>(unit & 0xFF));
    f.body.push_back(static_cast<uint8_t>(unit >> 8));
  }
  return RawWord(EncodeScoreObject(f, kScoreFormatVersion));
}

// A chord of value code `code` on `positions`, beamed as asked, with articulation bits of the
// item (byte 2 bits 5-7 and byte 3 bits 0-6).
std::string ChordWord(int code, std::vector<uint8_t> positions, bool beamed = false, bool beamStart = false,
                      int articulation = 0, int articulationFlags = 0) {
  ScoreObjectFields f;
  f.kind = ScoreObjectKind::kChord;
  f.duration = static_cast<uint8_t>(code);
  f.heads = std::move(positions);
  f.beamed = beamed;
  f.beamStart = beamStart;
  f.articulation = static_cast<uint8_t>(articulation);
  f.articulationFlags = static_cast<uint8_t>(articulationFlags);
  return RawWord(EncodeScoreObject(f, kScoreFormatVersion));
}

// A chord symbol (root, type, bass key codes) shown as text.
std::string ChordSymbolWord(int root, int type, int bass) {
  std::vector<uint8_t> item = {0x77, 7, 0, 0, 0, 0, 0, 0, 0, 0};
  ChordText_SetSymbol(item.data(), true, root, type, bass);
  return RawWord(item);
}

// A chord text item showing its diagram (base fret 1, open E chord), and the chord symbol E
// minor when `symbol` is set.
// An E minor chord item with its diagram shown (by default the open chord, base fret 1).
std::string ChordDiagramWord(bool symbol, const std::vector<uint8_t>& frame = {1, 0, 2, 2, 0, 0, 0}) {
  std::vector<uint8_t> item = {0x77, 7, 0, 0, 0, 0, 0, 0, 0, 0};
  ChordText_SetFrets(item.data(), true, frame.data());
  ChordText_SetSymbol(item.data(), symbol, 6, 1, 6);
  return RawWord(item);
}

std::string Ending(int number, int bars) {
  const std::u16string text(1, static_cast<char16_t>(u'0' + number));
  return TextWord(12, {0, 0, static_cast<uint8_t>(bars)}, text);
}

std::string Join(std::initializer_list<std::string> words) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

struct NamedFixture {
  const char* name;
  score_test::ScoreFixture fixture;
};

// One score of each kind the export must carry through.
std::vector<NamedFixture> ExportFixtures() {
  using score_test::ScoreFixture;
  std::vector<NamedFixture> all;
  all.push_back(
      {"melody", ScoreFixture().Staff(
                     u"Flute", Join({"clef:treble key:+1 time:4/4 slur", ChordWord(4, {16}, true, true),
                                     ChordWord(4, {17}, true), ChordWord(4, {18}, true),
                                     ChordWord(4, {19}, true), ChordWord(5, {20}, false, false, 5, 1),
                                     "trill", ChordWord(5, {19}, false, false, 1), "| w:16 |] / //"}))});
  all.push_back(
      {"grand_staff",
       ScoreFixture()
           .Staff(u"Piano", "clef:treble time:2/4 q:20 e:15:v1& e:14:v1 q:21 q:16:v1 | h:20 h:14:v1& | / //")
           .Staff(u"Piano", "clef:bass time:2/4 h:10,14 h:7:v1& | q:10 | / //")});
  all.push_back(
      {"bar_rests", ScoreFixture().Staff(u"Flute", "clef:treble time:4/4 h:16 h:17 | R:1 | | w:18 |] / //")});
  all.push_back(
      {"ties", ScoreFixture().Staff(u"Violin",
                                    "clef:treble time:2/4 q:13/2 tie q:13 | q:13 tie q:13 | h:13 |] / //")});
  all.push_back({"tuplets", ScoreFixture().Staff(u"Oboe",
                                                 "time:2/4 raw:06,20,00,03,0f e:16 e:17 e:18 q:19 | "
                                                 "raw:06,40,00,05,0f e:16 e:17 e:18 e:19 e:20 | "
                                                 "raw:06,40,00,03,1f q:16 q:17 q:18 |] / //")});
  all.push_back(
      {"chords_in_keys", ScoreFixture().Staff(u"Violin",
                                              "clef:treble key:+2 time:3/4 q:16/2,18 h:16,18,20/4 | "
                                              "key:-3 q:13/3,15 q:15,17/1 q:13 |] / //")});
  all.push_back(
      {"lyrics", ScoreFixture().Staff(
                     u"Voice", Join({"clef:treble time:3/4 q:16 lyric:Hal-", TextWord(1, {0, 0x8c}, u"one"),
                                     "q:17 lyric:le- q:18 lyric:lu | lyric:jah h:.19 |] / //"}))});
  all.push_back({"chord_symbols",
                 ScoreFixture().Staff(
                     u"Guitar chords",
                     Join({"clef:treble time:4/4 h:16", ChordSymbolWord(1, 18, 11), "h:18",
                           ChordSymbolWord(10, 14, 10), "| w:16", ChordSymbolWord(0, 0, 0), "|] / //"}))});
  all.push_back(
      {"dynamics_and_tempo",
       ScoreFixture().Staff(
           u"Clarinet in Bb",
           Join({"clef:treble time:4/4 q:16", TextWord(21, {0, 0x8a}, u"mf"),
                 TextWord(23, {0, 0x85}, u"Allegro"), "cresc:0,0,30,5,2 q:17 q:18 q:19 |", "q:20",
                 TextWord(21, {0, 10}, u"pp"), "text:dolce pedal q:19 pedal q:18 r:q", "|] / //"}))});
  all.push_back(
      {"repeats_and_endings",
       ScoreFixture().Staff(u"Trumpet", Join({"clef:treble time:2/4 h:16", TextWord(10, {0, 0}, u""),
                                              "|: h:17 |", Ending(1, 1), "h:18 :|", Ending(2, 1), "h:19 |",
                                              "coda h:20", TextWord(9, {0, 0}, u""), "|] / //"}))});
  all.push_back({"percussion", ScoreFixture()
                                   .Staff(u"Drums", "clef:perc time:4/4 q:20 q:16 q:12 q:16 | / //")
                                   .Staff(u"Triangle", "clef:perc time:4/4 w:12 | / //", 1)});
  all.push_back({"tab", ScoreFixture().TabStaff(u"Guitar", "clef:tab6 time:4/4 h:3 q:35,66 q:160 | / //")});
  all.push_back({"title", ScoreFixture().Staff(
                              u"Fl\u00fbte \U0001F3B5 <1>",
                              Join({TextWord(5, {0x2c, 1, 200, 0}, u"S\u00e9r\u00e9nade \U0001F3B6 & co"),
                                    TextWord(6, {0x2c, 1, 250, 0}, u"Dvo\u0159\u00e1k"),
                                    "clef:treble e:16:g q:16 h:.17 | / //"}))});
  return all;
}

class MusicXmlExportTest : public export_test::ExportFolderTest {
 protected:
  MusicXmlExportTest() : ExportFolderTest("musicxml") {}

  // Exports the fixture to `name` and gives the file's text.
  std::string Export(const score_test::ScoreFixture& fixture, const std::string& name = "out.xml") {
    fixture.Apply();
    return ExportDocument(name);
  }

  // Exports the score document as it stands to `name` and gives the file's text.
  std::string ExportDocument(const std::string& name = "out.xml") {
    const std::string full = (fs::current_path() / name).string();
    const std::u16string path(full.begin(), full.end());
    EXPECT_TRUE(ExportMusicXml(path.c_str()));
    EXPECT_TRUE(melo_test::TemporariesIn(fs::current_path()).empty());
    return ReadAll(name);
  }

  // Exports a one-staff score of `objects` to `stem`.xml, checks it against the DTD and gives its
  // text.
  std::string ExportValidStaff(const std::string& stem, const std::u16string& staff,
                               const std::string& objects) {
    const std::string name = stem + ".xml";
    const std::string xml = Export(score_test::ScoreFixture().Staff(staff, objects), name);
    ExpectValid(name);
    return xml;
  }

  // Runs xmllint over the file; skips when the DTD or xmllint is not at hand.
  void ExpectValid(const std::string& name) {
    const fs::path dtd = DtdPath();
    if (!fs::exists(dtd)) GTEST_SKIP() << "MusicXML 2.0 DTD not found at " << dtd;
    if (std::system("command -v xmllint > /dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint is not installed";
    const std::string command =
        "xmllint --noout --nonet --dtdvalid '" + dtd.string() + "' '" + name + "' > xmllint.log 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << ReadAll("xmllint.log");
  }
};

TEST_F(MusicXmlExportTest, OneStaffMelodyIsValidWithItsNotes) {
  const std::string xml = Export(
      score_test::ScoreFixture().Staff(u"Flute & Co", "clef:treble time:4/4 q:20 q:21 q:22 q:23 | / //"));
  ExpectValid("out.xml");
  EXPECT_NE(
      xml.find("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\r\n<!DOCTYPE score-partwise"),
      std::string::npos);
  EXPECT_NE(xml.find("  <score-part id=\"P1\">\r\n   <part-name>Flute &amp; Co</part-name>\r\n"),
            std::string::npos);
  EXPECT_NE(xml.find("<midi-channel>1</midi-channel>"), std::string::npos);
  EXPECT_NE(
      xml.find(
          "  <measure number=\"1\">\r\n   <attributes>\r\n    <divisions>1</divisions>\r\n"
          "    <key>\r\n     <fifths>0</fifths>\r\n    </key>\r\n    <time>\r\n     <beats>4</beats>\r\n"
          "     <beat-type>4</beat-type>\r\n    </time>\r\n    <clef number=\"1\">\r\n     <sign>G</sign>\r\n"
          "     <line>2</line>\r\n    </clef>\r\n   </attributes>\r\n"),
      std::string::npos)
      << xml;
  // Raw positions 20..23 on a treble staff: the top line F5 up to B5.
  EXPECT_NE(
      xml.find("<step>B</step>\r\n     <octave>5</octave>\r\n    </pitch>\r\n    <duration>1</duration>\r\n"
               "    <voice>1</voice>\r\n    <type>quarter</type>\r\n    <stem>up</stem>\r\n"),
      std::string::npos)
      << xml;
  EXPECT_EQ(xml.find("<measure number=\"2\">"), std::string::npos);
}

// A pickup bar: the visible 4/4 is the part's time; the invisible signatures that give the first
// bar its length and bring the second back to 4/4 are not written.
TEST_F(MusicXmlExportTest, APickupBarKeepsTheVisibleTime) {
  const std::string xml = Export(score_test::ScoreFixture().Staff(
      u"Flute", "clef:treble time:4/4 time:2/4i q:16 q:17 | time:4/4i q:18 q:19 q:20 q:21 |] / //"));
  ExpectValid("out.xml");
  const size_t time = xml.find("<time>\r\n     <beats>4</beats>\r\n     <beat-type>4</beat-type>");
  EXPECT_NE(time, std::string::npos) << xml;
  EXPECT_EQ(xml.find("<time>", time + 1), std::string::npos) << xml;
  EXPECT_NE(xml.find("<measure number=\"2\">"), std::string::npos) << xml;
}

TEST_F(MusicXmlExportTest, FixtureScoresValidate) {
  const score_test::ScoreFixture fixtures[] = {
      // Grand staff, two voices a staff, a short bar padded with rests.
      score_test::ScoreFixture()
          .Staff(u"Piano", "clef:treble time:2/4 q:20 e:15:v1& e:14:v1 q:21 q:16:v1 | h:20 h:14:v1& | / //")
          .Staff(u"Piano", "clef:bass time:2/4 h:10,14 | q:10 | / //"),
      // Ties over bar lines, chords with accidentals in sharp and flat keys.
      score_test::ScoreFixture().Staff(
          u"Violin",
          "clef:treble key:+2 time:3/4 q:16/2,18 tie h:16,18 | h:.16 | key:-3 q:13/3 q:15 q:13 | / //"),
      // Triplets, quintuplets and quarter triplets against halves.
      score_test::ScoreFixture().Staff(
          u"Oboe",
          "time:2/4 raw:06,20,00,03,0f e:16 e:17 e:18 q:19 | raw:06,40,00,05,0f e:16 e:17 e:18 e:19 e:20 | "
          "raw:06,40,00,03,1f q:16 q:17 q:18 | / //"),
      // No clef, key or time before the first note; repeats and a coda gap; a bar rest.
      score_test::ScoreFixture().Staff(u"Horn", "q:16 q:17 h:18 |: w:12 :| r:w | R:2 | w:14 |] / //"),
      // Percussion and TAB staves, grace and cue notes, an empty staff.
      score_test::ScoreFixture()
          .Staff(u"Drums", "clef:perc time:4/4 q:12 q:16 q:20 q:16 | / //")
          .TabStaff(u"Guitar", "clef:tab6 time:4/4 h:3 h:5 | / //")
          .Staff(u"Tuba", "| / //"),
      // A name with characters outside ASCII, one of them beyond the 16-bit range.
      score_test::ScoreFixture().Staff(u"Fl\u00fbte \U0001F3B5 <1>", "clef:treble e:16:g q:16 h:.17 | / //"),
  };
  int n = 0;
  for (const score_test::ScoreFixture& fixture : fixtures) {
    SCOPED_TRACE(n);
    const std::string name = "fixture" + std::to_string(n++) + ".xml";
    const std::string xml = Export(fixture, name);
    ExpectValid(name);
    EXPECT_TRUE(host::ui::Headless_Alerts().empty());
  }
  EXPECT_NE(ReadAll("fixture5.xml").find("<part-name>Fl&#x00fb;te &#x1f3b5; &lt;1&gt;</part-name>"),
            std::string::npos);
  // Repeats: a start repeat opens the next measure; a part with no clef, key or time before its
  // first note still has every note.
  const std::string repeats = ReadAll("fixture3.xml");
  EXPECT_NE(repeats.find("  <measure number=\"2\">\r\n   <barline location=\"left\">\r\n    "
                         "<bar-style>heavy-light</bar-style>\r\n"
                         "    <repeat direction=\"forward\" />\r\n"),
            std::string::npos)
      << repeats;
  EXPECT_NE(repeats.find("<bar-style>light-heavy</bar-style>\r\n    <repeat direction=\"backward\" />"),
            std::string::npos);
  size_t pitches = 0;
  for (size_t at = repeats.find("<pitch>"); at != std::string::npos; at = repeats.find("<pitch>", at + 1))
    ++pitches;
  EXPECT_EQ(pitches, 5u);
  // Tuplet notes say how many take the time of how many.
  EXPECT_NE(
      ReadAll("fixture2.xml")
          .find("<type>eighth</type>\r\n    <time-modification>\r\n     <actual-notes>5</actual-notes>\r\n"
                "     <normal-notes>4</normal-notes>\r\n"),
      std::string::npos);
  // Voice 2 backs up to the bar's start after voice 1.
  EXPECT_NE(ReadAll("fixture0.xml").find("<backup>"), std::string::npos);
}

TEST_F(MusicXmlExportTest, TiesAndAccidentalsFollowTheBar) {
  const std::string xml = Export(score_test::ScoreFixture().Staff(
      u"Violin", "clef:treble time:2/4 q:13/2 tie q:13 | q:13 q:13 | q:13/1 q:13 | / //"));
  ExpectValid("out.xml");
  // Per note: sharpened, tie start, tie stop. An F sharp holds for its bar and for the note tied
  // over the bar line; the next F follows the key again; a natural is written as an accidental.
  std::string notes;
  for (size_t at = xml.find("<note>"); at != std::string::npos; at = xml.find("<note>", at + 1)) {
    const std::string note = xml.substr(at, xml.find("</note>", at) - at);
    notes += note.find("<alter>1</alter>") != std::string::npos ? "#" : "-";
    notes += note.find("<tie type=\"start\"/>") != std::string::npos ? "(" : "";
    notes += note.find("<tie type=\"stop\"/>") != std::string::npos ? ")" : "";
    notes += note.find("<accidental>natural</accidental>") != std::string::npos ? "n" : "";
    notes += " ";
  }
  EXPECT_EQ(notes, "# #( #) - -n - ") << xml;
}

TEST_F(MusicXmlExportTest, DivisionsCoverTupletsExactly) {
  struct Case {
    const char* objects;
    int divisions;
  };
  const Case cases[] = {
      {"time:2/4 q:16 e:16 e:16 | / //", 2},
      {"time:2/4 h:16 | w:16 | / //", 1},
      {"time:2/4 raw:06,40,00,03,1f q:16 q:17 q:18 | / //", 3},
      // Quintuplet eighths need five units a quarter, not two.
      {"time:2/4 raw:06,40,00,05,0f e:16 e:17 e:18 e:19 e:20 | / //", 5},
      {"time:2/4 q:16 raw:06,20,00,03,0f e:16 e:17 e:18 | / //", 3},
  };
  for (const Case& c : cases) {
    score_test::ScoreFixture().Staff(u"Flute", c.objects).Apply();
    EXPECT_EQ(ComputeMusicXmlDivisions(1), c.divisions) << c.objects;
  }
}

// A link planted where older versions put their temporary file is neither followed nor touched:
// the file it points at keeps its bytes and the export is a plain file.
TEST_F(MusicXmlExportTest, AnExportNeverFollowsALinkBesideTheTarget) {
  { std::ofstream("victim.txt") << "someone else's"; }
  fs::create_symlink(fs::current_path() / "victim.txt", "linked.xml.tmp");
  score_test::ScoreFixture().Staff(u"Flute", "clef:treble q:16 | / //").Apply();
  const std::string full = (fs::current_path() / "linked.xml").string();
  EXPECT_TRUE(ExportMusicXml(std::u16string(full.begin(), full.end()).c_str()));
  EXPECT_EQ(ReadAll("victim.txt"), "someone else's");
  EXPECT_TRUE(fs::is_symlink("linked.xml.tmp"));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("linked.xml")));
  EXPECT_NE(ReadAll("linked.xml").find("<score-partwise"), std::string::npos);
  EXPECT_TRUE(melo_test::TemporariesIn(fs::current_path()).empty());
}

TEST_F(MusicXmlExportTest, AFailedExportKeepsTheOlderFileAndReports) {
  score_test::ScoreFixture().Staff(u"Flute", "clef:treble q:16 | / //").Apply();
  { std::ofstream("kept.xml") << "older"; }
  const std::string full = (fs::current_path() / "kept.xml").string();

  // Writing stops part way: the file-size limit of a child process lets no file grow past a few
  // bytes (root included), and the write fails with EFBIG. The child's exit status carries what
  // it found; the files are the parent's to check.
  score_test::ScoreFixture()
      .Staff(u"Flute", "clef:treble time:4/4 w:16 | w:17 | w:18 | w:19 | w:20 | w:21 | w:22 | w:23 |] / //")
      .Apply();
  TCHAR text[512];
  ASSERT_TRUE(Msg_LookupKey("ER_exportmxml", text, 512));  // the message table is read before the fork
  const std::u16string expected(text);
  const std::u16string path(full.begin(), full.end());
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    host::ui::UI_ResetForTests();
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit = {512, 512};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(100);
    int findings = ExportMusicXml(path.c_str()) ? 1 : 0;
    const auto alerts = host::ui::Headless_Alerts();
    if (alerts.size() != 1 || alerts[0].alert.message != expected) findings |= 2;
    _exit(findings);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the export said it succeeded; 2: not the one export message";
  EXPECT_EQ(ReadAll("kept.xml"), "older");
  EXPECT_TRUE(melo_test::TemporariesIn(fs::current_path()).empty());
}

// A folder that cannot be written into: the older file stays, nothing is left beside it.
TEST_F(MusicXmlExportTest, AReadOnlyFolderKeepsTheOlderFile) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  score_test::ScoreFixture().Staff(u"Flute", "clef:treble q:16 | / //").Apply();
  fs::create_directory("locked");
  { std::ofstream("locked/kept.xml") << "older"; }
  fs::permissions("locked", fs::perms::owner_read | fs::perms::owner_exec);
  host::ui::UI_ResetForTests();
  const std::string locked = (fs::current_path() / "locked" / "kept.xml").string();
  EXPECT_FALSE(ExportMusicXml(std::u16string(locked.begin(), locked.end()).c_str()));
  fs::permissions("locked", fs::perms::owner_all);
  EXPECT_EQ(ReadAll("locked/kept.xml"), "older");
  EXPECT_EQ(std::distance(fs::directory_iterator("locked"), fs::directory_iterator()), 1);
  EXPECT_FALSE(host::ui::Headless_Alerts().empty());
}

fs::path GoldenPath(const std::string& name) {
  return fs::path(MELO_SOURCE_DIR) / "tests" / "export" / "golden" / (name + ".xml");
}

// With MELO_MUSICXML_OUT set, the files are also copied into that folder (the interop check
// imports them into another notation program).
TEST_F(MusicXmlExportTest, EveryFixtureScoreExportsAValidFile) {
  const char* keep = std::getenv("MELO_MUSICXML_OUT");
  for (const NamedFixture& named : ExportFixtures()) {
    SCOPED_TRACE(named.name);
    const std::string name = std::string(named.name) + ".xml";
    Export(named.fixture, name);
    ExpectValid(name);
    EXPECT_TRUE(host::ui::Headless_Alerts().empty());
    if (keep != nullptr) fs::copy_file(name, fs::path(keep) / name, fs::copy_options::overwrite_existing);
  }
}

// Every fixture score draws its pages through the page drawing in print mode: a PDF that
// pdftoppm reads, with the music font and a text font embedded, and a PNG image per page. With
// MELO_PAGES_OUT set, the PNG pages, the PDF and the MusicXML files are kept in that folder, to be looked at
// beside another notation program's rendering of the same MusicXML.
TEST_F(MusicXmlExportTest, EveryFixtureScoreDrawsItsPages) {
  std::string error;
  ASSERT_TRUE(InitScoreFonts(&error)) << error;
  Gdi_Initialise();
  const char* keep = std::getenv("MELO_PAGES_OUT");
  const bool poppler =
      std::system("command -v pdftoppm > /dev/null 2>&1 && command -v pdffonts > /dev/null 2>&1") == 0;
  for (const NamedFixture& named : ExportFixtures()) {
    SCOPED_TRACE(named.name);
    const std::string name(named.name);
    Export(named.fixture, name + ".xml");
    score_test::ScoreFixture(named.fixture).Laid().Apply();
    RequestScoreRelayout();  // as closing the score before does
    const ScorePagesWritten written = Shell_WriteScorePages(name + ".pdf", name + "-png", 100);
    ASSERT_TRUE(written.ok) << written.error;
    EXPECT_GE(written.pages, 1);
    // The printed page's objects (laid out by the print pass, whose fonts are set larger) stay
    // where the screen puts them: none is pushed off the page.
    const double pageRight = ComputePageGeometry(g_PageLayout).pageWidth;
    for (int i = 0; i < g_ScorePageBoxes.count; ++i)
      EXPECT_LT(g_ScorePageBoxes.boxes[i].right, pageRight) << "object " << i;
    EXPECT_TRUE(fs::exists(fs::path(name + "-png") / "page-001.png"));
    if (poppler) {
      EXPECT_EQ(std::system(("pdftoppm -r 10 -png '" + name + ".pdf' read > /dev/null 2>&1").c_str()), 0);
      EXPECT_EQ(std::system(("pdffonts '" + name + ".pdf' > fonts.txt 2>&1").c_str()), 0);
      const std::string fonts = ReadAll("fonts.txt");
      EXPECT_NE(fonts.find("Emmentaler"), std::string::npos) << fonts;
      EXPECT_EQ(fonts.find(" no  "), std::string::npos) << "a font is not embedded:\n" << fonts;
    }
    if (keep != nullptr) {
      for (const char* kind : {".xml", ".pdf"})
        fs::copy_file(name + kind, fs::path(keep) / (name + kind), fs::copy_options::overwrite_existing);
      for (const auto& page : fs::directory_iterator(name + "-png"))
        fs::copy_file(page.path(), fs::path(keep) / (name + "-" + page.path().filename().string()),
                      fs::copy_options::overwrite_existing);
    }
  }
}

// A keyboard's two staves (neighbours of one name that the instrument list writes on a grand
// staff) are one part on two staves, braced: the part list names it once in a brace group, its
// first measure says two staves and gives both clefs, every note and mark says its staff, and each
// measure holds the upper staff's notes, a backup to the bar's start and the lower staff's notes
// in voices of their own. Two violins side by side stay two parts, and two pianos make two parts
// of two staves each.
TEST_F(MusicXmlExportTest, AKeyboardsStavesAreOneBracedPart) {
  const std::vector<NamedFixture> fixtures = ExportFixtures();
  const auto grand = std::find_if(fixtures.begin(), fixtures.end(),
                                  [](const NamedFixture& f) { return std::string(f.name) == "grand_staff"; });
  ASSERT_NE(grand, fixtures.end());
  const std::string xml = Export(grand->fixture);
  ExpectValid("out.xml");
  EXPECT_EQ(Count(xml, "<score-part "), 1);
  EXPECT_EQ(Count(xml, "<part id="), 1);
  EXPECT_NE(
      xml.find(" <part-list>\r\n  <part-group type=\"start\" number=\"1\">\r\n"
               "   <group-symbol>brace</group-symbol>\r\n  </part-group>\r\n  <score-part id=\"P1\">\r\n"
               "   <part-name>Piano</part-name>\r\n"),
      std::string::npos)
      << xml;
  EXPECT_NE(xml.find("  </score-part>\r\n  <part-group type=\"stop\" number=\"1\" />\r\n </part-list>"),
            std::string::npos);
  EXPECT_NE(xml.find("    </time>\r\n    <staves>2</staves>\r\n    <part-symbol>brace</part-symbol>\r\n"
                     "    <clef number=\"1\">\r\n     <sign>G</sign>\r\n"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<attributes>\r\n    <clef number=\"2\">\r\n     <sign>F</sign>\r\n"),
            std::string::npos);
  EXPECT_EQ(Count(xml, "<divisions>"), 1);
  EXPECT_EQ(Count(xml, "<time>"), 1);
  EXPECT_EQ(Count(xml, "<note>"), Count(xml, "<staff>1</staff>") + Count(xml, "<staff>2</staff>"));
  // Per measure: the lower staff starts after a backup of the whole 2/4 bar (divisions 2).
  for (const char* measure : {"<measure number=\"1\">", "<measure number=\"2\">"}) {
    const size_t start = xml.find(measure);
    ASSERT_NE(start, std::string::npos) << measure;
    const size_t end = xml.find("</measure>", start);
    const std::string body = xml.substr(start, end - start);
    const size_t lower = body.find("<staff>2</staff>");
    const size_t backup = body.rfind("<backup>\r\n    <duration>4</duration>", lower);
    EXPECT_NE(backup, std::string::npos) << body;
    EXPECT_EQ(body.find("<staff>1</staff>", lower), std::string::npos) << body;
    EXPECT_EQ(Count(body.substr(lower), "<voice>1</voice>") + Count(body.substr(lower), "<voice>2</voice>"),
              0)
        << body;
  }
  EXPECT_EQ(Count(xml, "<measure "), 2);
  // A mark of the lower staff says its staff too.
  const std::string marked = Export(
      score_test::ScoreFixture()
          .Staff(u"Piano", "clef:treble time:2/4 h:20 | / //")
          .Staff(u"Piano", Join({"clef:bass time:2/4", TextWord(21, {0, 0x8a}, u"mf"), "h:10 | / //"})));
  ExpectValid("out.xml");
  EXPECT_NE(marked.find("</dynamics>\r\n    </direction-type>\r\n    <staff>2</staff>\r\n    <sound"),
            std::string::npos)
      << marked;

  struct Case {
    std::u16string first;
    std::u16string second;
    int parts;
  };
  for (const Case& c :
       {Case{u"Violin", u"Violin", 2}, Case{u"Piano", u"Organ", 2}, Case{u"Organ", u"Organ", 1}}) {
    SCOPED_TRACE(std::string(c.first.begin(), c.first.end()));
    const std::string two = Export(score_test::ScoreFixture()
                                       .Staff(c.first, "clef:treble time:2/4 h:20 | / //")
                                       .Staff(c.second, "clef:bass time:2/4 h:10 | / //"));
    ExpectValid("out.xml");
    EXPECT_EQ(Count(two, "<part id="), c.parts);
    EXPECT_EQ(Count(two, "<staves>2</staves>"), c.parts == 1 ? 1 : 0);
  }
  const std::string pianos = Export(score_test::ScoreFixture()
                                        .Staff(u"Piano", "clef:treble time:2/4 h:20 | / //")
                                        .Staff(u"Piano", "clef:bass time:2/4 h:10 | / //")
                                        .Staff(u"Piano", "clef:treble time:2/4 h:21 | / //")
                                        .Staff(u"Piano", "clef:bass time:2/4 h:11 | / //"));
  ExpectValid("out.xml");
  EXPECT_EQ(Count(pianos, "<part id="), 2);
  EXPECT_EQ(Count(pianos, "<staves>2</staves>"), 2);
  EXPECT_EQ(Count(pianos, "<group-symbol>brace</group-symbol>"), 2);
  EXPECT_NE(pianos.find("<part id=\"P3\">"), std::string::npos);
}

TEST_F(MusicXmlExportTest, PartListNamesInstrumentsProgramsAndChannels) {
  const std::string xml = Export(score_test::ScoreFixture()
                                     .Staff(u"Violin", "clef:treble q:16 | / //")
                                     .Staff(u"Drums", "clef:perc time:4/4 q:20 q:16 q:12 q:16 | / //")
                                     .Staff(u"Trumpet", "clef:treble q:16 | / //")
                                     .Staff(u"Cello", "clef:bass q:16 | / //"));
  ExpectValid("out.xml");
  // Pitched parts count channels 1, 2, 3 and pass over 10; the drum kit plays on 10.
  EXPECT_NE(xml.find("<midi-instrument id=\"P1-I1\">\r\n    <midi-channel>1</midi-channel>\r\n"
                     "    <midi-program>41</midi-program>\r\n"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<midi-instrument id=\"P3-I1\">\r\n    <midi-channel>2</midi-channel>\r\n"
                     "    <midi-program>57</midi-program>\r\n"),
            std::string::npos);
  EXPECT_NE(xml.find("<midi-instrument id=\"P4-I1\">\r\n    <midi-channel>3</midi-channel>\r\n"
                     "    <midi-program>43</midi-program>\r\n"),
            std::string::npos);
  // Three staff positions, numbered upwards, each an instrument of the drum kit's map.
  EXPECT_EQ(Count(xml, "<score-instrument id=\"P2-I"), 3);
  EXPECT_NE(
      xml.find(
          "<score-instrument id=\"P2-I1\">\r\n    <instrument-name>Acoustic Bass Drum</instrument-name>"),
      std::string::npos);
  EXPECT_NE(
      xml.find("<score-instrument id=\"P2-I2\">\r\n    <instrument-name>High Floor Tom</instrument-name>"),
      std::string::npos);
  EXPECT_NE(xml.find("<midi-channel>10</midi-channel>\r\n    <midi-program>1</midi-program>\r\n"
                     "    <midi-unpitched>44</midi-unpitched>"),
            std::string::npos);
  // Each drum note names its instrument and is unpitched; the first note sits on position 20.
  EXPECT_NE(xml.find("<unpitched>"), std::string::npos);
  EXPECT_EQ(Count(xml, "<instrument id=\"P2-I2\" />"), 2);
  EXPECT_EQ(Count(xml, "<instrument id=\"P2-I3\" />"), 1);
  // The B flat trumpet sounds a tone lower than written.
  EXPECT_NE(xml.find("<transpose>\r\n     <chromatic>-2</chromatic>\r\n    </transpose>"), std::string::npos)
      << xml;
}

TEST_F(MusicXmlExportTest, RestsInTupletsAndHiddenRests) {
  // A triplet of eighth, eighth rest, eighth; then a hidden quarter rest.
  const std::string xml = Export(score_test::ScoreFixture().Staff(
      u"Flute", "clef:treble time:2/4 raw:06,20,00,03,0f e:16 r:e e:18 raw:55,20 | / //"));
  ExpectValid("out.xml");
  const size_t rest = xml.find("<rest/>");
  ASSERT_NE(rest, std::string::npos);
  const std::string restNote = xml.substr(rest, xml.find("</note>", rest) - rest);
  EXPECT_NE(restNote.find("<actual-notes>3</actual-notes>"), std::string::npos) << xml;
  EXPECT_EQ(Count(xml, "<tuplet type=\"start\""), 1);
  EXPECT_EQ(Count(xml, "<tuplet type=\"stop\""), 1);
  ASSERT_NE(xml.find("<forward>"), std::string::npos);
  EXPECT_LT(xml.find("<tuplet type=\"stop\""), xml.find("<forward>"));
  EXPECT_NE(xml.find("<forward>\r\n    <duration>3</duration>\r\n    <voice>1</voice>\r\n   </forward>"),
            std::string::npos)
      << xml;
  EXPECT_EQ(Count(xml, "<rest/>"), 1);
}

TEST_F(MusicXmlExportTest, PartsKeepInStepSystemBySystem) {
  const std::string xml = Export(score_test::ScoreFixture()
                                     .Staff(u"Flute", "clef:treble time:4/4c w:16 | w:17 | / w:18 | / //")
                                     .Staff(u"Cello", "clef:bass time:4/4c w:10 | / w:11 | / //"));
  ExpectValid("out.xml");
  const std::string cello = xml.substr(xml.find("<part id=\"P2\">"));
  // The cello's first system lacks a bar: it is filled with a whole-bar rest, and its third
  // measure starts the second system as the flute's does.
  EXPECT_EQ(Count(cello, "<measure number="), 3) << cello;
  EXPECT_NE(cello.find("<measure number=\"2\">\r\n   <note>\r\n    <rest/>\r\n    <duration>4</duration>"),
            std::string::npos);
  EXPECT_NE(cello.find("<measure number=\"3\">\r\n   <print new-system=\"yes\"/>"), std::string::npos);
  EXPECT_EQ(Count(xml, "<print new-system=\"yes\"/>"), 2);
  EXPECT_EQ(Count(xml, "<time symbol=\"common\">"), 2);
}

// A bar of rest, whatever its length, is one measure rest: a rest lasting the bar with no type
// (other programs centre it; typed "whole" it would stand on beat 1 of a 4/4 bar): an empty bar
// of a staff, the bar a shorter staff lacks in its system, and a bar rest of the score. The bar a
// staff lacks names no voice.
TEST_F(MusicXmlExportTest, ABarOfRestIsAMeasureRest) {
  struct Case {
    const char* name;
    score_test::ScoreFixture fixture;
    const char* part;  // the part whose second measure is the bar of rest
    std::vector<std::string> written;
  };
  const Case cases[] = {
      {"empty_bar_in_three_four",
       score_test::ScoreFixture().Staff(u"Flute",
                                        "clef:treble time:3/4 q:16 q:17 q:18 | | q:16 q:17 q:18 |] / //"),
       "<part id=\"P1\">",
       {"<rest/>\r\n    <duration>3</duration>\r\n"}},
      {"empty_bar_in_five_eight",
       score_test::ScoreFixture().Staff(
           u"Flute", "clef:treble time:5/8 e:16 e:17 e:18 e:19 e:20 | | e:16 e:17 e:18 e:19 e:20 |] / //"),
       "<part id=\"P1\">",
       {"<rest/>\r\n    <duration>5</duration>\r\n"}},
      {"bar_a_staff_lacks_in_three_four",
       score_test::ScoreFixture()
           .Staff(u"Flute", "clef:treble time:3/4 q:16 q:17 q:18 | q:16 q:17 q:18 | / //")
           .Staff(u"Cello", "clef:bass time:3/4 h:.10 | / //"),
       "<part id=\"P2\">",
       {"<rest/>\r\n    <duration>3</duration>\r\n   </note>"}},
      {"bar_rest_in_three_four",
       score_test::ScoreFixture().Staff(u"Flute",
                                        "clef:treble time:3/4 q:16 q:17 q:18 | R:1 | q:16 q:17 q:18 |] / //"),
       "<part id=\"P1\">",
       {"<rest/>\r\n    <duration>3</duration>\r\n    <voice>1</voice>\r\n   </note>"}},
      {"bar_rest_in_four_four",
       score_test::ScoreFixture().Staff(u"Flute", "clef:treble time:4/4 h:16 h:17 | R:1 | w:18 |] / //"),
       "<part id=\"P1\">",
       {"<rest/>\r\n    <duration>4</duration>\r\n    <voice>1</voice>\r\n   </note>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string(c.name) + ".xml";
    const std::string xml = Export(c.fixture, name);
    ExpectValid(name);
    const size_t part = xml.find(c.part);
    ASSERT_NE(part, std::string::npos) << xml;
    const size_t second = xml.find("<measure number=\"2\">", part);
    ASSERT_NE(second, std::string::npos) << xml;
    const std::string bar = xml.substr(second, xml.find("</measure>", second) - second);
    EXPECT_EQ(Count(bar, "<rest/>"), 1) << bar;
    for (const std::string& text : c.written)
      EXPECT_NE(bar.find(text), std::string::npos) << text << "\n" << bar;
    EXPECT_EQ(bar.find("<dot/>"), std::string::npos) << bar;
    EXPECT_EQ(bar.find("<type>"), std::string::npos) << bar;
  }
}

TEST_F(MusicXmlExportTest, TabStaffSoundsItsStringsAndFrets) {
  const std::string xml =
      Export(score_test::ScoreFixture().TabStaff(u"Guitar", "clef:tab6 time:4/4 h:3 q:35,66 q:160 | / //"));
  ExpectValid("out.xml");
  // Lowest string E2 fret 3 is G2; A2 fret 3 is C3, D3 fret 2 is E3; top string fret 0 is E4.
  std::string pitches;
  for (size_t at = xml.find("<step>"); at != std::string::npos; at = xml.find("<step>", at + 1)) {
    pitches += xml.substr(at + 6, 1);
    const size_t octave = xml.find("<octave>", at);
    pitches += xml.substr(octave + 8, 1) + " ";
  }
  EXPECT_EQ(pitches, "G2 E3 C3 E4 ") << xml;
  EXPECT_NE(xml.find("<technical>\r\n      <string>6</string>\r\n      <fret>3</fret>"), std::string::npos);
  EXPECT_NE(xml.find("<staff-lines>6</staff-lines>\r\n     <staff-tuning line=\"1\">\r\n      "
                     "<tuning-step>E</tuning-step>\r\n      <tuning-octave>2</tuning-octave>"),
            std::string::npos)
      << xml;
}

TEST_F(MusicXmlExportTest, DirectionsNotationsAndLyrics) {
  std::vector<NamedFixture> fixtures = ExportFixtures();
  auto text = [&](const char* name) {
    for (const NamedFixture& f : fixtures) {
      if (std::string(f.name) == name) return Export(f.fixture, std::string(name) + ".xml");
    }
    return std::string();
  };
  const std::string melody = text("melody");
  EXPECT_NE(melody.find("<beam number=\"1\">begin</beam>"), std::string::npos) << melody;
  EXPECT_EQ(Count(melody, "<beam number=\"1\">continue</beam>"), 2);
  EXPECT_NE(melody.find("<beam number=\"1\">end</beam>"), std::string::npos);
  EXPECT_NE(melody.find("<slur type=\"start\" number=\"1\" />"), std::string::npos);
  EXPECT_NE(melody.find("<slur type=\"stop\" number=\"1\" />"), std::string::npos);
  EXPECT_NE(melody.find("<articulations>\r\n      <accent/>\r\n      <staccato/>\r\n     </articulations>"),
            std::string::npos);
  EXPECT_NE(melody.find("<ornaments>\r\n      <trill-mark/>"), std::string::npos);
  EXPECT_NE(melody.find("<fermata/>"), std::string::npos);

  const std::string lyrics = text("lyrics");
  EXPECT_NE(lyrics.find("<lyric number=\"1\">\r\n     <syllabic>begin</syllabic>\r\n     <text>Hal</text>"),
            std::string::npos)
      << lyrics;
  EXPECT_NE(lyrics.find("<lyric number=\"2\">\r\n     <syllabic>single</syllabic>\r\n     <text>one</text>"),
            std::string::npos);
  EXPECT_NE(lyrics.find("<syllabic>middle</syllabic>\r\n     <text>le</text>"), std::string::npos);
  EXPECT_NE(lyrics.find("<syllabic>end</syllabic>\r\n     <text>lu</text>"), std::string::npos);
  EXPECT_NE(lyrics.find("<syllabic>single</syllabic>\r\n     <text>jah</text>"), std::string::npos);

  const std::string chords = text("chord_symbols");
  EXPECT_NE(
      chords.find(
          "<harmony>\r\n    <root>\r\n     <root-step>C</root-step>\r\n     <root-alter>1</root-alter>\r\n"
          "    </root>\r\n    <kind>minor-seventh</kind>\r\n    <bass>\r\n     <bass-step>G</bass-step>\r\n"
          "     <bass-alter>1</bass-alter>\r\n    </bass>\r\n   </harmony>"),
      std::string::npos)
      << chords;
  EXPECT_NE(chords.find("<kind>dominant</kind>\r\n    <degree>\r\n     <degree-value>9</degree-value>\r\n"
                        "     <degree-alter>-1</degree-alter>\r\n     <degree-type>add</degree-type>"),
            std::string::npos);
  EXPECT_NE(chords.find("<root-step>C</root-step>\r\n    </root>\r\n    <kind>major</kind>\r\n   </harmony>"),
            std::string::npos);

  const std::string dynamics = text("dynamics_and_tempo");
  EXPECT_NE(dynamics.find("<direction placement=\"below\">\r\n    <direction-type>\r\n     <dynamics>\r\n"
                          "      <mf/>"),
            std::string::npos)
      << dynamics;
  // Playback loudness with the marks pppp to ffff.
  EXPECT_NE(
      dynamics.find("<mf/>\r\n     </dynamics>\r\n    </direction-type>\r\n    <sound dynamics=\"83\" />"),
      std::string::npos);
  EXPECT_NE(
      dynamics.find("<pp/>\r\n     </dynamics>\r\n    </direction-type>\r\n    <sound dynamics=\"40\" />"),
      std::string::npos);
  // Placed where the score draws them: up is positive, and below 1 is under the staff.
  EXPECT_NE(dynamics.find("<direction placement=\"above\">\r\n    <direction-type>\r\n     <dynamics>\r\n"
                          "      <pp/>"),
            std::string::npos);
  EXPECT_NE(dynamics.find("<words>Allegro</words>"), std::string::npos);
  EXPECT_NE(dynamics.find("<words>dolce</words>"), std::string::npos);
  EXPECT_NE(dynamics.find("<wedge type=\"crescendo\" spread=\"0\""), std::string::npos);
  EXPECT_NE(dynamics.find("<wedge type=\"stop\" spread=\""), std::string::npos);
  EXPECT_NE(dynamics.find("<pedal type=\"start\"/>"), std::string::npos);

  const std::string repeats = text("repeats_and_endings");
  EXPECT_NE(repeats.find("<segno/>"), std::string::npos) << repeats;
  EXPECT_NE(repeats.find("<coda/>"), std::string::npos);
  EXPECT_NE(repeats.find("<measure number=\"3\">\r\n   <barline location=\"left\">\r\n"
                         "    <ending type=\"start\" number=\"1\" />"),
            std::string::npos);
  EXPECT_NE(repeats.find("<bar-style>light-heavy</bar-style>\r\n    <ending type=\"stop\" number=\"1\" />\r\n"
                         "    <repeat direction=\"backward\" />"),
            std::string::npos);
  EXPECT_NE(repeats.find("<ending type=\"start\" number=\"2\" />"), std::string::npos);
  EXPECT_NE(repeats.find("<ending type=\"discontinue\" number=\"2\" />"), std::string::npos);

  const std::string title = text("title");
  EXPECT_NE(title.find("<work-title>S&#x00e9;r&#x00e9;nade &#x1f3b6; &amp; co</work-title>"),
            std::string::npos)
      << title;
  EXPECT_NE(title.find("<creator type=\"composer\">Dvo&#x0159;&#x00e1;k</creator>"), std::string::npos);
}

TEST_F(MusicXmlExportTest, MetronomeMarksNameEveryBeatUnit) {
  struct Case {
    const char16_t* mark;
    const char* expected;
  };
  const Case cases[] = {
      {u"\x04 = 60",
       "<beat-unit>quarter</beat-unit>\r\n      <per-minute>60</per-minute>\r\n     </metronome>\r\n"
       "    </direction-type>\r\n    <sound tempo=\"60\" />"},
      {u"\x06 = 30", "<beat-unit>whole</beat-unit>\r\n      <per-minute>30</per-minute>"},
      {u"\x02 = 200", "<beat-unit>16th</beat-unit>\r\n      <per-minute>200</per-minute>"},
      {u"\x04\x07 = 60",
       "<beat-unit>quarter</beat-unit>\r\n      <beat-unit-dot/>\r\n      <per-minute>60</per-minute>\r\n"
       "     </metronome>\r\n    </direction-type>\r\n    <sound tempo=\"90\" />"},
      {u"\x06\x07 = 20", "<beat-unit>whole</beat-unit>\r\n      <beat-unit-dot/>"},
      {u"\x02\x07 = 100", "<beat-unit>16th</beat-unit>\r\n      <beat-unit-dot/>"},
      {u"Allegro", "<words>Allegro</words>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    const std::string xml = Export(score_test::ScoreFixture().Staff(
        u"Flute", Join({"clef:treble q:16", TextWord(23, {0, 0}, c.mark), "| / //"})));
    ExpectValid("out.xml");
    EXPECT_NE(xml.find(c.expected), std::string::npos) << xml;
  }
}

TEST(MusicXmlChordKinds, EverySuffixFindsItsKind) {
  struct Case {
    const char16_t* suffix;
    int type;
    const char* kind;
  };
  const Case cases[] = {
      {u"m7b5", 19, "half-diminished"},    // before "m7"
      {u"m7/G#", 18, "minor-seventh"},     // a bass after the suffix
      {u"5(omit3)", 4, "major"},           // matched by "5"
      {u"9sus4", 29, "suspended-fourth"},  // before "9"
      {u"", 0, "major"},                   // plain major
      {u"+7b9", 44, "augmented"},
  };
  for (const Case& c : cases) {
    const int row = FindChordKindRow(c.suffix, c.type);
    ASSERT_GE(row, 0);
    EXPECT_STREQ(ChordKindTableRow(row).kind, c.kind);
  }
  EXPECT_EQ(FindChordKindRow(u"xyz", 12), -1);  // the export fails on it
  // Every chord type the score can hold has a kind, and the row's type is the chord's own.
  for (int type = 0; type < kChordTypeCount; ++type) {
    SCOPED_TRACE(type);
    const int row = FindChordKindRow(ChordTypeSuffix(type), type);
    ASSERT_GE(row, 0);
    EXPECT_EQ(ChordKindTableRow(row).type, type);
  }
}

// Each head's written pitch as step and octave, in file order.
std::string Pitches(const std::string& xml) {
  std::string out;
  for (size_t at = xml.find("<step>"); at != std::string::npos; at = xml.find("<step>", at + 1)) {
    const size_t octave = xml.find("<octave>", at) + 8;
    out +=
        (out.empty() ? "" : " ") + xml.substr(at + 6, 1) + xml.substr(octave, xml.find('<', octave) - octave);
  }
  return out;
}

// One diatonic step a staff position (12 is the bottom line), counted from the clef's line; an
// octave clef moves the octave.
TEST_F(MusicXmlExportTest, PitchesFollowTheClef) {
  struct Case {
    const char* objects;
    const char* pitches;
  };
  const Case cases[] = {
      {"clef:treble q:12 q:29 q:30 q:31 |", "E4 A6 B6 C7"},  // up to the top of the range
      {"clef:treble8 q:12 q:16 q:20 q:31 |", "E3 B3 F4 C6"},
      {"clef:bass q:12 q:16 q:20 q:0 |", "G2 D3 A3 B0"},
      {"clef:alto q:12 q:16 q:20 q:24 |", "F3 C4 G4 D5"},
      {"clef:tenor q:12 q:16 q:20 q:24 |", "D3 A3 E4 B4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.objects);
    const std::string xml =
        Export(score_test::ScoreFixture().Staff(u"Viola", std::string("time:4/4 ") + c.objects + " / //"));
    ExpectValid("out.xml");
    EXPECT_EQ(Pitches(xml), c.pitches);
  }
}

// The notes and clefs of each measure in file order, each at its time from the measure's start in
// divisions: "1:G4/2@0" is a G4 of voice 2 at 0 in measure 1, "1:clef2=F@3" a bass clef of staff 2
// at 3. Rests are left out.
std::string Timeline(const std::string& xml) {
  auto inner = [](const std::string& element, const std::string& name) {
    const size_t at = element.find("<" + name + ">");
    if (at == std::string::npos) return std::string();
    const size_t from = at + name.size() + 2;
    return element.substr(from, element.find('<', from) - from);
  };
  const std::regex tag(R"re(<(measure number="(\d+)"|backup>|forward>|note>|clef number="(\d+)"))re");
  std::string out, measure;
  int time = 0, last = 0;
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), tag); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    const size_t from = static_cast<size_t>(m.position(0));
    const std::string name = m[1].str().substr(0, m[1].str().find_first_of(" >"));
    const std::string element = xml.substr(from, xml.find("</" + name + ">", from) - from);
    if (name == "measure") {
      measure = m[2].str(), time = 0;
    } else if (name == "backup" || name == "forward") {
      time += (name == "backup" ? -1 : 1) * std::stoi(inner(element, "duration"));
    } else if (name == "clef") {
      out += (out.empty() ? "" : " ") + measure + ":clef" + m[3].str() + "=" + inner(element, "sign") + "@" +
             std::to_string(time);
    } else {
      if (element.find("<chord") != std::string::npos) time -= last;
      const std::string alter = inner(element, "alter");
      if (element.find("<rest") == std::string::npos)
        out += (out.empty() ? "" : " ") + measure + ":" + inner(element, "step") +
               (alter == "1"    ? "#"
                : alter == "-1" ? "b"
                                : "") +
               inner(element, "octave") + "/" + inner(element, "voice") + "@" + std::to_string(time);
      last = element.find("<grace") != std::string::npos ? 0 : std::stoi(inner(element, "duration"));
      time += last;
    }
  }
  return out;
}

// A clef that changes inside a bar of several voices takes no time: every note after it keeps
// its voice's time (a clef that moved the voices to the latest of them would push later notes
// out of the bar, and they would be lost), and the clef stands at the time of the note it comes
// before, on its own staff of a grand staff too.
TEST_F(MusicXmlExportTest, AClefInsideABarOfSeveralVoicesKeepsEveryNote) {
  // The second voice goes on after the clef; the first voice's next note starts before the
  // second voice's half ends, so the clef comes after a backup.
  const char* const secondGoesOn =
      "clef:treble time:4/4 h:20 q:14:v1& clef:bass q:16:v1 q:15:v1 h:19& | / //";
  const char* const firstBacksUp = "clef:treble time:4/4 q:20 h:14:v1& clef:bass q:19 h:17 h:15:v1& | / //";
  struct Case {
    const char* name;
    score_test::ScoreFixture fixture;
    const char* timeline;
  };
  const Case cases[] = {
      {"second voice goes on", score_test::ScoreFixture().Staff(u"Piano", secondGoesOn),
       "1:clef1=G@0 1:F5/1@0 1:G4/2@0 1:clef1=F@1 1:D3/2@1 1:C3/2@2 1:G3/1@2"},
      {"first voice backs up", score_test::ScoreFixture().Staff(u"Piano", firstBacksUp),
       "1:clef1=G@0 1:F5/1@0 1:G4/2@0 1:clef1=F@1 1:G3/1@1 1:E3/1@2 1:C3/2@2"},
      {"grand staff",
       score_test::ScoreFixture()
           .Staff(u"Piano", firstBacksUp)
           .Staff(u"Piano", "clef:bass time:4/4 h:12 q:8:v1& clef:treble q:12:v1 q:11:v1 h:16& | / //"),
       "1:clef1=G@0 1:F5/1@0 1:G4/2@0 1:clef1=F@1 1:G3/1@1 1:E3/1@2 1:C3/2@2 "
       "1:clef2=F@0 1:G2/5@0 1:C2/6@0 1:clef2=G@1 1:E4/6@1 1:D4/6@2 1:B4/5@2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string xml = Export(c.fixture);
    ExpectValid("out.xml");
    EXPECT_EQ(Timeline(xml), c.timeline) << xml;
    EXPECT_EQ(Count(xml, "<measure "), 1);
  }
}

// A staff drawn small is an editorial staff; a normal five-line staff has no staff details.
TEST_F(MusicXmlExportTest, ASmallStaffIsAnEditorialStaff) {
  score_test::ScoreFixture()
      .Staff(u"Flute", "clef:treble time:4/4 w:16 | / //")
      .Staff(u"Flute", "clef:treble time:4/4 w:16 | / //")
      .Apply();
  g_ScoreDocument.descriptors[2].reducedSize = 1;
  const std::string xml = ExportDocument();
  ExpectValid("out.xml");
  EXPECT_EQ(Count(xml, "<staff-details>"), 1) << xml;
  EXPECT_NE(xml.substr(xml.find("<part id=\"P2\">"))
                .find("<staff-details>\r\n     <staff-type>editorial</staff-type>\r\n    </staff-details>"),
            std::string::npos)
      << xml;
}

// Each note as its step (r for a rest) and its lyrics as line:text in brackets.
std::string NotesWithLyrics(const std::string& xml) {
  std::string out;
  for (size_t at = xml.find("<note>"); at != std::string::npos; at = xml.find("<note>", at + 1)) {
    const std::string note = xml.substr(at, xml.find("</note>", at) - at);
    const size_t step = note.find("<step>");
    out += out.empty() ? "" : " ";
    out += step == std::string::npos ? "r" : note.substr(step + 6, 1);
    std::string lyrics;
    for (size_t l = note.find("<lyric number=\""); l != std::string::npos;
         l = note.find("<lyric number=\"", l + 1)) {
      const size_t text = note.find("<text>", l) + 6;
      lyrics += (lyrics.empty() ? "" : " ") + note.substr(l + 15, 1) + ":" +
                note.substr(text, note.find("</text>", text) - text);
    }
    if (!lyrics.empty()) out += "[" + lyrics + "]";
  }
  return out;
}

// A lyric stored before the first note of a bar (after the bar line, a clef or a key) is sung on
// that note, in line order with the lyrics stored after it.
TEST_F(MusicXmlExportTest, ALyricBeforeABarsFirstNoteIsSungOnIt) {
  struct Case {
    std::string objects;
    const char* notes;
  };
  const Case cases[] = {
      {"clef:treble time:2/4 q:16 lyric:one q:17 | lyric:two q:18 q:19 |] / //", "B[1:one] C D[1:two] E"},
      // Before the first bar's clef and time.
      {"lyric:first clef:treble time:2/4 q:16 q:17 | / //", "B[1:first] C"},
      // On a rest that starts the bar.
      {"clef:treble time:2/4 q:16 q:17 | lyric:la r:q q:18 | / //", "B C r[1:la] D"},
      // One line before the note, one after it: ordered by height, not by place in the stream.
      {Join({"clef:treble time:2/4 h:16 |", TextWord(1, {0, 0x8c}, u"low"), "h:17 lyric:high | / //"}),
       "B C[1:high 2:low]"},
      // Lines by placement (up is positive), whatever the order in the stream.
      {Join({"clef:treble time:2/4 h:16", TextWord(1, {0, 0x86}, u"mid"), "lyric:top",
             TextWord(1, {0, 0x8c}, u"bot"), "| h:17 | / //"}),
       "B[1:top 2:mid 3:bot] C"},
      // Syllables run on from a lyric stored before the note.
      {"clef:treble time:2/4 h:16 lyric:Hal- | lyric:lo h:17 | / //", "B[1:Hal] C[1:lo]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.objects);
    const std::string xml = Export(score_test::ScoreFixture().Staff(u"Voice", c.objects));
    ExpectValid("out.xml");
    EXPECT_EQ(NotesWithLyrics(xml), c.notes) << xml;
  }
  const std::string xml = Export(score_test::ScoreFixture().Staff(
      u"Voice", "clef:treble time:2/4 h:16 lyric:Hal- | lyric:lo h:17 | / //"));
  EXPECT_NE(xml.find("<syllabic>end</syllabic>\r\n     <text>lo</text>"), std::string::npos) << xml;
}

// The gap the score leaves before a coda section puts the coda's first measure at a distance;
// at the start of a system the same print element also starts the new system.
TEST_F(MusicXmlExportTest, ACodaGapSetsTheNextMeasureApart) {
  struct Case {
    const char* objects;
    int measure;  // the measure that stands apart
    const char* print;
  };
  const Case cases[] = {
      {"clef:treble time:2/4 h:16 | h:17 |] coda h:18 |] / //", 3, "<print>"},
      {"clef:treble time:2/4 h:16 | h:17 |] / coda h:18 |] / //", 3, "<print new-system=\"yes\">"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.objects);
    const std::string xml = Export(score_test::ScoreFixture().Staff(u"Flute", c.objects));
    ExpectValid("out.xml");
    const int distance = 100 * 40 / g_ScoreDocument.staffHeight;
    const std::string measure = "<measure number=\"" + std::to_string(c.measure) + "\">\r\n";
    EXPECT_NE(xml.find(measure + "   " + c.print + "\r\n    <measure-layout>\r\n     <measure-distance>" +
                       std::to_string(distance) +
                       "</measure-distance>\r\n    </measure-layout>\r\n   </print>\r\n"),
              std::string::npos)
        << xml;
    EXPECT_EQ(Count(xml, "<print"), 1);
    EXPECT_EQ(Count(xml, "<measure number="), 3);
  }
}

// A chord whose value code names no note value fails the export before its part is written:
// the older file stays and the export's own message is shown once.
TEST_F(MusicXmlExportTest, AChordOfNoNoteValueFailsTheExport) {
  const std::string bad = ChordWord(9, {16});
  const score_test::ScoreFixture fixtures[] = {
      score_test::ScoreFixture().Staff(u"Flute", Join({"clef:treble time:4/4", bad, "| / //"})),
      score_test::ScoreFixture()
          .Staff(u"Flute", "clef:treble time:4/4 w:16 | / //")
          .Staff(u"Oboe", Join({"clef:treble time:4/4 h:16", bad, "| / //"})),
  };
  TCHAR expected[512];
  ASSERT_TRUE(Msg_LookupKey("ER_exportmxml", expected, 512));
  for (const score_test::ScoreFixture& fixture : fixtures) {
    host::ui::UI_ResetForTests();
    { std::ofstream("kept.xml") << "older"; }
    fixture.Apply();
    const std::string full = (fs::current_path() / "kept.xml").string();
    EXPECT_FALSE(ExportMusicXml(std::u16string(full.begin(), full.end()).c_str()));
    EXPECT_EQ(ReadAll("kept.xml"), "older");
    EXPECT_TRUE(melo_test::TemporariesIn(fs::current_path()).empty());
    const auto alerts = host::ui::Headless_Alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].alert.message, std::u16string(expected));
  }
}

// A chord diagram (guitar grid) alone writes nothing; with its symbol shown it is the harmony's
// frame, written once, after a note or before a bar's first note: the strings numbered from the
// highest, the muted ones left out, the frets counted from the base fret.
TEST_F(MusicXmlExportTest, ChordDiagramsAreTheFramesOfTheirHarmonies) {
  // The second E minor diagram: a barre form at the 7th fret with the lowest string muted.
  const std::string xml = Export(score_test::ScoreFixture().Staff(
      u"Guitar chords", Join({"clef:treble time:4/4 h:16", ChordDiagramWord(false), "h:18",
                              ChordDiagramWord(true), "|", ChordDiagramWord(true, {7, 7, 1, 3, 3, 2, 1}),
                              "w:17 |", ChordDiagramWord(false), "w:19 | / //"})));
  ExpectValid("out.xml");
  EXPECT_EQ(Count(xml, "<harmony>"), 2) << xml;
  EXPECT_NE(xml.find("<root-step>E</root-step>\r\n    </root>\r\n    <kind>minor</kind>"), std::string::npos);
  EXPECT_EQ(Count(xml, "<frame>"), 2);
  EXPECT_NE(xml.find("<kind>minor</kind>\r\n    <frame>\r\n     <frame-strings>6</frame-strings>\r\n"
                     "     <frame-frets>5</frame-frets>\r\n     <frame-note>\r\n      <string>1</string>\r\n"
                     "      <fret>0</fret>"),
            std::string::npos);
  EXPECT_NE(xml.find("<string>5</string>\r\n      <fret>2</fret>"), std::string::npos);
  EXPECT_NE(xml.find("<first-fret>7</first-fret>\r\n     <frame-note>\r\n      <string>1</string>\r\n"
                     "      <fret>7</fret>"),
            std::string::npos);
  EXPECT_NE(xml.find("<string>4</string>\r\n      <fret>9</fret>"), std::string::npos);
  EXPECT_EQ(Count(xml, "<string>6</string>"), 1);  // muted in the barre form
  EXPECT_EQ(Count(xml, "<first-fret>"), 1);        // base fret 1 is the default
  EXPECT_EQ(Count(xml, "<direction"), 0);
  EXPECT_TRUE(host::ui::Headless_Alerts().empty());
}

// A hairpin's stop direction stands at the hairpin's start point, as its start does; only the
// open end carries the spread.
TEST_F(MusicXmlExportTest, AHairpinStopCarriesTheStartOffsets) {
  struct Case {
    std::string hairpin;
    const char* start;
    const char* stop;
  };
  // Start x 7 x 5 units, start y -4 x 5 units, opening 3 x 10 units; with the staff height 70
  // these are 20, -11 and 17 tenths (truncated), and the y offset is lowered by 20 tenths.
  const Case cases[] = {
      {"cresc:7,-4,14,2,3", "<wedge type=\"crescendo\" spread=\"0\" relative-y=\"-31\" relative-x=\"20\"/>",
       "<wedge type=\"stop\" spread=\"17\" relative-y=\"-31\" relative-x=\"20\"/>"},
      {TextWord(19, {7, 0, 0x84, 14, 0, 2, 3}, u""),
       "<wedge type=\"diminuendo\" spread=\"17\" relative-y=\"-31\" relative-x=\"20\"/>",
       "<wedge type=\"stop\" spread=\"0\" relative-y=\"-31\" relative-x=\"20\"/>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hairpin);
    const std::string xml = Export(score_test::ScoreFixture().Staff(
        u"Flute", Join({"clef:treble time:4/4 q:16", c.hairpin, "q:17 q:18 q:19 | / //"})));
    ExpectValid("out.xml");
    EXPECT_NE(xml.find(c.start), std::string::npos) << xml;
    EXPECT_NE(xml.find(c.stop), std::string::npos) << xml;
  }
}

// Byte for byte: line ends, indentation and element order stay as they are. Run with
// MELO_UPDATE_GOLDEN=1 to write the files again after a deliberate change.
// The bytes of every stream of the open score, and its staff count, names and page count.
std::string OpenScoreBytes() {
  std::string bytes = std::to_string(g_StaffCount) + "/" + std::to_string(g_ScorePageCount);
  for (int i = 0; i < kScoreStreamCount; ++i) {
    const StaffStream& stream = g_ScoreDocument.staves[i];
    bytes +=
        "|" + std::string(reinterpret_cast<const char*>(stream.bytes), static_cast<size_t>(stream.length));
    bytes.append(reinterpret_cast<const char*>(g_ScoreDocument.staffNames[i]),
                 sizeof g_ScoreDocument.staffNames[i]);
  }
  return bytes;
}

TEST_F(MusicXmlExportTest, ADocumentThatIsNotOpenExportsAsIfItWere) {
  const std::vector<NamedFixture> fixtures = ExportFixtures();
  ASSERT_GE(fixtures.size(), 2u);
  for (size_t i = 0; i < fixtures.size(); ++i) {
    const NamedFixture& held = fixtures[i];
    const NamedFixture& open = fixtures[(i + 1) % fixtures.size()];
    SCOPED_TRACE(std::string(held.name) + " beside the open " + open.name);
    const std::string expected = Export(held.fixture, "opened.xml");
    auto document = std::make_unique<ScoreDocument>();
    SwapScoreDocument(*document);
    open.fixture.Apply();
    const std::string openBefore = ExportDocument("open_before.xml");
    ASSERT_NE(openBefore, expected);
    const std::string bytesBefore = OpenScoreBytes();

    const std::string full = (fs::current_path() / "held.xml").string();
    EXPECT_TRUE(ExportMusicXml(*document, std::u16string(full.begin(), full.end()).c_str()));
    EXPECT_EQ(ReadAll("held.xml"), expected);
    ExpectValid("held.xml");

    EXPECT_EQ(OpenScoreBytes(), bytesBefore);
    EXPECT_EQ(ExportDocument("open_after.xml"), openBefore);
    FreeDocumentStreams(*document);
  }
}

TEST_F(MusicXmlExportTest, GoldenFilesMatchByteForByte) {
  const bool update = std::getenv("MELO_UPDATE_GOLDEN") != nullptr;
  for (const NamedFixture& named : ExportFixtures()) {
    const std::string name = named.name;
    if (name != "melody" && name != "repeats_and_endings" && name != "chord_symbols") continue;
    SCOPED_TRACE(name);
    const std::string xml = Export(named.fixture, name + ".xml");
    if (update) {
      std::ofstream(GoldenPath(name), std::ios::binary) << xml;
      continue;
    }
    ASSERT_TRUE(fs::exists(GoldenPath(name)));
    EXPECT_EQ(xml, ReadAll(GoldenPath(name)));
  }
}

}  // namespace

namespace {

// The notes of `xml` (from `from` on), each as `pick` gives it, joined by blanks.
template <typename Pick>
std::string EachNote(const std::string& xml, Pick pick, size_t from = 0) {
  std::string out;
  for (size_t at = xml.find("<note>", from); at != std::string::npos; at = xml.find("<note>", at + 1)) {
    const std::string note = xml.substr(at, xml.find("</note>", at) - at);
    out += (out.empty() ? "" : " ") + pick(note);
  }
  return out;
}

// The text of element `name` in `xml` from `from` on (the first one), "-" when there is none.
std::string FirstElement(const std::string& xml, const std::string& name, size_t from = 0) {
  const size_t at = xml.find("<" + name, from);
  if (at == std::string::npos) return "-";
  const size_t start = xml.find('>', at) + 1;
  return xml.substr(start, xml.find("</" + name.substr(0, name.find(' ')) + ">", start) - start);
}

}  // namespace

// Each system restates its clef and key, and the time when it shows one, even unchanged; inside a
// system an unchanged key is not written again.
TEST_F(MusicXmlExportTest, ANewSystemRestatesItsKeyTimeAndClef) {
  const std::string xml = Export(score_test::ScoreFixture().Staff(
      u"Flute",
      "clef:treble key:+1 time:3/4 h:.16 | key:+1 h:.17 | / clef:treble key:+1 h:.18 | / "
      "clef:treble key:+1 time:3/4 h:.19 | / //"));
  ExpectValid("out.xml");
  struct Measure {
    int number;
    const char* attributes;  // what its attributes hold: k key, t time, c clef
  };
  const Measure measures[] = {{1, "ktc"}, {2, ""}, {3, "kc"}, {4, "ktc"}};
  for (const Measure& m : measures) {
    SCOPED_TRACE(m.number);
    const size_t at = xml.find("<measure number=\"" + std::to_string(m.number) + "\">");
    ASSERT_NE(at, std::string::npos) << xml;
    const std::string measure = xml.substr(at, xml.find("</measure>", at) - at);
    std::string held;
    if (measure.find("<key>") != std::string::npos) held += "k";
    if (measure.find("<time>") != std::string::npos) held += "t";
    if (measure.find("<clef number=\"1\">\r\n     <sign>G</sign>\r\n     <line>2</line>") !=
        std::string::npos)
      held += "c";
    EXPECT_EQ(held, m.attributes) << measure;
    EXPECT_EQ(Count(measure, "<divisions>"), m.number == 1 ? 1 : 0);
    if (m.number > 2) {
      EXPECT_LT(measure.find("<print new-system=\"yes\"/>"), measure.find("<attributes>"));
    }
  }
  EXPECT_EQ(Count(xml, "<fifths>1</fifths>"), 3);
}

// A beam runs on over a bar line: the next chord of the voice, in the next bar, continues or ends
// it; a chord that starts a group of its own ends none.
TEST_F(MusicXmlExportTest, BeamsContinueAcrossTheBarLine) {
  struct Case {
    const char* name;
    std::string objects;
    const char* beams;  // per note, the value of its first beam ("-" for none)
  };
  const Case cases[] = {
      {"inside_a_bar",
       Join({"clef:treble time:2/4", ChordWord(4, {16}, true, true), ChordWord(4, {17}, true),
             ChordWord(4, {18}, true), ChordWord(4, {19}, true), "|] / //"}),
       "begin continue continue end"},
      {"over_the_bar_line",
       Join({"clef:treble time:2/4 q:16", ChordWord(4, {17}, true, true), ChordWord(4, {18}, true), "|",
             ChordWord(4, {19}, true), ChordWord(4, {20}, true), "q:16 |] / //"}),
       "- begin continue continue end -"},
      {"a_new_group_after_the_bar_line",
       Join({"clef:treble time:2/4 q:16 e:17", ChordWord(4, {18}, true, true), "|",
             ChordWord(4, {19}, true, true), ChordWord(4, {20}, true), "q:16 |] / //"}),
       "- - - begin end -"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string xml = ExportValidStaff(c.name, u"Flute", c.objects);
    EXPECT_EQ(EachNote(xml, [](const std::string& note) { return FirstElement(note, "beam number=\"1\""); }),
              c.beams)
        << xml;
  }
}

// Tuplet notes name the tuplet's own count against its span in the finer of its unit and span,
// with that unit's type: six sixteenths in the time of four, not the reduced 3:2.
TEST_F(MusicXmlExportTest, TimeModificationCountsTheTupletsOwnNotes) {
  struct Case {
    const char* name;
    const char* objects;
    const char* modification;  // actual-notes, normal-notes, normal-type of the tuplet's first note
  };
  const Case cases[] = {
      {"eighth_triplet", "time:2/4 raw:06,20,00,03,0f e:16 e:17 e:18 q:19 | / //", "3 2 eighth"},
      {"quarter_triplet", "time:2/4 raw:06,40,00,03,1f q:16 q:17 q:18 | / //", "3 2 quarter"},
      {"quintuplet", "time:2/4 raw:06,40,00,05,0f e:16 e:17 e:18 e:19 e:20 | / //", "5 4 eighth"},
      {"sextuplet", "time:2/4 raw:06,20,00,06,07 s:16 s:17 s:18 s:19 s:20 s:21 q:16 | / //", "6 4 16th"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string xml = ExportValidStaff(c.name, u"Oboe", c.objects);
    const size_t at = xml.find("<time-modification>");
    ASSERT_NE(at, std::string::npos) << xml;
    EXPECT_EQ(FirstElement(xml, "actual-notes", at) + " " + FirstElement(xml, "normal-notes", at) + " " +
                  FirstElement(xml, "normal-type", at),
              c.modification)
        << xml;
  }
}

// The rests that fill the end of a bar: each piece at most a beat, the smallest first, typed by
// its value and in the voice of the bar's last note.
TEST_F(MusicXmlExportTest, PaddingRestsAreTypedPieces) {
  struct Case {
    const char* name;
    const char* objects;
    const char* rests;  // per rest of the first measure: duration/type/voice
  };
  const Case cases[] = {
      {"three_four", "clef:treble time:3/4 q:16 | / //", "1/quarter/1 1/quarter/1"},
      {"five_eight", "clef:treble time:5/8 e:16 e:17 | / //", "1/eighth/1 1/eighth/1 1/eighth/1"},
      {"four_four_from_three_eighths", "clef:treble time:4/4 q:16 e:17 | / //",
       "1/eighth/1 2/quarter/1 2/quarter/1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string xml = ExportValidStaff(c.name, u"Flute", c.objects);
    std::string rests;
    for (size_t at = xml.find("<rest/>"); at != std::string::npos; at = xml.find("<rest/>", at + 1)) {
      rests += (rests.empty() ? "" : " ") + FirstElement(xml, "duration", at) + "/" +
               FirstElement(xml, "type", at) + "/" + FirstElement(xml, "voice", at);
    }
    EXPECT_EQ(rests, c.rests) << xml;
  }
}
