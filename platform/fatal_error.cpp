// The fatal error path: the log entry, the tables closed, the "Program
// Error" box and the end of the process.
#include "platform/fatal_error.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <QMessageBox>
#include <QString>
#include <QThreadPool>

#include "platform/error_log.h"
#include "platform/guarded_action.h"
#include "platform/text_conversion.h"
#include "platform/window_kit.h"

namespace {

void (*close_tables_routine)() = nullptr;

// Ample for drawing, a thirty-second of a thread's usual stack.
constexpr uint kDrawingThreadStack = 256u << 10;

void fatal_error_handler(const RunTimeException& error) { fatal_error(error); }

std::tm local_now() {
  std::time_t now = std::time(nullptr);
  std::tm when{};
  localtime_r(&now, &when);
  return when;
}

}  // namespace

void install_error_handler(void (*close_all_tables)()) {
  close_tables_routine = close_all_tables;
  set_error_handler(fatal_error_handler);
}

void fatal_error(const RunTimeException& error) {
  const std::string text = error_text(error.error());
  append_error_log(kErrorLogFile, text, error.call_chain(), local_now());
  if (close_tables_routine) close_tables_routine();
  show_error_box(text + "\r\n\r\n" + error.call_chain());
  // Nothing of the program is left to finish: the log is closed and the
  // tables live only in memory.  Ending at once keeps the exit code 0 even
  // where tearing down the window system would not go smoothly.
  std::fflush(nullptr);
  std::_Exit(0);
}

void show_error_box(const std::string& message) {
  // Qt draws large areas on threads of its pool, and waits for ever on one
  // it could not start.  Memory may have run out: a new one asks for
  // little room.
  QThreadPool::globalInstance()->setStackSize(kDrawingThreadStack);
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Program Error"), to_qstring(message), QMessageBox::Ok,
                  active_window());
  box.setTextFormat(Qt::PlainText);
  // The nearest thing to a system-modal box: it blocks the whole program and
  // stays above other windows.
  box.setWindowModality(Qt::ApplicationModal);
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  box.exec();
}
