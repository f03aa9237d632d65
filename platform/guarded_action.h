// A button action run under the error handler: the one slot that holds the
// handler, and the call that hands it a run-time error leaving the action.
#pragma once

#include <functional>

#include "platform/runtime_error.h"

using ErrorHandler = void (*)(const RunTimeException& error);

// Makes `handler` the error handler; nullptr leaves none installed.
void set_error_handler(ErrorHandler handler);

// Runs an action; a run-time error leaving it goes to the installed handler
// (rethrown when none is installed).  So does, as a last resort, an
// allocation refused where no step of the run caught it: it reaches the
// handler as the out-of-memory error of no named step, and where not even
// that finds room, as the one made when the handler was installed.
void run_guarded(const std::function<void()>& action);
