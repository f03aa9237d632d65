// The fatal error path in a death test's child: the log entry, the tables
// closed, the box and exit code 0; and the guarded run of an action.
#include <filesystem>

#include <gtest/gtest.h>

#include <QThreadPool>
#include <QWidget>

#include "platform/call_chain.h"
#include "platform/error_log.h"
#include "platform/fatal_error.h"
#include "platform/guarded_action.h"
#include "platform/runtime_error.h"
#include "support/test_support.h"
#include "fatal_box_answer.h"

namespace {

using ::testing::ExitedWithCode;

RunTimeError width_error() { return data_width_error("PERF"); }

const char kChain[] = "Called from PROCEDI(112)<CR><LF>Called from (b)MAIN(48)<CR><LF>Called from MAIN(61)<CR><LF>";

// Step 2 of the path, as a test sees it: tells whether step 1 has been done.
void report_close_tables() {
  bool logged = std::filesystem::is_regular_file(kErrorLogFile) &&
                read_file(kErrorLogFile).find("Data width error") != std::string::npos;
  std::fprintf(stderr, "CLOSE[log=%s]\n", logged ? "written" : "none");
}

// In the child: the start-up's installation, then a button action whose run
// fails, with the user answering the box.
void fail_in_an_action() {
  test_application();
  install_error_handler(report_close_tables);
  answer_next_box_on_stderr();
  CallFrame main_frame("MAIN", 61);
  run_guarded([] {
    CallFrame action("(b)MAIN", 48);
    CallFrame run("PROCEDI", 112);
    raise_error(width_error());
    write_file("after", "ran");
  });
  write_file("after", "ran");
}

std::string expected_box(const std::string& text) {
  return "BOX[title=Program Error][icon=3][buttons=1 ok][modal=2][owner=none][text=" + text + "<CR><LF><CR><LF>" +
         kChain + "]";
}

TEST(ErrorBox, StopIconOneOkButtonModalOwnedByTheActiveWindow) {
  test_application();
  QWidget owner;
  owner.setObjectName("Form_1");
  owner.show();
  owner.activateWindow();
  for (int i = 0; i < 100 && QApplication::activeWindow() != &owner; ++i) QApplication::processEvents();
  ASSERT_EQ(QApplication::activeWindow(), &owner);

  std::string seen;
  answer_next_box([&](const QMessageBox& box) { seen = describe_box(box); });
  show_error_box("Error TERM/2015  Create error: temp.txt (DOS Error 5)\r\n\r\nCalled from MAIN(0)\r\n");
  EXPECT_EQ(seen,
            "[title=Program Error][icon=3][buttons=1 ok][modal=2][owner=Form_1]"
            "[text=Error TERM/2015  Create error: temp.txt (DOS Error 5)<CR><LF><CR><LF>Called from MAIN(0)<CR><LF>]");
  // The box keeps the threads it draws on; a death test's child, forked
  // from this process, would count on threads it does not have.
  QThreadPool::globalInstance()->waitForDone();
}

TEST(RunGuarded, ErrorGoesToTheHandlerOrOnWithoutOne) {
  static std::string handled;
  EXPECT_THROW(run_guarded([] { raise_error(width_error()); }), RunTimeException);
  set_error_handler([](const RunTimeException& e) { handled = e.what(); });
  bool after = false;
  run_guarded([&] {
    raise_error(width_error());
    after = true;
  });
  set_error_handler(nullptr);
  EXPECT_EQ(handled, "Error DBFNTX/1021  Data width error: PERF");
  EXPECT_FALSE(after);
  run_guarded([&] { after = true; });
  EXPECT_TRUE(after);
}

TEST(FatalErrorPath, LogsThenClosesThenShowsThenExitsZero) {
  ScratchDir dir;
  EXPECT_EXIT(fail_in_an_action(), ExitedWithCode(0),
              literally("CLOSE[log=written]") + ".*" + literally(expected_box("Error DBFNTX/1021  Data width error: PERF")));
  EXPECT_FALSE(std::filesystem::exists("after"));
  EXPECT_EQ(without_stamps(read_file(kErrorLogFile)),
            error_log_head() +
                "<p class=\"updated\">Date:<stamp><BR>\r\n"
                "Error DBFNTX/1021  Data width error: PERF</p><BR>\r\n"
                "Called from PROCEDI(112)\r\n<BR>\r\n"
                "Called from (b)MAIN(48)\r\n<BR>\r\n"
                "Called from MAIN(61)\r\n<BR>\r\n"
                "<HR>\r\n");
}

TEST(FatalErrorPath, ALogThatCannotBeWrittenStillShowsTheError) {
  ScratchDir dir;
  std::filesystem::create_directory(kErrorLogFile);
  EXPECT_EXIT(fail_in_an_action(), ExitedWithCode(0),
              literally("CLOSE[log=none]") + ".*" + literally(expected_box("Error DBFNTX/1021  Data width error: PERF")));
  EXPECT_TRUE(std::filesystem::is_empty(kErrorLogFile));
  EXPECT_FALSE(std::filesystem::exists("after"));
}

}  // namespace
