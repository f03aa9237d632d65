// The record of the routines running, for the chain of calls.
#include "platform/call_chain.h"

#include <vector>

namespace {

struct Entry {
  const char* name;
  int line;
};

std::vector<Entry>& frames() {
  static std::vector<Entry> f;
  return f;
}

}  // namespace

// The frame's index is the list's size before the push, which at() and the destructor then use.
CallFrame::CallFrame(const char* name, int line) : depth_(frames().size()) { frames().push_back({name, line}); }

// Cutting the list back to depth_ removes this frame and any pushed after it.
CallFrame::~CallFrame() { frames().resize(depth_); }

void CallFrame::at(int line) { frames()[depth_].line = line; }

std::string call_chain_text() {
  std::string text;
  // Walking in reverse puts the innermost routine first.
  for (auto it = frames().rbegin(); it != frames().rend(); ++it)
    text += "Called from " + std::string(it->name) + "(" + std::to_string(it->line) + ")\r\n";
  return text;
}
