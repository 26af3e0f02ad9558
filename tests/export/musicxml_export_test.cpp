// MusicXML export of fixture scores: the files are checked against the MusicXML 2.0 partwise
// DTD with xmllint (the DTD lives in the shared folder beside the source tree), and the parts
// that matter are compared as text.
#include "export/musicxml_export.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/score_fixture.h"
#include "host/ui.h"
#include "platform/stand_in_log.h"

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

class MusicXmlExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TLResetStandInsForTests();
    host::ui::UI_ResetForTests();
  }

  // Exports the fixture to `name` and gives the file's text.
  std::string Export(const score_test::ScoreFixture& fixture, const std::string& name = "out.xml") {
    fixture.Apply();
    const std::string full = (fs::current_path() / name).string();
    const std::u16string path(full.begin(), full.end());
    EXPECT_TRUE(ExportMusicXml(path.c_str()));
    EXPECT_FALSE(fs::exists(name + ".tmp"));
    return ReadAll(name);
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

TEST_F(MusicXmlExportTest, AFailedExportKeepsTheOlderFileAndReports) {
  { std::ofstream("kept.xml") << "older"; }
  fs::create_directory("kept.xml.tmp");  // the temporary file cannot be written
  score_test::ScoreFixture().Staff(u"Flute", "clef:treble q:16 | / //").Apply();
  const std::string full = (fs::current_path() / "kept.xml").string();
  EXPECT_FALSE(ExportMusicXml(std::u16string(full.begin(), full.end()).c_str()));
  EXPECT_EQ(ReadAll("kept.xml"), "older");
  EXPECT_FALSE(host::ui::Headless_Alerts().empty());
}

}  // namespace
