// Run-time errors: their text, the DOS codes of system errors, the raise
// with its chain of calls, a refused allocation that reaches the handler,
// and the division that gives 0.
#include <cerrno>
#include <new>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/call_chain.h"
#include "platform/file_access.h"
#include "platform/guarded_action.h"
#include "platform/runtime_error.h"
#include "support/refused_allocations.h"

namespace {

// Wraps file_error with fixed codes, the description and the file name, so each case varies only
// the system code; the expected texts show the 2015 under TERM.
RunTimeError create_error(int os_code) { return file_error(EG_CREATE, 2015, "Create error", "temp.txt", os_code); }

TEST(ErrorText, TheTwoErrorsOfARun) {
  EXPECT_EQ(error_text(data_width_error("PERF")), "Error DBFNTX/1021  Data width error: PERF");
  EXPECT_EQ(error_text(data_width_error("WHITEELO")), "Error DBFNTX/1021  Data width error: WHITEELO");
  // A nonzero system code is appended after the file name as "(DOS Error n)", with the code
  // written as given.
  EXPECT_EQ(error_text(create_error(5)), "Error TERM/2015  Create error: temp.txt (DOS Error 5)");
  EXPECT_EQ(error_text(create_error(32)), "Error TERM/2015  Create error: temp.txt (DOS Error 32)");
}

TEST(ErrorText, OutOfMemoryNamesTheStep) {
  const RunTimeError e = out_of_memory_error("counting the players");
  EXPECT_EQ(e.gen_code, EG_MEM);
  EXPECT_EQ(EG_MEM, 11);
  EXPECT_EQ(error_text(e), "Error BASE/1011  Out of memory: counting the players");
  // With an empty step the text stops after the description: no colon and no trailing name.
  EXPECT_EQ(error_text(out_of_memory_error("")), "Error BASE/1011  Out of memory");
}

// When both are set, the file name is shown and the operation is not; the operation shows only
// once the file name is empty; code 0 adds no suffix, code 2 does.
TEST(ErrorText, FileNameBeforeOperationAndNoCodeZero) {
  RunTimeError e = create_error(0);
  e.operation = "create_file";
  EXPECT_EQ(error_text(e), "Error TERM/2015  Create error: temp.txt");
  e.file_name.clear();
  EXPECT_EQ(error_text(e), "Error TERM/2015  Create error: create_file");
  e.operation.clear();
  e.os_code = 2;
  EXPECT_EQ(error_text(e), "Error TERM/2015  Create error (DOS Error 2)");
}

TEST(DosErrorCode, StandardEquivalentsAndTheRestAsTheyAre) {
  const struct {
    int posix;
    int dos;
  } cases[] = {
      {EACCES, 5}, {EPERM, 5},     {EROFS, 5},   {EISDIR, 5},    {ENOENT, 2},   {ENOTDIR, 3},
      {EMFILE, 4}, {ENFILE, 4},    {EBUSY, 32},  {ETXTBSY, 32},  {ENOSPC, ENOSPC}, {EIO, EIO},
      {EEXIST, EEXIST}, {ENAMETOOLONG, ENAMETOOLONG}, {0, 0},
  };
  // Listed errno values map to their DOS codes; the rest, 0 included, come back unchanged, and the
  // errno is streamed so a failing case names itself.
  for (const auto& c : cases) EXPECT_EQ(dos_error_code(c.posix), c.dos) << "errno " << c.posix;
}

TEST(RaiseError, ThrowsWithTheTextAndTheChainAtTheRaise) {
  CallFrame outer("MAIN", 10);
  try {
    CallFrame inner("PROCEDI", 20);
    // Moves the frame's line from 20 to 25, and the chain at the raise reports 25.
    inner.at(25);
    raise_error(data_width_error("PERF"));
  } catch (const RunTimeException& e) {
    EXPECT_STREQ(e.what(), "Error DBFNTX/1021  Data width error: PERF");
    EXPECT_EQ(e.error().operation, "PERF");
    // The exception keeps the chain as it stood at the raise, innermost first; once the try block
    // has unwound, the live chain holds only MAIN.
    EXPECT_EQ(e.call_chain(), "Called from PROCEDI(25)\r\nCalled from MAIN(10)\r\n");
    EXPECT_EQ(call_chain_text(), "Called from MAIN(10)\r\n");
    return;
  }
  FAIL() << "no exception";
}

TEST(RunGuarded, AllocationRefusedInAnActionReachesTheHandlerAsOutOfMemory) {
  // Static so the captureless lambdas passed as handlers can write to them.
  static std::string handled, chain;
  // Without a handler, run_guarded lets the bad_alloc through unchanged.
  EXPECT_THROW(run_guarded([] { throw std::bad_alloc(); }), std::bad_alloc);
  set_error_handler([](const RunTimeException& e) {
    handled = e.what();
    chain = e.call_chain();
  });
  CallFrame outer("MAIN", 10);
  run_guarded([] {
    CallFrame action("(b)MAIN", 20);
    throw std::bad_alloc();
  });
  // Removes the handler so later cases start without one.
  set_error_handler(nullptr);
  EXPECT_EQ(handled, "Error BASE/1011  Out of memory");
  // The chain holds only MAIN(10), not the action's own frame.
  EXPECT_EQ(chain, "Called from MAIN(10)\r\n");
}

// Where not even that error finds room, the handler gets the one made when
// it was installed, with the chain of calls of that moment.
TEST(RunGuarded, OutOfMemoryWithNoRoomForItsErrorStillReachesTheHandler) {
  static std::string handled, chain;
  {
    CallFrame start("START", 5);
    // The handler is installed while START is on the chain; the fallback error made here carries
    // that chain.
    set_error_handler([](const RunTimeException& e) {
      handled = e.what();
      chain = e.call_chain();
    });
  }
  // Held in an optional so that the refusal begins inside the action, just before the throw.
  std::optional<RefusedAllocation> refusal;
  CallFrame outer("MAIN", 10);
  run_guarded([&] {
    refusal.emplace(AllocationToRefuse{});  // the next allocation on this thread
    throw std::bad_alloc();
  });
  set_error_handler(nullptr);
  // Confirms that an allocation really was refused, so the handler got the prepared error and not
  // a freshly made one.
  EXPECT_TRUE(refusal->happened());
  EXPECT_EQ(handled, "Error BASE/1011  Out of memory");
  EXPECT_EQ(chain, "Called from START(5)\r\n");
}

TEST(RtDivide, ByZeroGivesZero) {
  EXPECT_EQ(divide_or_zero(4900, 2), 2450);
  EXPECT_EQ(divide_or_zero(4900, 0), 0);
  // Even 0 divided by 0 gives 0 rather than failing.
  EXPECT_EQ(divide_or_zero(0, 0), 0);
}

}  // namespace
