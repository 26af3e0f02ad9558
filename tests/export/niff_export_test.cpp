// NIFF export: the storage's nesting, sizes, tags and string table; fixture scores written and
// read back by an independent chunk walker (sizes, the order of the lists, the notes against
// the MusicXML export's); two golden files; a failed export that leaves the older file.
#include "export/niff_export.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "common/call_log.h"
#include "common/score_fixture.h"
#include "common/test_support.h"
#include "common/written_files.h"
#include "export/export_test_support.h"
#include "export/musicxml_export.h"
#include "export/niff_reader.h"
#include "export/niff_storage.h"
#include "host/ui.h"
#include "platform/files/folders.h"
#include "score/score_globals.h"

namespace {

namespace fs = std::filesystem;
using niff_test::Node;

std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const Node* Child(const Node& node, const std::string& code) {
  for (const Node& child : node.children)
    if (child.code == code) return &child;
  return nullptr;
}

// ---- The storage ----

TEST(NiffStorage, ListsChunksAndTagsNestWithTheirSizes) {
  FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(NIFFIOStorageNewSTDC(file));
  EXPECT_FALSE(NIFFIOStartPage()) << "a list outside the form";
  EXPECT_FALSE(NIFFIOStoreTag(48, NiffFields().Short(1))) << "a tag without a chunk";
  ASSERT_TRUE(NIFFIOStoreFormNiff());
  EXPECT_FALSE(NIFFIOStoreFormNiff()) << "a second form";
  ASSERT_TRUE(NIFFIOStartSetupSection());
  ASSERT_TRUE(NIFFIOStoreDefaultCLT());
  ASSERT_TRUE(NIFFIOStoreListSetupSection());
  ASSERT_TRUE(NIFFIOStringTable());
  int32_t first = -1, second = -1;
  ASSERT_TRUE(NIFFIOStoreString("Flute", &first));
  ASSERT_TRUE(NIFFIOStoreString("Fl.", &second));
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 6);
  EXPECT_FALSE(NIFFIOStoreTag(17, NiffFields().Short(1))) << "the string table takes no tags";
  EXPECT_FALSE(NIFFIOEndParts()) << "ending a list that is not open";
  ASSERT_TRUE(NIFFIOEndSetupSection());
  ASSERT_TRUE(NIFFIOStartDataSection());
  ASSERT_TRUE(NIFFIOStartPage());
  ASSERT_TRUE(NIFFIOStoreChunk(NiffCodeOf("pghd"), NiffFields()));
  ASSERT_TRUE(NIFFIOStoreTag(48, NiffFields().Short(2100)));
  ASSERT_TRUE(NIFFIOStoreTag(29, NiffFields().Byte(5)));                     // odd: padded
  ASSERT_TRUE(NIFFIOStoreChunk(NiffCodeOf("keys"), NiffFields().Byte(10)));  // odd chunk
  ASSERT_TRUE(NIFFIOStoreChunk(NiffCodeOf("stem"), NiffFields()));
  EXPECT_FALSE(NIFFIOStorageFinish()) << "lists still open";
  ASSERT_TRUE(NIFFIOEndPage());
  ASSERT_TRUE(NIFFIOEndDataSection());
  ASSERT_TRUE(NIFFIOEndForm());
  ASSERT_TRUE(NIFFIOStorageFinish());
  NIFFIOStorageFree();

  std::vector<uint8_t> bytes(static_cast<std::size_t>(std::ftell(file)));
  std::rewind(file);
  ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), bytes.size());
  std::fclose(file);
  Node form;
  std::string error;
  ASSERT_TRUE(niff_test::Reader().Read(bytes, &form, &error)) << error;
  EXPECT_EQ(form.code, "NIFF");
  EXPECT_EQ(niff_test::Codes(form), (std::vector<std::string>{"setp", "data"}));
  EXPECT_EQ(niff_test::Codes(*Child(form, "setp")), (std::vector<std::string>{"clt ", "nnfo", "stbl"}));
  const Node& nnfo = *Child(*Child(form, "setp"), "nnfo");
  EXPECT_EQ(std::string(nnfo.data.begin(), nnfo.data.begin() + 2), "6b");
  EXPECT_EQ(niff_test::Be16(nnfo.data, 10), 100);
  const Node& stbl = *Child(*Child(form, "setp"), "stbl");
  EXPECT_EQ(std::string(stbl.data.begin(), stbl.data.end()), std::string("Flute\0Fl.\0", 10));
  const Node& page = Child(form, "data")->children.at(0);
  ASSERT_EQ(niff_test::Codes(page), (std::vector<std::string>{"pghd", "keys", "stem"}));
  ASSERT_EQ(page.children[0].tags.size(), 2u);
  EXPECT_EQ(page.children[0].tags[0].number, 48);
  EXPECT_EQ(niff_test::Be16(page.children[0].tags[0].data, 0), 2100);
  EXPECT_EQ(page.children[0].tags[1].data, std::vector<uint8_t>{5});
  EXPECT_EQ(page.children[1].data, std::vector<uint8_t>{10});
}

// ---- Scores ----

struct NamedScore {
  const char* name;
  score_test::ScoreFixture fixture;
};

std::vector<NamedScore> Scores() {
  using score_test::ScoreFixture;
  return {
      {"melody", ScoreFixture().Staff(u"Flute",
                                      "clef:treble key:+1 time:4/4 slur q:16 q:17 q:18/1 q:19 | "
                                      "e:16 e:17 e:18 e:19 q:.20 e:21 |] / //")},
      {"ties", ScoreFixture().Staff(u"Violin",
                                    "clef:treble time:2/4 q:13/2 tie q:13 | q:13 tie q:13 | h:13 |] / //")},
      {"tuplets", ScoreFixture().Staff(u"Oboe",
                                       "clef:treble time:2/4 raw:06,20,00,03,0f e:16 e:17 e:18 q:19 | "
                                       "raw:06,40,00,05,0f e:16 e:17 e:18 e:19 e:20 |] / //")},
      {"lyrics", ScoreFixture().Staff(u"Voice",
                                      "clef:treble time:3/4 q:16 lyric:Hal- q:17 lyric:le- q:18 "
                                      "lyric:lu | h:.19 text:dolce |] / //")},
      {"grand_staff", ScoreFixture()
                          .Staff(u"Piano", "clef:treble time:2/4 q:20 e:15 e:14 | h:20 | / //")
                          .Staff(u"Piano", "clef:bass time:2/4 h:10,14 | q:10 r:q | / //")},
      {"repeats", ScoreFixture().Staff(u"Trumpet", "clef:treble time:2/4 h:16 |: h:17 :| h:19 |] / //")},
      {"title",
       ScoreFixture().Staff(u"Horn", "page:Serenade@300,200 clef:bass time:3/4 q:14 q:15 q:16 | / //")},
      {"two_systems", ScoreFixture().Staff(u"Cello", "clef:bass time:4/4 w:12 | / w:14 | / //")},
      {"voices_and_beams",
       ScoreFixture().Staff(u"Violin",
                            "clef:treble key:+2 time:4/4 slur q:16 lyric:la- q:18,22 lyric:la "
                            "e:16:v1& e:17:v1 q:20:v1 h:16 text:dolce | raw:06,20,00,03,0f e:16 e:17 "
                            "e:18 r:q h:14 | raw:0c,10,00,00,c0,10 raw:0c,10,00,00,40,12 "
                            "raw:0c,10,00,00,40,14 raw:0c,10,00,00,40,12 h:12 | w:16 | / //")},
      {"tab", ScoreFixture().TabStaff(u"Guitar", "clef:tab6 time:4/4 h:3 q:35,66 q:160 | / //")},
  };
}

// A note as both exports give it: its written value (whole notes) and its diatonic pitch (the
// octave times 7 plus the step's index from C).
struct WrittenNote {
  double value = 0;
  int diatonic = 0;
  bool operator==(const WrittenNote&) const = default;
};

int Diatonic(char step, int octave) {
  static const std::string kSteps = "CDEFGAB";
  return octave * 7 + static_cast<int>(kSteps.find(step));
}

// The notes of each part of our MusicXML (grace notes included, rests left out).
std::vector<std::vector<WrittenNote>> MusicXmlNotes(const std::string& xml) {
  static const std::map<std::string, double> kTypes = {
      {"breve", 2},      {"whole", 1},       {"half", 0.5},      {"quarter", 0.25},
      {"eighth", 0.125}, {"16th", 1.0 / 16}, {"32nd", 1.0 / 32}, {"64th", 1.0 / 64}};
  std::vector<std::vector<WrittenNote>> parts;
  const std::regex part("<part id=[^>]*>([\\s\\S]*?)</part>");
  const std::regex note("<note[ >]([\\s\\S]*?)</note>");
  const std::regex pitch("<step>([A-G])</step>[\\s\\S]*?<octave>(-?\\d+)</octave>");
  const std::regex type("<type>([a-z0-9]+)</type>");
  const std::regex staffOf("<staff>(\\d)</staff>");
  for (std::sregex_iterator p(xml.begin(), xml.end(), part), end; p != end; ++p) {
    // A keyboard's part holds its staves; each is a part of the NIFF file.
    const std::size_t first = parts.size();
    parts.emplace_back();
    const std::string body = (*p)[1];
    for (std::sregex_iterator n(body.begin(), body.end(), note); n != end; ++n) {
      const std::string text = (*n)[1];
      std::smatch m, t, s;
      if (!std::regex_search(text, m, pitch) || !std::regex_search(text, t, type)) continue;
      const std::size_t staff = std::regex_search(text, s, staffOf) ? std::stoul(s[1]) - 1 : 0;
      if (parts.size() < first + staff + 1) parts.resize(first + staff + 1);
      double value = kTypes.at(t[1]);
      double dot = value / 2;
      for (std::size_t at = text.find("<dot"); at != std::string::npos;
           at = text.find("<dot", at + 1), dot /= 2)
        value += dot;
      parts[first + staff].push_back({value, Diatonic(std::string(m[1])[0], std::stoi(m[2]))});
    }
  }
  return parts;
}

// The notes of each part of a NIFF file, the pitch from the clef before them: G, F and C clefs
// name G4, F3 and C4 on their line (half spaces from the bottom line), shifted by their octave.
std::vector<std::vector<WrittenNote>> NiffNotes(const Node& form) {
  const Node& prts = *Child(*Child(form, "setp"), "prts");
  std::vector<std::vector<WrittenNote>> parts(prts.children.size());
  std::vector<int> clefBase(parts.size(), Diatonic('E', 4));  // the bottom line's pitch
  for (const Node& page : Child(form, "data")->children) {
    for (const Node& system : page.children) {
      if (!system.list) continue;
      for (const Node& staff : system.children) {
        if (!staff.list) continue;
        const Node& header = staff.children.at(0);
        int part = -1;
        for (const niff_test::Tag& tag : header.tags)
          if (tag.number == 32) part = niff_test::Be16(tag.data, 0);
        if (part < 0 || part >= static_cast<int>(parts.size())) continue;
        for (const Node& chunk : staff.children) {
          if (chunk.code == "clef" && chunk.data.size() == 3) {
            const int shape = chunk.data[0];
            const int line = static_cast<int8_t>(chunk.data[1]);
            const int named = shape == 1   ? Diatonic('G', 4)
                              : shape == 2 ? Diatonic('F', 3)
                                           : Diatonic('C', 4);
            clefBase[static_cast<std::size_t>(part)] = named - line;
          } else if (chunk.code == "note" && chunk.data.size() == 6) {
            const int step = static_cast<int8_t>(chunk.data[1]);
            const double value =
                static_cast<double>(niff_test::Be16(chunk.data, 2)) / niff_test::Be16(chunk.data, 4);
            parts[static_cast<std::size_t>(part)].push_back(
                {value, clefBase[static_cast<std::size_t>(part)] + step});
          }
        }
      }
    }
  }
  return parts;
}

class NiffExportTest : public export_test::ExportFolderTest {
 protected:
  NiffExportTest() : ExportFolderTest("niff") {}

  static std::u16string Path(const std::string& name) {
    const std::string full = (fs::current_path() / name).string();
    return std::u16string(full.begin(), full.end());
  }
};

TEST_F(NiffExportTest, EveryFixtureScoreReadsBackWithItsListsAndNotes) {
  for (const NamedScore& score : Scores()) {
    SCOPED_TRACE(score.name);
    score.fixture.Apply();
    ASSERT_TRUE(ExportNiff(g_ScoreDocument, Path("out.nif").c_str()));
    EXPECT_TRUE(melo_test::TemporariesIn(fs::current_path()).empty());
    EXPECT_TRUE(host::ui::Headless_Alerts().empty());
    Node form;
    std::string error;
    ASSERT_TRUE(niff_test::Reader().Read(ReadBytes("out.nif"), &form, &error)) << error;
    EXPECT_EQ(form.code, "NIFF");
    ASSERT_EQ(niff_test::Codes(form), (std::vector<std::string>{"setp", "data"}));
    const Node& setup = *Child(form, "setp");
    ASSERT_EQ(niff_test::Codes(setup), (std::vector<std::string>{"clt ", "nnfo", "prts", "stbl"}));
    const int staves = g_ScoreDocument.staffCount - 1;
    EXPECT_EQ(Child(setup, "prts")->children.size(), static_cast<std::size_t>(staves));
    // Every page holds its header, then systems, each its header and one staff list per staff,
    // each starting with its header.
    const Node& data = *Child(form, "data");
    ASSERT_FALSE(data.children.empty());
    for (const Node& page : data.children) {
      ASSERT_EQ(page.code, "page");
      ASSERT_EQ(page.children.at(0).code, "pghd");
      for (std::size_t s = 1; s < page.children.size(); ++s) {
        const Node& system = page.children[s];
        ASSERT_EQ(system.code, "syst");
        ASSERT_EQ(system.children.size(), static_cast<std::size_t>(staves + 1));
        EXPECT_EQ(system.children[0].code, "syhd");
        for (std::size_t k = 1; k < system.children.size(); ++k) {
          EXPECT_EQ(system.children[k].code, "staf");
          EXPECT_EQ(system.children[k].children.at(0).code, "sthd");
        }
      }
    }
    if (std::string(score.name) == "tab") continue;  // a TAB staff's MusicXML has no pitches to compare
    ASSERT_TRUE(ExportMusicXml(g_ScoreDocument, Path("out.xml").c_str()));
    std::ifstream xml("out.xml");
    const std::string text{std::istreambuf_iterator<char>(xml), std::istreambuf_iterator<char>()};
    const auto expected = MusicXmlNotes(text);
    const auto written = NiffNotes(form);
    ASSERT_EQ(written.size(), expected.size());
    for (std::size_t part = 0; part < written.size(); ++part) {
      ASSERT_EQ(written[part].size(), expected[part].size()) << "part " << part;
      for (std::size_t n = 0; n < written[part].size(); ++n) {
        EXPECT_EQ(written[part][n].diatonic, expected[part][n].diatonic) << "part " << part << " note " << n;
        EXPECT_DOUBLE_EQ(written[part][n].value, expected[part][n].value) << "part " << part << " note " << n;
      }
    }
  }
}

// The chunks the symbols and texts write, in the places a reader finds them.
TEST_F(NiffExportTest, SymbolsTextsAndTablatureWriteTheirChunks) {
  auto staffChunks = [&](const char* name) {
    for (const NamedScore& score : Scores()) {
      if (std::string(score.name) != name) continue;
      score.fixture.Apply();
      EXPECT_TRUE(ExportNiff(g_ScoreDocument, Path("out.nif").c_str()));
    }
    Node form;
    std::string error;
    EXPECT_TRUE(niff_test::Reader().Read(ReadBytes("out.nif"), &form, &error)) << error;
    std::vector<std::string> codes;
    for (const Node& page : Child(form, "data")->children)
      for (const Node& system : page.children)
        for (const Node& staff : system.children)
          for (const Node& chunk : staff.children) codes.push_back(chunk.code);
    return codes;
  };
  auto count = [](const std::vector<std::string>& codes, const char* code) {
    return std::count(codes.begin(), codes.end(), std::string(code));
  };
  const auto ties = staffChunks("ties");
  EXPECT_EQ(count(ties, "tie "), 4);  // two ties of two ends
  const auto tuplets = staffChunks("tuplets");
  EXPECT_EQ(count(tuplets, "tupl"), 8);  // a triplet and a quintuplet
  const auto melody = staffChunks("melody");
  EXPECT_EQ(count(melody, "keys"), 1);
  EXPECT_EQ(count(melody, "acdl"), 1);
  EXPECT_EQ(count(melody, "augd"), 1);
  EXPECT_GE(count(melody, "slur"), 2);
  const auto lyrics = staffChunks("lyrics");
  EXPECT_EQ(count(lyrics, "lyrc"), 3);
  EXPECT_EQ(count(lyrics, "text"), 1);
  const auto repeats = staffChunks("repeats");
  EXPECT_EQ(count(repeats, "rept"), 2);
  const auto tab = staffChunks("tab");
  EXPECT_EQ(count(tab, "gttb"), 4);  // one a head
  EXPECT_EQ(count(tab, "acdl"), 0);
  // A beam of four chords: each end of the beam counted from both sides, the beam's ID and at
  // its first chord the number of chords.
  staffChunks("voices_and_beams");
  Node form;
  std::string error;
  ASSERT_TRUE(niff_test::Reader().Read(ReadBytes("out.nif"), &form, &error)) << error;
  std::vector<std::vector<uint8_t>> beams;
  std::vector<std::size_t> beamTags;
  for (const Node& page : Child(form, "data")->children)
    for (const Node& system : page.children)
      for (const Node& staff : system.children)
        for (const Node& chunk : staff.children)
          if (chunk.code == "beam") beams.push_back(chunk.data), beamTags.push_back(chunk.tags.size());
  EXPECT_EQ(beams, (std::vector<std::vector<uint8_t>>{{0, 3}, {1, 2}, {2, 1}, {3, 0}}));
  EXPECT_EQ(beamTags, (std::vector<std::size_t>{2, 1, 1, 1}));
  const auto title = staffChunks("title");
  EXPECT_EQ(count(title, "text"), 1);
}

fs::path GoldenPath(const std::string& name) {
  return fs::path(MELO_SOURCE_DIR) / "tests" / "export" / "golden" / (name + ".nif");
}

// Two small scores, byte for byte. With MELO_UPDATE_GOLDEN set the files are written anew.
TEST_F(NiffExportTest, GoldenFiles) {
  for (const char* name : {"melody", "grand_staff"}) {
    SCOPED_TRACE(name);
    for (const NamedScore& score : Scores())
      if (std::string(score.name) == name) score.fixture.Apply();
    ASSERT_TRUE(ExportNiff(g_ScoreDocument, Path("golden.nif").c_str()));
    if (std::getenv("MELO_UPDATE_GOLDEN") != nullptr)
      fs::copy_file("golden.nif", GoldenPath(name), fs::copy_options::overwrite_existing);
    EXPECT_EQ(ReadBytes("golden.nif"), ReadBytes(GoldenPath(name)));
  }
}

// A score whose staves do not share their systems is refused: the older file stays, no
// temporary is left, and the user is told.
TEST_F(NiffExportTest, AnInconsistentScoreKeepsTheOlderFile) {
  { std::ofstream("kept.nif") << "older"; }
  score_test::ScoreFixture()
      .Staff(u"Flute", "clef:treble time:4/4 w:16 | / w:17 | / //")
      .Staff(u"Oboe", "clef:treble time:4/4 w:16 | / //")
      .Apply();
  EXPECT_FALSE(ExportNiff(g_ScoreDocument, Path("kept.nif").c_str()));
  std::ifstream kept("kept.nif");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()), "older");
  EXPECT_TRUE(melo_test::TemporariesIn(fs::current_path()).empty());
  ASSERT_FALSE(host::ui::Headless_Alerts().empty());
}

// A page whose layout stream holds a text but whose staves have no bars there has no staff to
// write the text into: it is left out of the string table, and the next page's texts still find
// their own strings.
TEST_F(NiffExportTest, APageOfTextsWithoutBarsKeepsTheStringsInStep) {
  score_test::ScoreFixture()
      .Base("page:First@300,200 / // page:Nothing@300,200 // page:Third@300,200 / //")
      .Staff(u"Flute", "clef:treble time:4/4 w:16 | / // // w:17 | / //")
      .Apply();
  ASSERT_TRUE(ExportNiff(g_ScoreDocument, Path("pages.nif").c_str()));
  EXPECT_TRUE(host::ui::Headless_Alerts().empty());
  Node form;
  std::string error;
  ASSERT_TRUE(niff_test::Reader().Read(ReadBytes("pages.nif"), &form, &error)) << error;
  const Node& table = *Child(*Child(form, "setp"), "stbl");
  const std::string strings(table.data.begin(), table.data.end());
  EXPECT_NE(strings.find(std::string("First\0", 6)), std::string::npos);
  EXPECT_NE(strings.find(std::string("Third\0", 6)), std::string::npos);
  EXPECT_EQ(strings.find("Nothing"), std::string::npos);
  // Three pages; the middle one has no system; each of the others holds its one page text.
  const Node& data = *Child(form, "data");
  ASSERT_EQ(data.children.size(), 3u);
  std::vector<std::size_t> systems, texts;
  for (const Node& page : data.children) {
    systems.push_back(page.children.size() - 1);
    std::size_t n = 0;
    for (std::size_t s = 1; s < page.children.size(); ++s)
      for (const Node& staff : page.children[s].children)
        for (const Node& chunk : staff.children) n += chunk.code == "text" ? 1 : 0;
    texts.push_back(n);
  }
  EXPECT_EQ(systems, (std::vector<std::size_t>{1, 0, 1}));
  EXPECT_EQ(texts, (std::vector<std::size_t>{1, 0, 1}));
}

// An expression text that is exactly a dynamic word is written as "dynm" with its code and the
// text's placement, and takes no string; any other expression text (a word, "f" with a blank)
// stays "text".
TEST_F(NiffExportTest, DynamicWordsWriteTheirCodeAndOtherExpressionsStayText) {
  score_test::ScoreFixture()
      .Staff(u"Flute", "clef:treble time:4/4 expr:f q:16 expr:Forte q:16 expr:f_ q:16 expr:sfz q:16 |] / //")
      .Apply();
  ASSERT_TRUE(ExportNiff(g_ScoreDocument, Path("dynamics.nif").c_str()));
  EXPECT_TRUE(host::ui::Headless_Alerts().empty());
  Node form;
  std::string error;
  ASSERT_TRUE(niff_test::Reader().Read(ReadBytes("dynamics.nif"), &form, &error)) << error;
  std::vector<std::vector<uint8_t>> codes;
  std::vector<std::pair<int, int>> placements;
  int texts = 0;
  for (const Node& page : Child(form, "data")->children)
    for (const Node& system : page.children)
      for (const Node& staff : system.children)
        for (const Node& chunk : staff.children) {
          texts += chunk.code == "text" ? 1 : 0;
          if (chunk.code != "dynm") continue;
          codes.push_back(chunk.data);
          for (const niff_test::Tag& tag : chunk.tags)
            if (tag.number == 1)
              placements.emplace_back(static_cast<int16_t>(niff_test::Be16(tag.data, 0)),
                                      static_cast<int16_t>(niff_test::Be16(tag.data, 2)));
        }
  EXPECT_EQ(codes, (std::vector<std::vector<uint8_t>>{{7}, {13}}));  // f, sfz
  EXPECT_EQ(placements, (std::vector<std::pair<int, int>>{{-25, -15}, {-25, -15}}));
  EXPECT_EQ(texts, 2);
  const Node& table = *Child(*Child(form, "setp"), "stbl");
  const std::string strings(table.data.begin(), table.data.end());
  EXPECT_NE(strings.find(std::string("Forte\0", 6)), std::string::npos);
  EXPECT_NE(strings.find(std::string("f \0", 3)), std::string::npos);
  EXPECT_EQ(strings.find("sfz"), std::string::npos);
}

// A staff without bars in a system (the cello resting in the first system) still writes its own
// items there: its clef, which the notes of the next system are read by, its time signature and
// its text (whose string stays in step with the page text written at the flute below it); the
// system's two bars are filled with whole-bar rests.
TEST_F(NiffExportTest, AStaffWithoutBarsInASystemKeepsItsItemsAndRestsThroughTheBars) {
  score_test::ScoreFixture()
      .Base("page:Serenade@300,200 / //")
      .Staff(u"Cello", "clef:bass time:3/4 text:tacet / h:.12 | / //")
      .Staff(u"Flute", "clef:treble time:3/4 h:.16 | h:.17 | / h:.16 | / //")
      .Apply();
  ASSERT_TRUE(ExportNiff(g_ScoreDocument, Path("resting.nif").c_str()));
  EXPECT_TRUE(host::ui::Headless_Alerts().empty());
  Node form;
  std::string error;
  ASSERT_TRUE(niff_test::Reader().Read(ReadBytes("resting.nif"), &form, &error)) << error;
  const Node& page = Child(form, "data")->children.at(0);
  ASSERT_EQ(page.children.size(), 3u);  // header and two systems
  std::vector<std::string> cello;
  std::vector<int> restClasses;
  for (const Node& chunk : page.children[1].children.at(1).children) {
    if (chunk.code == "clef" || chunk.code == "time" || chunk.code == "text" || chunk.code == "rest" ||
        chunk.code == "barl")
      cello.push_back(chunk.code);
    if (chunk.code == "rest") restClasses.push_back(chunk.data.at(0));
  }
  EXPECT_EQ(cello, (std::vector<std::string>{"clef", "time", "text", "rest", "barl", "rest", "barl"}));
  EXPECT_EQ(restClasses, (std::vector<int>{2, 2}));
  ASSERT_TRUE(ExportMusicXml(g_ScoreDocument, Path("resting.xml").c_str()));
  std::ifstream xml("resting.xml");
  const std::string text{std::istreambuf_iterator<char>(xml), std::istreambuf_iterator<char>()};
  EXPECT_EQ(NiffNotes(form), MusicXmlNotes(text));
}

}  // namespace
