// The error handler's slot and the guarded run of a button action.
#include "platform/guarded_action.h"

#include <new>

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
  } catch (const std::bad_alloc&) {
    if (!installed_handler) throw;
    // The action's frames are gone, and with them what it held.
    installed_handler(RunTimeException(out_of_memory_error("")));
  }
}
