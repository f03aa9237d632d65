// The fatal error path, the error handler that start-up installs: a run-time
// error that leaves a button action (platform/guarded_action.h) is logged,
// all tables are closed, the error is shown and the process ends.
#pragma once

#include <string>

#include "platform/runtime_error.h"

// Makes the fatal error path the error handler, and holds back for it some
// address space that it gives back when it begins.  The tables are the
// tool's own, so the caller hands in the routine that closes them all.
void install_error_handler(void (*close_all_tables)());

// The fatal error path: an entry in ErrorLog.Htm in the current directory,
// all tables closed, the error shown in a message box, and once that is
// dismissed the end of the process with exit code 0.  A step that fails, for
// want of memory above all, is given up and the path goes on to the next, so
// the process always ends there with exit code 0.  Needs the application
// object.
[[noreturn]] void fatal_error(const RunTimeException& error) noexcept;

// The fatal error path's message box: "Program Error", the stop icon and one
// OK button, modal, owned by the active window.  Returns when dismissed, and
// at once where the threads that Qt draws on cannot be started or the room
// that the box takes cannot be had.
void show_error_box(const std::string& message);
