// editor_write_bench FILE
// editor_write_bench --report REPORT
// The main window as MAIN builds it, on the offscreen platform unless
// another is chosen, and the report written into oEditor through the kit's
// set_value as PROCEDI writes it.  Given a PGN file, a session of two clicks
// on it: the run and the first write, then a second run while the box holds
// the first report, and its write of the same text.  Given a report, the
// same writes of that text with no run.  Then the user types a character
// and the same text is written again.  Prints the times of each step, the
// write with its first paint, the part of the first write that is the
// conversion to UTF-16 (the rest is Qt's document taking the pieces), and
// the memory that the box takes for the text, and the peak resident memory
// after each click against 64 MiB and 4 times the report's bytes.
#include <QApplication>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/tournament_rating.h"
#include "platform/kit_controls.h"
#include "platform/line_ends.h"
#include "platform/runtime_error.h"
#include "platform/text_conversion.h"
#include "platform/window_kit.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A figure of the process's memory, in MiB: VmHWM its peak so far, VmRSS
// what it holds now.
double memory_mib(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::strtod(line.c_str() + std::strlen(field), nullptr) / 1024;
  return 0;
}
double peak_mib() { return memory_mib("VmHWM:"); }

bool read_whole(const char* path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  bytes.resize(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  return static_cast<bool>(in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())));
}

// The conversion and grouping that a write makes, into a piece that is then
// dropped: the write's own share of its time.
double conversion_alone(std::string_view text) {
  const auto start = Clock::now();
  std::vector<char16_t> piece(EditBox::kPieceUnits + 1), grouped(piece.size());
  LineEndRecord ends;
  text = up_to_zero_byte(text);
  while (!text.empty()) {
    const Utf16Piece part = utf8_to_utf16_piece(text, piece.data(), piece.size());
    text.remove_prefix(part.bytes_read);
    group_lines(piece.data(), part.units_written, grouped.data(), ends);
  }
  return seconds_since(start);
}

QPlainTextEdit* editor() { return qobject_cast<QPlainTextEdit*>(find_control("Form_1", "oEditor")); }

void session(const std::string& pgn, std::string report) {
  const bool with_run = report.empty();
  auto start = Clock::now();
  if (with_run) report = performance_report(pgn);
  const double run = seconds_since(start);
  const std::size_t size = report.size();
  const double bound = 64 + 4.0 * size / (1 << 20);

  const double held_before = memory_mib("VmRSS:");
  start = Clock::now();
  set_value("Form_1", "oEditor", report);
  const double write = seconds_since(start);
  const double box_holds = memory_mib("VmRSS:") - held_before;
  QApplication::processEvents();
  editor()->repaint();
  const double painted = seconds_since(start);
  const double first_peak = peak_mib();
  if (with_run) std::string().swap(report);  // PROCEDI's report goes once it is shown
  std::printf("report %zu bytes  first click:", size);
  if (with_run) std::printf(" run %.3f s", run);
  std::printf("  write %.3f s  write+paint %.3f s  the box takes %.0f MiB  peak %.0f MiB\n", write, painted,
              box_holds, first_peak);

  start = Clock::now();
  if (with_run) report = performance_report(pgn);
  const double run_again = seconds_since(start);
  start = Clock::now();
  set_value("Form_1", "oEditor", report);
  const double again = seconds_since(start);
  std::printf("second click:");
  if (with_run) std::printf(" run %.3f s", run_again);
  std::printf("  same text, box not edited %.3f s  peak %.0f MiB\n", again, peak_mib());

  QTextCursor end = editor()->textCursor();
  end.movePosition(QTextCursor::End);
  end.insertText(QStringLiteral("x"));
  start = Clock::now();
  set_value("Form_1", "oEditor", report);
  const double after_edit = seconds_since(start);
  std::printf("same text after an edit %.3f s  peak %.0f MiB  bound (64 MiB + 4 x report) %.0f MiB\n", after_edit,
              peak_mib(), bound);
  std::printf("of the first write: to UTF-16 in pieces, line ends grouped %.3f s; the rest is Qt's document\n",
              conversion_alone(report));
}

}  // namespace

int main(int argc, char** argv) {
  const bool given_report = argc == 3 && std::string(argv[1]) == "--report";
  if (argc != 2 && !given_report) {
    std::fprintf(stderr, "usage: %s FILE\n       %s --report REPORT\n", argv[0], argv[0]);
    return 2;
  }
  std::string report;
  if (given_report && (!read_whole(argv[2], report) || report.empty())) {
    std::fprintf(stderr, "cannot read %s\n", argv[2]);
    return 2;
  }
  const std::string pgn = given_report ? "" : argv[1];
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int qt_argc = 1;
  QApplication app(qt_argc, argv);
  kit_defaults();

  int status = 0;
  QTimer::singleShot(0, [&] {
    try {
      session(pgn, std::move(report));
    } catch (const RunTimeException& e) {
      std::printf("%s\n", e.what());
      status = 1;
    }
    if (QWidget* window = find_window("Form_1")) window->close();
  });
  MAIN();
  return status;
}
