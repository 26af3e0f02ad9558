// Every message text in resources/strings/ is read cleanly and holds only conversions that the
// engine's formatter supports; for keys formatted with arguments, the conversions match what
// the callers pass; every message key that the code names has a text, so no key reaches a user
// raw.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/messages/messages.h"

namespace {

namespace fs = std::filesystem;

// Key -> the conversion letters its callers' arguments need, in order ("%%" not counted).
// Callers: extend this table for every key you format with arguments.
const std::map<std::string, std::string> kExpectedConversions = {
    {"MGS_TLmessage", ""},                                // message-box titles, looked up without arguments
    {"MGS_TLerror", ""},         {"ER_maxevents", "dp"},  // idle-handler queue full: item number, handler
    {"ER_TLnotopenable", "s"},                            // a dropped file of a kind not opened: its name
    {"ER_TLpathtoolong", "sdd"},  // a path too long to open: its leaf, its length, the limit
    {"ER_memrdst", "d"},          // a staff of a new score that cannot grow: its slot number
};

bool IsLetter(char16_t unit) { return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z'); }

// The conversion letters of a text, or nothing when a conversion is one the formatter does not
// support (unknown letter, length modifier, '*', a '%' that ends the text).
std::optional<std::string> Conversions(const std::u16string& text, std::string* problem) {
  static const std::u16string kSupported = u"csdiouxXeEfFgGp";
  std::string letters;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'%') {
      continue;
    }
    std::size_t j = i + 1;
    while (j < text.size() && !IsLetter(text[j]) && text[j] != u'%') {
      ++j;
    }
    if (j >= text.size()) {
      *problem = "a '%' ends the text";
      return std::nullopt;
    }
    const std::u16string middle = text.substr(i + 1, j - i - 1);
    if (middle.find_first_not_of(u"-+ #0'123456789.") != std::u16string::npos) {
      *problem = "width or precision that is not digits";
      return std::nullopt;
    }
    if (text[j] != u'%') {
      if (kSupported.find(text[j]) == std::u16string::npos) {
        *problem = std::string("unsupported conversion letter '") + static_cast<char>(text[j]) + "'";
        return std::nullopt;
      }
      letters.push_back(static_cast<char>(text[j]));
    }
    i = j;
  }
  return letters;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

TEST(MessageTexts, CheckerRefusesWhatTheFormatterDoesNotSupport) {
  std::string problem;
  EXPECT_EQ(Conversions(u"%s %.1fs and %d%%", &problem), "sfd");
  EXPECT_EQ(Conversions(u"%-5d %04x %p", &problem), "dxp");
  for (const std::u16string bad : {u"%ld", u"%*d", u"100%", u"%S", u"%n", u"%lu"}) {
    EXPECT_FALSE(Conversions(bad, &problem).has_value()) << std::string(bad.begin(), bad.end());
  }
}

// Calls `visit` (fragment name, table name, parsed fragment) for every fragment of every table;
// the number of fragments.
template <typename Visit>
std::size_t ForEachFragment(Visit visit) {
  const fs::path root = fs::path(MELO_SOURCE_DIR) / "resources" / "strings";
  std::size_t files = 0;
  if (!fs::is_directory(root)) return files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".strings") {
      continue;
    }
    ++files;
    visit(fs::relative(entry.path(), root).string(), entry.path().parent_path().filename().string(),
          Msg_ParseStringsTable(ReadFile(entry.path())));
  }
  return files;
}

TEST(MessageTexts, EveryFragmentIsCleanAndItsConversionsAreSupported) {
  std::map<std::string, std::map<std::string, std::string>> keysByTable;  // table -> key -> file
  std::map<std::string, std::u16string> allTexts;
  const std::size_t files =
      ForEachFragment([&](const std::string& name, const std::string& table, const StringsTable& parsed) {
        for (const StringsTableIssue& issue : parsed.issues) {
          ADD_FAILURE() << name << ":" << issue.line << ": " << issue.what;
        }
        for (const auto& [key, text] : parsed.entries) {
          std::string problem;
          const auto letters = Conversions(text, &problem);
          EXPECT_TRUE(letters.has_value()) << name << ": \"" << key << "\": " << problem;
          const auto [previous, fresh] = keysByTable[table].emplace(key, name);
          EXPECT_TRUE(fresh) << "\"" << key << "\" is in both " << previous->second << " and " << name;
          allTexts[key] = text;
          const auto expected = kExpectedConversions.find(key);
          if (expected != kExpectedConversions.end() && letters.has_value()) {
            EXPECT_EQ(*letters, expected->second) << name << ": \"" << key << "\"";
          }
        }
      });
  EXPECT_GT(files, 0u);
  for (const auto& [key, letters] : kExpectedConversions) {
    EXPECT_EQ(allTexts.count(key), 1u) << "no text for \"" << key << "\"";
  }
}

// A message key is a quoted word of a prefix that the tables use ("MGS_", "ER_", "INST_" ...)
// and an underscore. Every one that the sources of the engine and the programs name has a text
// in some table; a word that only begins keys (a prefix the code completes with a number) is no
// key of its own.
TEST(MessageTexts, EveryKeyTheCodeNamesHasAText) {
  std::set<std::string> keys;
  ForEachFragment([&](const std::string&, const std::string&, const StringsTable& parsed) {
    for (const auto& entry : parsed.entries) keys.insert(entry.first);
  });
  std::set<std::string> prefixes;
  const std::regex keyShape("([A-Z]+)_[A-Za-z0-9_]+");
  std::smatch match;
  for (const std::string& key : keys) {
    if (std::regex_match(key, match, keyShape)) prefixes.insert(match[1].str());
  }
  ASSERT_TRUE(prefixes.count("MGS") == 1 && prefixes.count("ER") == 1);
  const std::regex quoted("\"([A-Z]+)_([A-Za-z0-9_]*)\"");
  std::size_t named = 0;
  for (const char* folder : {"src", "apps"}) {
    for (const fs::directory_entry& entry :
         fs::recursive_directory_iterator(fs::path(MELO_SOURCE_DIR) / folder)) {
      const std::string extension = entry.path().extension().string();
      if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) {
        continue;
      }
      const std::string text = ReadFile(entry.path());
      for (auto at = std::sregex_iterator(text.begin(), text.end(), quoted); at != std::sregex_iterator();
           ++at) {
        const std::string key = (*at)[1].str() + "_" + (*at)[2].str();
        if (prefixes.count((*at)[1].str()) == 0 || keys.count(key) == 1) {
          named += prefixes.count((*at)[1].str());
          continue;
        }
        const auto next = keys.upper_bound(key);
        const bool beginsKeys = next != keys.end() && next->rfind(key, 0) == 0;
        EXPECT_TRUE(beginsKeys) << fs::relative(entry.path(), MELO_SOURCE_DIR).string() << " names \"" << key
                                << "\", which has no text";
        named += 1;
      }
    }
  }
  EXPECT_GT(named, 400u);
}

}  // namespace
