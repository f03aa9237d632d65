// editor_write_bench FILE
// The main window as MAIN builds it, on the offscreen platform unless
// another is chosen; the performance run on FILE, then its report written
// into oEditor through the kit's set_value.  Prints one line: the run, the
// write, the write with the first paint after it, and a second write of the
// same text (which the kit answers by comparing only); then where the write
// spends its time: the text's conversion to UTF-16, the edit box taking the
// converted text, and the conversion back that the comparison makes.
#include <QApplication>
#include <QPlainTextEdit>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/tournament_rating.h"
#include "platform/runtime_error.h"
#include "platform/text_conversion.h"
#include "platform/window_kit.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  const std::string file = argv[1];
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int qt_argc = 1;
  QApplication app(qt_argc, argv);
  kit_defaults();

  int status = 0;
  QTimer::singleShot(0, [&] {
    try {
      auto start = Clock::now();
      const std::string report = performance_report(file);
      double run = seconds_since(start);

      start = Clock::now();
      set_value("Form_1", "oEditor", report);
      double write = seconds_since(start);
      QApplication::processEvents();
      if (QWidget* editor = find_control("Form_1", "oEditor")) editor->repaint();
      double painted = seconds_since(start);

      start = Clock::now();
      set_value("Form_1", "oEditor", report);
      double again = seconds_since(start);

      std::printf("run %.3f s  report %zu bytes  write %.3f s  write+paint %.3f s  same text again %.3f s\n", run,
                  report.size(), write, painted, again);

      start = Clock::now();
      const QString units = to_qstring(report);
      double to_units = seconds_since(start);
      auto* editor = qobject_cast<QPlainTextEdit*>(find_control("Form_1", "oEditor"));
      double taking = 0;
      if (editor) {
        editor->setPlainText(QString());
        start = Clock::now();
        editor->setPlainText(units);
        taking = seconds_since(start);
      }
      start = Clock::now();
      std::string back = from_qstring(units);
      double from_units = seconds_since(start);
      std::printf("of the write: to UTF-16 %.3f s  Qt's setPlainText, one block a line, for comparison %.3f s  back to UTF-8 (the comparison) %.3f s\n",
                  to_units, taking, from_units);
    } catch (const RunTimeException& e) {
      std::printf("%s\n", e.what());
      status = 1;
    }
    if (QWidget* window = find_window("Form_1")) window->close();
  });
  MAIN();
  return status;
}
