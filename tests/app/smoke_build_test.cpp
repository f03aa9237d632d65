/*
 * Checks the performance report's size for an empty name, inside a scratch directory.
 */
#include <gtest/gtest.h>
#include "app/tournament_rating.h"
#include "support/test_support.h"
TEST(PerformanceRun, EmptyNameGivesEmptyReport) {
  ScratchDir dir;
  EXPECT_EQ(performance_report("").size(), 846u);
}
