// Run-time errors: their text, the DOS codes of system errors, the raise
// with its chain of calls, and the division that gives 0.
#include <cerrno>

#include <gtest/gtest.h>

#include "platform/call_chain.h"
#include "platform/file_access.h"
#include "platform/runtime_error.h"

namespace {

RunTimeError create_error(int os_code) { return file_error(EG_CREATE, 2015, "Create error", "temp.txt", os_code); }

TEST(ErrorText, TheTwoErrorsOfARun) {
  EXPECT_EQ(error_text(data_width_error("PERF")), "Error DBFNTX/1021  Data width error: PERF");
  EXPECT_EQ(error_text(data_width_error("WHITEELO")), "Error DBFNTX/1021  Data width error: WHITEELO");
  EXPECT_EQ(error_text(create_error(5)), "Error TERM/2015  Create error: temp.txt (DOS Error 5)");
  EXPECT_EQ(error_text(create_error(32)), "Error TERM/2015  Create error: temp.txt (DOS Error 32)");
}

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
  for (const auto& c : cases) EXPECT_EQ(dos_error_code(c.posix), c.dos) << "errno " << c.posix;
}

TEST(RaiseError, ThrowsWithTheTextAndTheChainAtTheRaise) {
  CallFrame outer("MAIN", 10);
  try {
    CallFrame inner("PROCEDI", 20);
    inner.at(25);
    raise_error(data_width_error("PERF"));
  } catch (const RunTimeException& e) {
    EXPECT_STREQ(e.what(), "Error DBFNTX/1021  Data width error: PERF");
    EXPECT_EQ(e.error().operation, "PERF");
    EXPECT_EQ(e.call_chain(), "Called from PROCEDI(25)\r\nCalled from MAIN(10)\r\n");
    EXPECT_EQ(call_chain_text(), "Called from MAIN(10)\r\n");
    return;
  }
  FAIL() << "no exception";
}

TEST(RtDivide, ByZeroGivesZero) {
  EXPECT_EQ(divide_or_zero(4900, 2), 2450);
  EXPECT_EQ(divide_or_zero(4900, 0), 0);
  EXPECT_EQ(divide_or_zero(0, 0), 0);
}

}  // namespace
