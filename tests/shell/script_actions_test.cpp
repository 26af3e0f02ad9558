// The script language's actions as a user meets them: each word names one action, and the
// README, where the scripted user's lines are described, shows each word as a script line's start.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include "shell/script_run.h"

namespace {

TEST(ScriptActions, EachWordNamesOneAction) {
  const std::vector<std::string_view> words = Shell_ScriptActionWords();
  const std::set<std::string_view> distinct(words.begin(), words.end());
  EXPECT_EQ(distinct.size(), words.size());
  for (std::string_view word : {"open", "answer", "dump", "quit"})
    EXPECT_EQ(distinct.count(word), 1u) << word;
}

TEST(ScriptActions, EveryActionIsInTheReadme) {
  std::ifstream file(MELO_SOURCE_DIR "/README.md");
  std::stringstream text;
  text << file.rdbuf();
  const std::string readme = text.str();
  ASSERT_FALSE(readme.empty());
  for (std::string_view word : Shell_ScriptActionWords()) {
    const std::string start = "`" + std::string(word);
    const bool shown =
        readme.find(start + " ") != std::string::npos || readme.find(start + "`") != std::string::npos;
    EXPECT_TRUE(shown) << "the README shows no script line `" << word << "`";
  }
}

}  // namespace
