// The program's flavour is chosen at run time: the application's tests run as the application,
// and one set of engine objects gives either program's limits, folders, settings and project
// files, whichever flavour the program sets.
#include "platform/program_flavour.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "common/test_support.h"
#include "platform/program_flavour_facts.h"

namespace {

using flavour_test::kApplicationFacts;
using flavour_test::kWorkerFacts;
using flavour_test::ObserveProgram;
using flavour_test::ProgramFacts;

TEST(ProgramFlavour, ApplicationTestsRunAsTheApplication) {
  EXPECT_FALSE(melo::IsWorkerProgram());
  EXPECT_EQ(ObserveProgram(), kApplicationFacts);
}

TEST(ProgramFlavour, TheFlavourSetAtRunTimeChoosesEitherProgramsBehaviour) {
  struct Case {
    bool worker;
    const ProgramFacts& expected;
  };
  // The worker first, then back to the application: nothing of the first choice stays behind.
  const Case cases[] = {{true, kWorkerFacts}, {false, kApplicationFacts}};
  for (const Case& c : cases) {
    melo::SetWorkerProgram(c.worker);
    EXPECT_EQ(ObserveProgram(), c.expected) << "worker " << c.worker;
  }
  melo::SetWorkerProgram(false);
}

TEST(TestEnvironment, HomeIsAFreshTemporaryFolder) {
  const char* home = std::getenv("HOME");
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(melo_test::TestHome().string(), home);
  EXPECT_TRUE(std::filesystem::is_directory(melo_test::TestHome() / ".config"));
}

}  // namespace
