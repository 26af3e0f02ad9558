// The instrument list: its line reader, the program-name lookup and the list we ship.
#include "song/general_midi.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "export_test_support.h"

namespace {

using export_test::AlertTexts;
using export_test::MidiTest;

// A stream over the text (a temporary file: getLine reads a C stream).
FILE* Stream(const std::string& text) {
  FILE* file = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), file);
  std::rewind(file);
  return file;
}

std::vector<std::string> Lines(const std::string& text) {
  FILE* file = Stream(text);
  std::vector<std::string> lines;
  char buffer[kGeneralMidiLineBytes];
  for (bool atEnd = text.empty(); !atEnd;) {
    atEnd = getLine(file, buffer);
    lines.emplace_back(buffer);
  }
  std::fclose(file);
  return lines;
}

class GeneralMidi : public MidiTest {};

TEST_F(GeneralMidi, LineEnds) {
  EXPECT_EQ(Lines("a\nb\r\nc"), (std::vector<std::string>{"a", "b", "c"}));  // no end after the last line
  EXPECT_EQ(Lines("a\rXb\n"), (std::vector<std::string>{"a", "b"}));         // a lone CR swallows a character
  EXPECT_EQ(Lines("\n\nx\n"), (std::vector<std::string>{"", "", "x"}));
  EXPECT_TRUE(AlertTexts().empty());
}

TEST_F(GeneralMidi, AnOverlongLineIsCutAndReported) {
  const std::string line(1030, 'x');
  const std::vector<std::string> lines = Lines(line + "\ny\n");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].size(), 1023u);
  EXPECT_EQ(lines[1], std::string(7, 'x'));  // the rest is read as the next line
  EXPECT_EQ(lines[2], "y");
  EXPECT_EQ(AlertTexts(), std::vector<std::u16string>{u"getLine() - Could not fit whole line into buffer."});
}

TEST_F(GeneralMidi, NamesFromAList) {
  const std::string list =
      "//5 \"Comment\"\n"
      "5\t\"Fifth\":TREBLE, \"Other\"\n"
      "5 \"Second five\"\n"
      "7 no quote\n"
      "7 \"Late seven\"\n"
      "12 \"Unclosed";
  struct Case {
    int32_t program;
    bool found;
    std::u16string name;
  };
  const Case cases[] = {
      {5, true, u"Fifth"},      // the first line of a number wins; the comment never matches
      {7, false, u""},          // the first line of 7 holds no name: the search ends there
      {12, true, u"Unclosed"},  // the name runs to the line's end
      {0, true, u"Comment"},    // a comment reads as number 0, which no program has
      {99, false, u""},
  };
  for (const Case& c : cases) {
    FILE* file = Stream(list);
    TCHAR name[kGeneralMidiNameUnits] = {};
    EXPECT_EQ(GeneralMidiNameFromList(file, c.program, name), c.found) << c.program;
    if (c.found) {
      EXPECT_EQ(std::u16string(name), c.name);
    }
    std::fclose(file);
  }
  EXPECT_EQ(GeneralMidiLineNumber("1005 \"Drums\""), 1005);
  EXPECT_EQ(GeneralMidiLineNumber("x12"), 0);
}

TEST_F(GeneralMidi, ProgramNamesFromTheShippedList) {
  EXPECT_EQ(std::u16string(GetGeneralMidiProgramName(1)), u"Acoustic Grand Piano");
  EXPECT_EQ(std::u16string(GetGeneralMidiProgramName(257)), u"Acoustic Grand Piano");  // low 8 bits
  for (int32_t program : {0, 129, 256}) {
    EXPECT_EQ(std::u16string(GetGeneralMidiProgramName(program)), u"Unknown") << program;
  }
  std::set<std::u16string> names;
  for (int32_t program = 1; program <= 128; ++program) {
    const std::u16string name = GetGeneralMidiProgramName(program);
    EXPECT_NE(name, u"Unknown") << program;
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 128u);  // every program has a name of its own
  EXPECT_TRUE(AlertTexts().empty());
}

// Every line of the shipped list follows the format: a program 1..128 or a percussion staff of
// 1..5 lines, quoted names, known fields, percussion pairs in range.
TEST_F(GeneralMidi, TheShippedListFollowsItsFormat) {
  std::ifstream in(std::string(MELO_SOURCE_DIR "/resources/GeneralMIDI.txt"));
  ASSERT_TRUE(in.good());
  const std::set<std::string> clefWords = {"FRENCHTREBLE", "TREBLE",   "SOPRANO", "MEZZOSOPRANO", "ALTO",
                                           "TENOR",        "BARITONE", "BASS",    "TREBLE&BASS"};
  const std::set<std::string> polyphony = {"POLY_NONE", "POLY_SOME", "POLY_MANY"};
  std::set<int32_t> programs;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line.rfind("//", 0) == 0) continue;
    const int32_t number = GeneralMidiLineNumber(line.c_str());
    ASSERT_TRUE((number >= 1 && number <= 128) || (number >= 1001 && number <= 1005)) << line;
    ASSERT_NE(line.find('"'), std::string::npos) << line;
    if (number <= 128) {
      programs.insert(number);
      // Fields: after each closing quote up to the comma.
      size_t at = line.find('"');
      while (at != std::string::npos) {
        const size_t close = line.find('"', at + 1);
        ASSERT_NE(close, std::string::npos) << line;
        const size_t comma = line.find(',', close);
        std::stringstream fields(
            line.substr(close + 1, comma == std::string::npos ? std::string::npos : comma - close - 1));
        std::string field;
        std::getline(fields, field, ':');
        EXPECT_TRUE(field.empty()) << line;
        int clefs = 0;
        while (std::getline(fields, field, ':')) {
          if (polyphony.count(field) != 0) continue;
          if ((field[0] == '+' || field[0] == '-') && field.size() <= 3) continue;
          std::string word = field;
          if (word.rfind("15", 0) == 0)
            word = word.substr(2);
          else if (word.rfind("8", 0) == 0)
            word = word.substr(1);
          if (word.size() > 2 && word.compare(word.size() - 2, 2, "15") == 0)
            word.resize(word.size() - 2);
          else if (!word.empty() && word.back() == '8')
            word.pop_back();
          EXPECT_EQ(clefWords.count(word), 1u) << field << " in " << line;
          ++clefs;
        }
        EXPECT_LE(clefs, 4) << line;
        at = comma == std::string::npos ? std::string::npos : line.find('"', comma);
      }
    } else {
      const size_t close = line.find('"', line.find('"') + 1);
      std::stringstream pairs(line.substr(close + 2));
      std::string position;
      std::string key;
      std::getline(pairs, position, ':');
      while (std::getline(pairs, position, ':') && std::getline(pairs, key, ':')) {
        EXPECT_GE(std::stoi(position), 49) << line;
        EXPECT_LE(std::stoi(position), 79) << line;
        EXPECT_GE(std::stoi(key), 2) << line;
        EXPECT_LE(std::stoi(key), 129) << line;
      }
    }
  }
  EXPECT_EQ(programs.size(), 128u);
}

}  // namespace
