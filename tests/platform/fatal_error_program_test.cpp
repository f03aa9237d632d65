// The whole program in a death test's child: start-up as main() does it, the
// file name typed, a click on "Performance!", and the message box answered
// by the test.  The parent then looks at what the child left on disk.
#include <filesystem>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTimer>

#include "app/tournament_rating.h"
#include "app/work_areas.h"
#include "fatal_box_answer.h"
#include "platform/error_log.h"
#include "platform/fatal_error.h"
#include "platform/window_kit.h"
#include "support/pgn_game.h"
#include "support/test_support.h"

namespace {

using ::testing::ExitedWithCode;

// In the child, with an alarm set: the run either ends the process through
// the fatal error path or returns; then the window is closed, MAIN returns
// and the death test fails.
void run_program_on(const std::string& pgn) {
  ::alarm(30);  // a program that freezes fails the test instead of stalling it
  test_application();
  kit_defaults();
  install_error_handler(db_close_all);
  answer_next_box([](const QMessageBox& box) {
    std::fprintf(stderr, "BOX%s[editor=%s]\n", describe_box(box).c_str(), get_value("Form_1", "oEditor").c_str());
    std::fflush(stderr);
  });
  QTimer::singleShot(0, [pgn] {
    set_value("Form_1", "oFilename", pgn);
    if (auto* button = qobject_cast<QAbstractButton*>(find_control("Form_1", "oProcedi"))) button->click();
    std::fprintf(stderr, "RUN ENDED\n");
    find_window("Form_1")->close();
  });
  MAIN();
}

const char kChainSeen[] =
    "Called from PROCEDI(#)<CR><LF>Called from (b)MAIN(#)<CR><LF>Called from MAIN(#)<CR><LF>";
const char kChainLogged[] =
    "Called from PROCEDI(#)\r\n<BR>\r\nCalled from (b)MAIN(#)\r\n<BR>\r\nCalled from MAIN(#)\r\n<BR>\r\n";

// The box as the child reported it: the error text, CR LF CR LF and the
// chain from the run out to MAIN, owned by the main window, the report
// never written.
std::string box_pattern(const std::string& error) {
  std::string re = literally("BOX[title=Program Error][icon=3][buttons=1 ok][modal=2][owner=Form_1][text=" + error +
                             "<CR><LF><CR><LF>" + kChainSeen + "][editor=]");
  return std::regex_replace(re, std::regex(R"(\\\(#\\\))"), "\\([0-9]+\\)");
}

std::string entry(const std::string& error) {
  return "<p class=\"updated\">Date:<stamp><BR>\r\n" + error + "</p><BR>\r\n" + kChainLogged + "<HR>\r\n";
}

// The log with its dates and its line numbers replaced by fixed marks.
std::string log_seen() {
  static const std::regex line_number(R"(\(([0-9]+)\)\r\n)");
  return std::regex_replace(without_stamps(read_file(kErrorLogFile)), line_number, "(#)\r\n");
}

const char kWidthWhiteElo[] = "Error DBFNTX/1021  Data width error: WHITEELO";
const char kWidthPerf[] = "Error DBFNTX/1021  Data width error: PERF";
const char kCreateTemp[] = "Error TERM/2015  Create error: temp.txt (DOS Error 5)";

const char kVictim[] = "victim.txt";
const char kVictimContent[] = "another user's file\n";

// A folder entry's type, not following a link.
std::filesystem::file_type type_of(const char* name) { return std::filesystem::symlink_status(name).type(); }

class FatalErrorProgram : public ::testing::Test {
 protected:
  std::string pgn(const std::string& games) {
    const std::string path = dir_.file("games.pgn");
    write_file(path, games);
    return path;
  }

  ScratchDir dir_;
};

// Whatever the folder holds beforehand, the error ends the run through the
// box, with its entry in a new log unless the log can't be opened; temp.txt
// is left as it was found (none where a width error comes first), and
// another user's file that a link points at is never written.
TEST_F(FatalErrorProgram, EachErrorEndsThroughTheBoxAndTheLog) {
  using std::filesystem::create_directory;
  using std::filesystem::create_symlink;
  const struct {
    const char* what;
    void (*prepare)();
    int white_elo, black_elo;
    const char* error;
    bool logged;  // else the log keeps its type, and a folder stays empty
  } cases[] = {
      {"a rating too wide", [] {}, 100000, 2200, kWidthWhiteElo, true},
      // Alpha's one win over a 99999 opponent gives a performance of 100399.
      {"a performance too wide", [] {}, 2000, 99999, kWidthPerf, true},
      {"temp.txt a folder", [] { create_directory("temp.txt"); }, 2400, 2200, kCreateTemp, true},
      // Planted by another user of the folder: the run writes nothing through
      // the link, and does not wait for a reader of the pipe.
      {"temp.txt a link", [] { create_symlink(kVictim, "temp.txt"); }, 2400, 2200,
       "Error TERM/2015  Create error: temp.txt (DOS Error 40)", true},
      {"temp.txt a pipe", [] { ::mkfifo("temp.txt", 0666); }, 2400, 2200,
       "Error TERM/2015  Create error: temp.txt (DOS Error 6)", true},
      {"an empty log gets its head", [] { write_file(kErrorLogFile, ""); }, 100000, 2200, kWidthWhiteElo, true},
      {"a log that can be neither opened nor created", [] { create_directory(kErrorLogFile); }, 100000, 2200,
       kWidthWhiteElo, false},
      {"a log that is a link is skipped", [] { create_symlink(kVictim, kErrorLogFile); }, 100000, 2200,
       kWidthWhiteElo, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    write_file(kVictim, kVictimContent);
    c.prepare();
    const auto list_type = type_of("temp.txt"), log_type = type_of(kErrorLogFile);
    const std::string file = pgn(pgn_game("Alpha", "Beta", "1-0", c.white_elo, c.black_elo));
    EXPECT_EXIT(run_program_on(file), ExitedWithCode(0), box_pattern(c.error));
    EXPECT_EQ(read_file(kVictim), kVictimContent);
    EXPECT_EQ(type_of("temp.txt"), list_type);
    if (c.logged) {
      EXPECT_EQ(log_seen(), error_log_head() + entry(c.error));
    } else {
      EXPECT_EQ(type_of(kErrorLogFile), log_type);
      if (log_type == std::filesystem::file_type::directory) {
        EXPECT_TRUE(std::filesystem::is_empty(kErrorLogFile));
      }
    }
  }
}

TEST_F(FatalErrorProgram, ASecondErrorAppendsOneEntryAndNoHead) {
  const std::string file = pgn(pgn_game("Alpha", "Beta", "1-0", 100000, 2200));
  EXPECT_EXIT(run_program_on(file), ExitedWithCode(0), box_pattern(kWidthWhiteElo));
  const std::string perf_file = pgn(pgn_game("Alpha", "Beta", "1-0", 2000, 99999));
  EXPECT_EXIT(run_program_on(perf_file), ExitedWithCode(0), box_pattern(kWidthPerf));
  EXPECT_EQ(log_seen(), error_log_head() + entry(kWidthWhiteElo) + entry(kWidthPerf));
}

}  // namespace
