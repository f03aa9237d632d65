// The fatal error path: the log entry, the tables closed, the "Program
// Error" box and the end of the process.
#include "platform/fatal_error.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <sys/mman.h>

#include <QMessageBox>
#include <QSemaphore>
#include <QString>
#include <QThreadPool>

#include "platform/error_log.h"
#include "platform/guarded_action.h"
#include "platform/text_conversion.h"
#include "platform/window_kit.h"

namespace {

void (*close_tables_routine)() = nullptr;

// Address space held from start-up, never touched, and given back when the
// fatal error path begins: a run that used up all the room there was still
// leaves the log entry and the box the room they take.
constexpr std::size_t kReserve = 8u << 20;
void* reserve = nullptr;

// Ample for drawing, a thirty-second of a thread's usual stack.
constexpr uint kDrawingThreadStack = 256u << 10;
// Enough to draw a box; each new one costs its stack in address space.
constexpr int kDrawingThreads = 2;
// Far more than starting a thread takes, even on a machine under load.
constexpr int kDrawingThreadsWaitMs = 2000;
// Some three times what the box takes to build and draw.
constexpr std::size_t kBoxRoom = 4u << 20;

void fatal_error_handler(const RunTimeException& error) { fatal_error(error); }

// Qt draws large areas on threads of its pool, and waits for ever on one
// it could not start.  Memory may have run out: the pool is held to a few
// threads with small stacks, and they are started here and kept, so that
// drawing the box starts none.  False when they did not all start: then a
// box would hang the program instead of ending it.
bool drawing_threads_started() {
  QThreadPool* pool = QThreadPool::globalInstance();
  pool->setStackSize(kDrawingThreadStack);
  pool->setMaxThreadCount(kDrawingThreads);
  pool->setExpiryTimeout(-1);
  // Each task holds its thread until all have arrived, so none is handed on
  // to a thread already running; they share the semaphores with whichever
  // task arrives late.
  struct Gate {
    QSemaphore arrived, leave;
  };
  auto gate = std::make_shared<Gate>();
  for (int i = 0; i < kDrawingThreads; ++i) {
    pool->start([gate] {
      gate->arrived.release();
      gate->leave.acquire();
    });
  }
  const bool started = gate->arrived.tryAcquire(kDrawingThreads, kDrawingThreadsWaitMs);
  gate->leave.release(kDrawingThreads);
  return started;
}

// Qt does not survive every allocation that fails: short of memory,
// building the box can crash where it should throw.  So it is built only
// where the room that it takes, and more, can be had.
bool room_for_the_box() {
  void* room = ::mmap(nullptr, kBoxRoom, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (room == MAP_FAILED) return false;
  ::munmap(room, kBoxRoom);
  return true;
}

// One step of the fatal error path.  Nothing may leave it: an exception
// thrown on from here would end the process through std::terminate, exit
// code 134, or return into the run that failed.
template <class Step>
void try_step(Step step) noexcept {
  try {
    step();
  } catch (...) {
  }
}

std::tm local_now() {
  std::time_t now = std::time(nullptr);
  std::tm when{};
  localtime_r(&now, &when);
  return when;
}

}  // namespace

void install_error_handler(void (*close_all_tables)()) {
  close_tables_routine = close_all_tables;
  if (!reserve) {
    reserve = ::mmap(nullptr, kReserve, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (reserve == MAP_FAILED) reserve = nullptr;
  }
  set_error_handler(fatal_error_handler);
}

void fatal_error(const RunTimeException& error) noexcept {
  // Memory may have run out: the texts are the error's own, copied only
  // inside the steps that need them.  A log entry written stays written
  // whatever the box does; a box that cannot be built or shown (Qt throws
  // std::bad_alloc where it has no room for it) ends the path as a dismissed
  // one would.
  if (reserve) ::munmap(reserve, kReserve);
  reserve = nullptr;
  const std::string& text = error.text();
  try_step([&] { append_error_log(kErrorLogFile, text, error.call_chain(), local_now()); });
  try_step([] {
    if (close_tables_routine) close_tables_routine();
  });
  try_step([&] { show_error_box(text + "\r\n\r\n" + error.call_chain()); });
  // Nothing of the program is left to finish: the log is closed and the
  // tables live only in memory.  Ending at once keeps the exit code 0 even
  // where tearing down the window system would not go smoothly.
  std::fflush(nullptr);
  std::_Exit(0);
}

void show_error_box(const std::string& message) {
  if (!drawing_threads_started() || !room_for_the_box()) return;
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Program Error"), to_qstring(message), QMessageBox::Ok,
                  active_window());
  box.setTextFormat(Qt::PlainText);
  // The nearest thing to a system-modal box: it blocks the whole program and
  // stays above other windows.
  box.setWindowModality(Qt::ApplicationModal);
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  box.exec();
}
