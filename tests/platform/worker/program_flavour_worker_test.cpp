// The worker's test executables run as the worker from before their first test (the flavour is
// set while the program loads): the worker's 384 tracks, its folders, its settings domain and its
// creator in a saved project.
#include <gtest/gtest.h>

#include "platform/program_flavour.h"
#include "platform/program_flavour_facts.h"

TEST(ProgramFlavour, WorkerTestsRunAsTheWorker) {
  EXPECT_TRUE(melo::IsWorkerProgram());
  EXPECT_EQ(flavour_test::ObserveProgram(), flavour_test::kWorkerFacts);
}
