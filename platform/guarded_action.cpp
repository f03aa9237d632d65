// The error handler's slot and the guarded run of a button action.
#include "platform/guarded_action.h"

#include <new>
#include <optional>

namespace {

ErrorHandler installed_handler = nullptr;

// The out-of-memory error for when there is no room left to make one: made
// when the handler is installed, so it carries the chain of calls of that
// moment.
std::optional<RunTimeException> spare_out_of_memory;

}  // namespace

void set_error_handler(ErrorHandler handler) {
  installed_handler = handler;
  if (handler) spare_out_of_memory.emplace(out_of_memory_error(""));
}

void run_guarded(const std::function<void()>& action) {
  try {
    action();
  } catch (const RunTimeException& e) {
    if (!installed_handler) throw;
    installed_handler(e);
  } catch (const std::bad_alloc&) {
    if (!installed_handler) throw;
    // The action's frames are gone, and with them what it held.  An error
    // that still finds no room would leave here and end the process through
    // std::terminate.
    std::optional<RunTimeException> error;
    try {
      error.emplace(out_of_memory_error(""));
    } catch (const std::bad_alloc&) {
    }
    installed_handler(error ? *error : *spare_out_of_memory);
  }
}
