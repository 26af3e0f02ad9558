/*
 * Checks that this test program is the application build, and that HOME names the test folder and
 * holds a .config directory.
 */
#include "platform/build_flavour.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "common/test_support.h"

TEST(BuildFlavour, ApplicationBuildIsNotTheWorker) { EXPECT_FALSE(melo::kWorkerBuild); }

TEST(TestEnvironment, HomeIsAFreshTemporaryFolder) {
  const char* home = std::getenv("HOME");
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(melo_test::TestHome().string(), home);
  EXPECT_TRUE(std::filesystem::is_directory(melo_test::TestHome() / ".config"));
}
