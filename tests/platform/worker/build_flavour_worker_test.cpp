/*
 * Checks that the worker's tests are compiled with the worker's flag set.
 */
#include <gtest/gtest.h>

#include "platform/build_flavour.h"

TEST(BuildFlavour, WorkerBuildIsTheWorker) { EXPECT_TRUE(melo::kWorkerBuild); }
