// ErrorLog.Htm, the log of the fatal error path: an HTML text file in the
// current directory that gets one entry per fatal error.  Its head is written
// only into an empty file; no closing tag is ever written, so an entry
// can always be appended at the end.  Every line ends with CR LF.
#pragma once

#include <ctime>
#include <string>

inline const char kErrorLogFile[] = "ErrorLog.Htm";

// The lines that a new log starts with.
std::string error_log_head();

// One entry: the local date and time of `when`, the error text and each line
// of the chain of calls (lines ended by CR LF, as call_chain_text() gives).
std::string error_log_entry(const std::string& error_text, const std::string& call_chain, const std::tm& when);

// Appends an entry to the log `file_name`, creating it when it does not
// exist and writing the head first when it is empty.  False when it can be
// neither opened nor created, and when it is not a regular file (a link, a
// pipe); nothing is written then.  A failed write goes unnoticed: the log is
// a courtesy to the user and must never stand in the way of the error
// message.  std::bad_alloc where there is no room for the entry's text,
// before the log is opened.
bool append_error_log(const std::string& file_name, const std::string& error_text, const std::string& call_chain,
                      const std::tm& when);
