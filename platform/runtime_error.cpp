#include "platform/runtime_error.h"

#include <utility>

#include "platform/call_chain.h"

RunTimeException::RunTimeException(RunTimeError error)
    : error_(std::move(error)), text_(error_text(error_)), call_chain_(call_chain_text()) {}

std::string error_text(const RunTimeError& e) {
  std::string text = "Error " + e.subsystem + "/" + std::to_string(e.sub_code) + "  " + e.description;
  if (!e.file_name.empty())
    text += ": " + e.file_name;
  else if (!e.operation.empty())
    text += ": " + e.operation;
  if (e.os_code != 0) text += " (DOS Error " + std::to_string(e.os_code) + ")";
  return text;
}

void raise_error(const RunTimeError& error) { throw RunTimeException(error); }

double rt_divide(double dividend, double divisor) { return divisor == 0 ? 0 : dividend / divisor; }
