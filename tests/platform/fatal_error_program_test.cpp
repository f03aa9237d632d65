// The whole program in a death test's child: start-up as main() does it, the
// file name typed, a click on "Performance!", and the message box answered
// by the test.  The parent then looks at what the child left on disk.
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTimer>

#include "app/list_file.h"
#include "app/tournament_rating.h"
#include "app/work_areas.h"
#include "bench/pgn_generator.h"
#include "fatal_box_answer.h"
#include "platform/error_log.h"
#include "platform/fatal_error.h"
#include "platform/guarded_action.h"
#include "platform/kit_controls.h"
#include "platform/window_kit.h"
#include "support/pgn_game.h"
#include "support/refused_allocations.h"
#include "support/test_support.h"

namespace {

using ::testing::ExitedWithCode;

// In the child, with an alarm set: the run either ends the process through
// the fatal error path or returns; then the window is closed, MAIN returns
// and the death test fails.  `before_click`, when given, runs just before
// the click.
void run_program_on(const std::string& pgn, const std::function<void()>& before_click = {}) {
  ::alarm(30);  // a program that freezes fails the test instead of stalling it
  test_application();
  kit_defaults();
  install_error_handler(db_close_all);
  answer_next_box([](const QMessageBox& box) {
    std::fprintf(stderr, "BOX%s[editor=%s]\n", describe_box(box).c_str(), get_value("Form_1", "oEditor").c_str());
    std::fflush(stderr);
  });
  QTimer::singleShot(0, [pgn, before_click] {
    set_value("Form_1", "oFilename", pgn);
    if (before_click) before_click();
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
  std::string pgn(const std::string& games, const std::string& name = "games.pgn") {
    const std::string path = dir_.file(name);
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

// Memory that runs out in a run ends it through the box and the log like the
// other errors, with the step that ran out, once the tables are gone; a
// listing that ran out before its file was written leaves temp.txt as it was.
const char kSteps[] = "(reading the games|counting the players|listing the players|showing the report)";
const char kEarlierList[] = "the list of an earlier run\r\n";

std::string out_of_memory(const std::string& step) { return "Error BASE/1011  Out of memory: " + step; }

// The step named in the log's one entry, or the empty text.
[[maybe_unused]] std::string step_logged() {
  std::smatch found;
  const std::string log = read_file(kErrorLogFile);
  static const std::regex step("Out of memory: ([a-z ]+)</p>");
  return std::regex_search(log, found, step) ? found[1].str() : "";
}

std::optional<RefusedAllocation> refusal;  // armed in the child

TEST_F(FatalErrorProgram, ReportTooBigForTheEditBoxEndsThroughTheBoxAndTheLog) {
  PgnShape shape;
  shape.games = 3000;
  shape.players = 6000;
  ASSERT_TRUE(write_generated_pgn("games.pgn", shape));
  // The edit box converts a report longer than its piece through a piece of
  // that size, the first allocation of its size in the run.
  ASSERT_GT(performance_report("games.pgn").size(), EditBox::kPieceUnits);
  const std::size_t piece = (EditBox::kPieceUnits + 1) * sizeof(char16_t);
  const std::string last_list = read_file(kListFile);
  write_file(kListFile, kEarlierList);
  EXPECT_EXIT(run_program_on("games.pgn",
                             [piece] { refusal.emplace(AllocationToRefuse{RefusedOn::main_thread, piece, piece, 0}); }),
              ExitedWithCode(0), box_pattern(out_of_memory("showing the report")));
  EXPECT_EQ(log_seen(), error_log_head() + entry(out_of_memory("showing the report")));
  EXPECT_TRUE(read_file(kListFile) == last_list);
}

// Where the fatal path itself runs short of memory: an allocation refused in
// the log entry's text, in the box's text or while the box is being built
// (its constructor makes it a child of the main window before it builds the
// rest); the address space left, once the tables are closed, with no room
// for the threads that Qt draws on, or with room for them alone; or a run
// that used up all the room there was.
enum class ShortIn { log_entry, box_text, box_built, no_room, room_for_threads, run };

ShortIn short_in;       // set in the child
unsigned box_skip = 0;  // the box's allocations that go through first
std::optional<AddressSpaceLimit> limit;

void refuse_next(unsigned skip) { refusal.emplace(AllocationToRefuse{RefusedOn::main_thread, 1, SIZE_MAX, skip}); }

class RefuseInTheBox : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::ChildAdded && !refusal) refuse_next(box_skip);
    return false;
  }
};

void close_tables_then_run_short() {
  db_close_all();
  if (short_in == ShortIn::box_text) refuse_next(0);
  if (short_in == ShortIn::box_built) find_window("Form_1")->installEventFilter(new RefuseInTheBox);
  if (short_in == ShortIn::no_room) limit.emplace(0);
  if (short_in == ShortIn::room_for_threads) limit.emplace(1 << 20);
}

void install_fatal_path_short() {
  install_error_handler(close_tables_then_run_short);
  if (short_in == ShortIn::run) limit.emplace(0);
  if (short_in != ShortIn::log_entry) return;
  set_error_handler([](const RunTimeException& e) {
    refuse_next(0);
    fatal_error(e);
  });
}

// A box that cannot be built or drawn is given up, never the exit code 0 nor
// the entry written before it; an entry that cannot be made is given up and
// the box still comes.  Nothing of the run goes on after the error.
TEST_F(FatalErrorProgram, FatalPathShortOfMemoryStillEndsWithExitCodeZero) {
  const struct {
    const char* what;
    ShortIn where;
    unsigned box_skip;
    std::string error;
    bool logged, boxed;
  } cases[] = {
      {"the log entry's text", ShortIn::log_entry, 0, kWidthWhiteElo, false, true},
      {"the box's text", ShortIn::box_text, 0, kWidthWhiteElo, true, false},
      {"the box being built", ShortIn::box_built, 0, kWidthWhiteElo, true, false},
      {"the box being built, further on", ShortIn::box_built, 100, kWidthWhiteElo, true, false},
#if !defined(__SANITIZE_ADDRESS__)
      {"no room for the drawing threads", ShortIn::no_room, 0, kWidthWhiteElo, true, false},
      {"room for the drawing threads alone", ShortIn::room_for_threads, 0, kWidthWhiteElo, true, false},
      // The room held back from start-up is the box's.
      {"a run that used up all the room", ShortIn::run, 0, out_of_memory("reading the games"), true, true},
#endif
  };
  const std::string bad_game = pgn_game("Alpha", "Beta", "1-0", 100000, 2200);
  const std::string one_game = pgn(bad_game);
  // A run that uses up all the room: the games in front need more than any
  // room the process happens to have kept, whatever ran before.
  std::string games;
  for (int i = 0; i < 100000; ++i) games += pgn_game("Alpha", "Beta", "1-0", 2000, 2200);
  const std::string many_games = pgn(games + bad_game, "many.pgn");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const std::string& file = c.where == ShortIn::run ? many_games : one_game;
    short_in = c.where;
    box_skip = c.box_skip;
    if (c.boxed) {
      EXPECT_EXIT(run_program_on(file, install_fatal_path_short), ExitedWithCode(0), box_pattern(c.error));
    } else {
      EXPECT_EXIT(run_program_on(file, install_fatal_path_short), ExitedWithCode(0),
                  ::testing::Not(::testing::ContainsRegex("BOX|RUN ENDED")));
    }
    if (c.logged) {
      EXPECT_EQ(log_seen(), error_log_head() + entry(c.error));
    } else {
      EXPECT_FALSE(std::filesystem::exists(kErrorLogFile));
    }
  }
}

TEST_F(FatalErrorProgram, RunUnderALimitOnMemoryEndsThroughTheBoxAndTheLog) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer needs an unlimited address space";
#else
  // Some 340,000 players, whose report alone (72 MB) is more than the
  // allocator's heap of a thread can hold (64 MB): room that this process
  // kept from the threads of earlier tests cannot take it.
  PgnShape shape;
  shape.games = 200000;
  shape.players = 2000000;
  shape.short_games = true;
  ASSERT_TRUE(write_generated_pgn("games.pgn", shape));
  write_file(kListFile, kEarlierList);
  // Far less than the run takes, but room for the box once the tables are
  // gone.
  static std::optional<AddressSpaceLimit> limit;
  std::string pattern = box_pattern(out_of_memory("@"));
  pattern.replace(pattern.find('@'), 1, kSteps);
  EXPECT_EXIT(run_program_on("games.pgn", [] { limit.emplace(8 << 20); }), ExitedWithCode(0), pattern);
  const std::string step = step_logged();
  EXPECT_TRUE(std::regex_match(step, std::regex(kSteps))) << step;
  EXPECT_EQ(log_seen(), error_log_head() + entry(out_of_memory(step)));
  const std::string list_file = read_file(kListFile);
  const bool a_list = list_file.size() % 53 == 1 && list_file.back() == '\x1A';
  EXPECT_TRUE(list_file == kEarlierList || (step == "listing the players" && a_list));
#endif
}

}  // namespace
