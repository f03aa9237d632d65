// The error handler that start-up installs.  A run-time error that leaves a
// button action goes to it; the fatal error path logs it, closes all tables,
// shows it and ends the process.
#pragma once

#include <functional>
#include <string>

#include "platform/runtime_error.h"

using ErrorHandler = void (*)(const RunTimeException& error);

void set_error_handler(ErrorHandler handler);

// Runs an action; a run-time error leaving it goes to the installed handler
// (rethrown when none is installed).
void run_guarded(const std::function<void()>& action);

// Makes the fatal error path the error handler.  The tables are the tool's
// own, so the caller hands in the routine that closes them all.
void install_error_handler(void (*close_all_tables)());

// The fatal error path: an entry in ErrorLog.Htm in the current directory,
// all tables closed, the error shown in a message box, and once that is
// dismissed the end of the process with exit code 0.  Needs the application
// object.
[[noreturn]] void fatal_error(const RunTimeException& error);

// The fatal error path's message box: "Program Error", the stop icon and one
// OK button, modal, owned by the active window.  Returns when dismissed.
void show_error_box(const std::string& message);
