#include "platform/fatal_error.h"

namespace {
ErrorHandler installed = nullptr;
}

void set_error_handler(ErrorHandler handler) { installed = handler; }

void run_guarded(const std::function<void()>& action) {
  try {
    action();
  } catch (const RunTimeException& e) {
    if (!installed) throw;
    installed(e.error());
  }
}
