// An explicit record of the routines running, innermost last, for the chain
// of calls that the fatal error path shows.  A routine enters itself with a
// CallFrame and moves its line with at().
#pragma once

#include <string>

class CallFrame {
 public:
  CallFrame(const char* name, int line);
  ~CallFrame();
  CallFrame(const CallFrame&) = delete;
  CallFrame& operator=(const CallFrame&) = delete;

  void at(int line);

 private:
  std::size_t depth_;
};

// "Called from NAME(LINE)" and CR LF for each routine running, from the
// innermost out.
std::string call_chain_text();
