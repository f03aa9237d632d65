// FGETLINE over one growing buffer: lines cut at CR LF, LF or a lone CR.
#include "app/line_reader.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/file_access.h"

const char* next_line_end(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  while (end - p >= 16) {
    __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(here, cr), _mm_cmpeq_epi8(here, lf)));
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  while (p < end && !is_line_end(*p)) ++p;
  return p;
}

LineReader::LineReader(int handle, std::size_t block_size)
    : handle_(handle),
      buffer_(new char[block_size < 16 ? 16 : block_size]),
      capacity_(block_size < 16 ? 16 : block_size) {}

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
}

bool LineReader::next(std::string_view& line) {
  std::size_t scanned = begin_;  // bytes before it hold no CR or LF
  for (;;) {
    const char* base = buffer_.get();
    std::size_t stop = static_cast<std::size_t>(next_line_end(base + scanned, base + end_) - base);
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
