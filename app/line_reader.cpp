// FGETLINE over one growing buffer: lines cut at CR LF, LF or a lone CR.
#include "app/line_reader.h"

#include <cstring>

#include "platform/file_access.h"

namespace {
constexpr std::size_t npos = static_cast<std::size_t>(-1);
}

LineReader::LineReader(int handle, std::size_t block_size)
    : handle_(handle),
      buffer_(new char[block_size < 16 ? 16 : block_size]),
      capacity_(block_size < 16 ? 16 : block_size),
      next_cr_(npos),
      next_lf_(npos) {}

// Position of the first CR or LF at or after `from`, or end_.  Each search
// result is kept until the line start passes it, so a file of CR-only lines
// does not rescan the buffer for an LF at every line.
std::size_t LineReader::find_line_end(std::size_t from) {
  auto search = [&](std::size_t& cached, char byte) {
    if (cached != npos && cached >= from) return;
    const void* hit = std::memchr(buffer_.get() + from, byte, end_ - from);
    cached = hit ? static_cast<const char*>(hit) - buffer_.get() : end_;
  };
  search(next_lf_, '\n');
  search(next_cr_, '\r');
  return next_lf_ < next_cr_ ? next_lf_ : next_cr_;
}

// Reads more bytes behind those held, moving the unfinished line to the
// front and growing the buffer when the line fills it.
void LineReader::fill() {
  if (begin_ > 0) {
    std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == capacity_) {
    std::unique_ptr<char[]> larger(new char[capacity_ * 2]);
    std::memcpy(larger.get(), buffer_.get(), end_);
    buffer_ = std::move(larger);
    capacity_ *= 2;
  }
  std::size_t n = read_bytes(handle_, buffer_.get() + end_, capacity_ - end_);
  if (n == 0) at_end_ = true;
  end_ += n;
  next_cr_ = next_lf_ = npos;
}

bool LineReader::next(std::string_view& line) {
  std::size_t scanned = begin_;  // bytes before it hold no CR or LF
  for (;;) {
    std::size_t stop = find_line_end(scanned);
    if (stop < end_) {
      // A CR as the last byte read: whether an LF follows is not known yet.
      if (buffer_[stop] == '\r' && stop + 1 == end_ && !at_end_) {
        scanned = stop - begin_;
        fill();
        continue;
      }
      line = std::string_view(buffer_.get() + begin_, stop - begin_);
      begin_ = stop + 1;
      if (buffer_[stop] == '\r' && begin_ < end_ && buffer_[begin_] == '\n') ++begin_;
      return true;
    }
    if (at_end_) {
      if (begin_ == end_) return false;
      line = std::string_view(buffer_.get() + begin_, end_ - begin_);
      begin_ = end_;
      return true;
    }
    scanned = end_ - begin_;
    fill();
  }
}

int FGETLINE(LineReader& reader, std::string& line) {
  std::string_view view;
  if (!reader.next(view)) {
    line.clear();
    return -1;
  }
  line.assign(view);
  return 0;
}
