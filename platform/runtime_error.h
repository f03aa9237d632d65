// Run-time errors.  Every error the tool can raise is described by one
// RunTimeError record and leaves its raising place through raise_error(),
// which throws it as a RunTimeException.  The window layer catches it at the
// edge of a button action and hands it to the installed error handler (the
// fatal error path); the benchmark and the tests catch it themselves.  The
// exception keeps the chain of calls as it stood at the raise, since the
// routines' frames are gone by the time the handler sees it.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

struct RunTimeError {
  int severity = 2;  // 2: error
  int gen_code = 0;
  std::string subsystem;
  int sub_code = 0;
  std::string description;
  std::string operation;
  std::string file_name;
  int os_code = 0;
  bool can_retry = false;
  bool can_substitute = false;
  bool can_default = false;
};

class RunTimeException : public std::exception {
 public:
  explicit RunTimeException(RunTimeError error);
  const RunTimeError& error() const { return error_; }
  const std::string& call_chain() const { return call_chain_; }
  // error_text() of the error, made when it was raised.
  const std::string& text() const { return text_; }
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  RunTimeError error_;
  std::string text_;
  std::string call_chain_;
};

// "Error DBFNTX/1021  Data width error: PERF" and the like.
std::string error_text(const RunTimeError& error);

[[noreturn]] void raise_error(const RunTimeError& error);

// Generic codes that the tool's errors carry.
enum : int { EG_MEM = 11, EG_CREATE = 20, EG_WRITE = 24, EG_DATAWIDTH = 34 };

// The errors a run can raise: a number too wide for its field (named in upper
// case), a file that cannot be created or written (DOS error code), and an
// allocation refused during the step of the run named, such as "counting the
// players" (none: the step is not known).
RunTimeError data_width_error(std::string field_upper);
RunTimeError file_error(int gen_code, int sub_code, std::string description, std::string file_name, int os_code);
RunTimeError out_of_memory_error(std::string step);

// Division as the error handler defines it: by zero gives 0.
double divide_or_zero(double dividend, double divisor);
