// The run-time error record, its text, and the errors a run can raise.
#include "platform/runtime_error.h"

#include <utility>

#include "platform/call_chain.h"

// error_text reads the member error_, not the parameter, which is empty once moved; this holds
// only while error_ is declared before text_.
RunTimeException::RunTimeException(RunTimeError error)
    : error_(std::move(error)), text_(error_text(error_)), call_chain_(call_chain_text()) {}

std::string error_text(const RunTimeError& e) {
  std::string text = "Error " + e.subsystem + "/" + std::to_string(e.sub_code) + "  " + e.description;
  // A file name, when present, wins over the operation, so at most one of them follows the colon.
  if (!e.file_name.empty())
    text += ": " + e.file_name;
  else if (!e.operation.empty())
    text += ": " + e.operation;
  // A zero os_code adds nothing: with file name "x.txt" and os_code 5, the text ends ": x.txt (DOS
  // Error 5)".
  if (e.os_code != 0) text += " (DOS Error " + std::to_string(e.os_code) + ")";
  return text;
}

RunTimeError data_width_error(std::string field_upper) {
  RunTimeError e;
  e.gen_code = EG_DATAWIDTH;
  e.subsystem = "DBFNTX";
  e.sub_code = 1021;
  e.description = "Data width error";
  e.operation = std::move(field_upper);
  e.can_default = true;
  return e;
}

RunTimeError file_error(int gen_code, int sub_code, std::string description, std::string file_name, int os_code) {
  RunTimeError e;
  e.gen_code = gen_code;
  e.subsystem = "TERM";
  e.sub_code = sub_code;
  e.description = std::move(description);
  e.file_name = std::move(file_name);
  e.os_code = os_code;
  // File errors offer retry and default; data width errors offer only default.
  e.can_retry = true;
  e.can_default = true;
  return e;
}

RunTimeError out_of_memory_error(std::string step) {
  RunTimeError e;
  e.gen_code = EG_MEM;
  e.subsystem = "BASE";
  e.sub_code = 1011;
  e.description = "Out of memory";
  e.operation = std::move(step);
  // Neither retry, substitute nor default is offered.
  return e;
}

void raise_error(const RunTimeError& error) { throw RunTimeException(error); }

// A divisor of -0.0 also compares equal to 0, so it gives 0 too.
double divide_or_zero(double dividend, double divisor) { return divisor == 0 ? 0 : dividend / divisor; }
