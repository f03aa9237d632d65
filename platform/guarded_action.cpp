// The error handler's slot and the guarded run of a button action.
#include "platform/guarded_action.h"

namespace {

ErrorHandler installed_handler = nullptr;

}  // namespace

void set_error_handler(ErrorHandler handler) { installed_handler = handler; }

void run_guarded(const std::function<void()>& action) {
  try {
    action();
  } catch (const RunTimeException& e) {
    if (!installed_handler) throw;
    installed_handler(e);
  }
}
