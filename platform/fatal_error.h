// The error handler that start-up installs.  A run-time error that leaves a
// button action goes to it; the fatal error path logs it, closes all tables,
// shows it and ends the process.
#pragma once

#include <functional>

#include "platform/runtime_error.h"

using ErrorHandler = void (*)(const RunTimeError& error);

void set_error_handler(ErrorHandler handler);

// Runs an action; a run-time error leaving it goes to the installed handler
// (rethrown when none is installed).
void run_guarded(const std::function<void()>& action);
