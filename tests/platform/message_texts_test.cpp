// Every message text in resources/strings/ is read cleanly and holds only conversions that the
// engine's formatter supports; for keys formatted with arguments, the conversions match what
// the callers pass.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "platform/messages.h"

namespace {

namespace fs = std::filesystem;

// Key -> the conversion letters its callers' arguments need, in order ("%%" not counted).
// Callers: extend this table for every key you format with arguments.
const std::map<std::string, std::string> kExpectedConversions = {
    {"MGS_TLmessage", ""},                                // message-box titles, looked up without arguments
    {"MGS_TLerror", ""},         {"ER_maxevents", "dp"},  // idle-handler queue full: item number, handler
    {"ER_TLnotopenable", "s"},                            // a dropped file of a kind not opened: its name
    {"ER_TLpathtoolong", "sdd"},  // a path too long to open: its leaf, its length, the limit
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

TEST(MessageTexts, EveryFragmentIsCleanAndItsConversionsAreSupported) {
  const fs::path root = fs::path(MELO_SOURCE_DIR) / "resources" / "strings";
  ASSERT_TRUE(fs::is_directory(root));
  std::map<std::string, std::map<std::string, std::string>> keysByTable;  // table -> key -> file
  std::map<std::string, std::u16string> allTexts;
  std::size_t files = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".strings") {
      continue;
    }
    ++files;
    const std::string name = fs::relative(entry.path(), root).string();
    const std::string table = entry.path().parent_path().filename().string();
    const StringsTable parsed = Msg_ParseStringsTable(ReadFile(entry.path()));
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
  }
  EXPECT_GT(files, 0u);
  for (const auto& [key, letters] : kExpectedConversions) {
    EXPECT_EQ(allTexts.count(key), 1u) << "no text for \"" << key << "\"";
  }
}

}  // namespace
