// Staff-name abbreviation: the rule that cuts words, the lookup in instrument-name lists of our
// own test tables (longest name at a word start, record forms, missing and cut lists), and the
// lists the program ships, Latin and East Asian.
#include "score/staff/staff_abbreviation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/test_support.h"
#include "platform/messages/messages.h"

namespace {

namespace fs = std::filesystem;

struct Case {
  std::u16string in, out;
};

class StaffAbbreviation : public ::testing::Test {
 protected:
  void SetUp() override { Forget(); }
  void TearDown() override {
    Msg_SetResourcesFolder({});
    Forget();
  }
  static void Forget() {
    Msg_ResetForTests();
    ResetInstrumentNameListsForTests();
  }
  // Reads the message tables from a folder holding only `common` as "Common.strings".
  static void UseTables(const std::string& common) {
    const fs::path folder = melo_test::TestHome() / "abbreviation-tables";
    fs::create_directories(folder);
    std::ofstream(folder / "Common.strings", std::ios::binary | std::ios::trunc) << common;
    Msg_SetResourcesFolder(folder);
    Msg_ResetForTests();
    Msg_SetResourcesFolder(folder);
    ResetInstrumentNameListsForTests();
  }
  static void Expect(const Case* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      EXPECT_EQ(std::u16string(AbbreviateStaffName(cases[i].in.c_str())), cases[i].out) << "case " << i;
    }
  }
};

TEST_F(StaffAbbreviation, WithoutListsEveryWordIsCutToThreeCharacters) {
  UseTables("\"MGS_other\" = \"x\";\n");
  const Case cases[] = {
      {u"Contrabassoon 2", u"Con. 2"},
      {u"Tuba", u"Tub."},
      {u"Oboe d'amore", u"Obo. d'a."},  // the apostrophe is no separator
      {u"", u""},
      {u"Alt", u"Alt"},  // three characters or fewer: whole, no "."
      {u"Horn in F", u"Hor. in F"},
      {u"Alto-Sax 2nd", u"Alt.-Sax 2nd"},
      {u"\u7B2C\u4E00\u5C0F\u63D0\u7434", u"\u7B2C\u4E00\u5C0F."},  // ideographs are cut too
  };
  Expect(cases, std::size(cases));
  EXPECT_EQ(std::u16string(AbbreviateStaffName(nullptr)), u"");
}

TEST_F(StaffAbbreviation, TheLongestListedNameAtAWordStartWins) {
  // "Bass" in the first list, "Bass Clarinet" in the second; a record with extra units and the 2
  // marker; a name with no abbreviation; a list the tables do not hold ("instrtextI").
  UseTables(
      "\"instrtext\" = "
      "\"Bass\\u0000B.\\u0000\\u0001Solo\\u0000\\u0001Flute\\u0000Fl.\\u0000\\u0005\\u0009\\u0001\\u0002"
      "\\u0007Violin\\u0000Vln.\\u0000\\u0001\\u0000\";\n"
      "\"instrtextD\" = \"Bass Clarinet\\u0000B. Cl.\\u0000\\u0001\\u0000Oboe\\u0000Ob.\\u0000\\u0001\";\n");
  const Case cases[] = {
      {u"2nd Bass Clarinet 1", u"2nd B. Cl. 1"},
      {u"Bass 1", u"B. 1"},
      {u"Contrabass", u"Con."},        // only inside a word: not used
      {u"VIOLIN 2", u"Vln. 2"},        // case does not count; the rest keeps its case
      {u"Solo Violin", u"Solo Vln."},  // a listed name without abbreviation changes nothing
      {u"Alto Flute", u"Alto Fl."},    // the record after the extra units is read
      {u"Oboe", u"Obo."},              // behind the end mark of its list
      {u"Violin-Bass", u"Vln.-Bass"},  // the first word start that matches, longest name first
      {u"\u00DCber Flute", u"\u00DCber Fl."},
  };
  Expect(cases, std::size(cases));
}

TEST_F(StaffAbbreviation, ListOrderDoesNotDecideBetweenNames) {
  UseTables(
      "\"instrtext\" = \"Bass Clarinet\\u0000B. Cl.\\u0000\\u0001\\u0000\";\n"
      "\"instrtextI\" = \"Bass\\u0000B.\\u0000\\u0001\\u0000\";\n");
  EXPECT_EQ(std::u16string(AbbreviateStaffName(u"Bass Clarinet")), u"B. Cl.");
  EXPECT_EQ(std::u16string(AbbreviateStaffName(u"Bass")), u"B.");
}

TEST_F(StaffAbbreviation, ACutListKeepsItsWholeRecords) {
  // No end mark and the last record cut inside its abbreviation.
  UseTables("\"instrtext\" = \"Harp\\u0000Hp.\\u0000\\u0001Organ\\u0000Or\";\n");
  EXPECT_EQ(std::u16string(AbbreviateStaffName(u"Harp")), u"Hp.");
  EXPECT_EQ(std::u16string(AbbreviateStaffName(u"Organ")), u"Org.");
}

TEST_F(StaffAbbreviation, TheShippedListsCoverLatinAndEastAsianNames) {
  const Case cases[] = {
      {u"Violin 1", u"Vln. 1"},
      {u"Bass Clarinet in Bb", u"B. Cl. in Bb"},
      {u"Alto Saxophone", u"A. Sax."},
      {u"2. Klarinette", u"2. Klar."},
      {u"Violino I", u"Vl. I"},
      {u"Violoncello", u"Vc."},
      {u"\u5C0F\u63D0\u7434 1", u"\u5C0F\u63D0 1"},                 // Chinese violin
      {u"\u30F4\u30A1\u30A4\u30AA\u30EA\u30F3 2", u"Vn. 2"},        // Japanese violin
      {u"\uBC14\uC774\uC62C\uB9B0", u"Vn."},                        // Korean violin
      {u"\u7B2C\u4E00\u5C0F\u63D0\u7434", u"\u7B2C\u4E00\u5C0F."},  // inside a word: the rule
      {u"Theremin", u"The."},
  };
  Expect(cases, std::size(cases));
}

TEST(StaffAbbreviationWords, WordCharacters) {
  for (const TCHAR unit : {u'a', u'Z', u'7', u'\u00E9', u'\u4E00', u'\uAC00', u'\u30A2', u'\u3021'}) {
    EXPECT_TRUE(IsWordChar(unit)) << static_cast<int>(unit);
  }
  for (const TCHAR unit : {u' ', u'-', u'\'', u'.', u'/', u'\u3000'}) {
    EXPECT_FALSE(IsWordChar(unit)) << static_cast<int>(unit);
  }
}

}  // namespace
