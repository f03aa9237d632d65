// Runs code and catches the run-time error it raises.
#include "support/raised_error.h"

#include "platform/runtime_error.h"

std::string raised_error(const std::function<void()>& code) {
  try {
    code();
  } catch (const RunTimeException& e) {
    return e.what();
  }
  return "";
}
