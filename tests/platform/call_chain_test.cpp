// The chain of calls: one "Called from" line per running routine, the
// innermost first, and frames that leave with an exception.
#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/call_chain.h"

namespace {

TEST(CallChain, EmptyWithNoRoutineRunning) { EXPECT_EQ(call_chain_text(), ""); }

TEST(CallChain, InnermostFirstEachLineEndedByCrLf) {
  CallFrame main_frame("MAIN", 0);
  main_frame.at(61);
  {
    CallFrame action("(b)MAIN", 48);
    CallFrame run("PROCEDI", 90);
    run.at(112);
    EXPECT_EQ(call_chain_text(),
              "Called from PROCEDI(112)\r\n"
              "Called from (b)MAIN(48)\r\n"
              "Called from MAIN(61)\r\n");
  }
  EXPECT_EQ(call_chain_text(), "Called from MAIN(61)\r\n");
}

TEST(CallChain, FramesLeaveWithAnException) {
  CallFrame main_frame("MAIN", 1);
  try {
    CallFrame run("PROCEDI", 2);
    throw std::runtime_error("out");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(call_chain_text(), "Called from MAIN(1)\r\n");
}

}  // namespace
