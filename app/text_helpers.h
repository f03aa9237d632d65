// Text operations of the performance run.  All work on bytes: none decodes
// UTF-8 or depends on a locale, and a zero byte is an ordinary byte.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "app/number_reader.h"

// True when `piece` is not empty and occurs in `text`, byte for byte.
bool contains(std::string_view piece, std::string_view text);

// The removal under ATREPL and its forms.  Gives `keep` the runs of `text`
// that stay, in order: occurrences of `search` are found from left to right,
// the search resuming behind each one removed, so an occurrence that a
// removal forms from the bytes around it stays.  With `more_follows` the
// last bytes, where an occurrence may begin that the bytes to come complete,
// are neither searched nor kept; the result is where they begin (the size
// of the text when nothing is held back).
template <typename Keep>
std::size_t remove_occurrences(std::string_view search, std::string_view text, bool more_follows, Keep&& keep) {
  const std::size_t m = search.size();
  if (m == 0) {
    keep(text);
    return text.size();
  }
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* from = begin;  // the first byte not yet kept
  for (const char* p = begin; static_cast<std::size_t>(end - p) >= m;) {
    p = static_cast<const char*>(std::memchr(p, search[0], static_cast<std::size_t>(end - p) - m + 1));
    if (!p) break;
    if (std::memcmp(p, search.data(), m) == 0) {
      if (p > from) keep(std::string_view(from, static_cast<std::size_t>(p - from)));
      p += m;
      from = p;
    } else {
      ++p;
    }
  }
  const char* stop = end;
  if (more_follows) stop = static_cast<std::size_t>(end - from) > m - 1 ? end - (m - 1) : from;
  if (stop > from) keep(std::string_view(from, static_cast<std::size_t>(stop - from)));
  return static_cast<std::size_t>(stop - begin);
}

// `text` less every occurrence of `search` found in one pass from left to
// right; occurrences that a removal forms from the bytes around it stay.
std::string ATREPL(std::string_view search, std::string_view text);
// The same into `out`, which keeps its memory from one call to the next;
// `text` must not lie in `out`.
void remove_into(std::string_view search, std::string_view text, std::string& out);

// ATREPL(search, text) with the text fed in pieces: the bytes that stay go
// to `out` as soon as they are known to, and only the last bytes of what
// was fed, fewer than the search text holds, wait for the next piece.
class PieceRemover {
 public:
  explicit PieceRemover(std::string_view search) : search_(search) {}
  template <typename Out>
  void feed(std::string_view piece, Out&& out);
  template <typename Out>
  void finish(Out&& out) {
    remove_occurrences(search_, held_, false, out);
    held_.clear();
  }

 private:
  std::string_view search_;
  std::string held_;
};

// The number at the start of `text`: leading blanks, TAB, CR and LF skipped,
// one optional sign, digits with at most one decimal point.
Number VAL(std::string_view text);

// `text` without its trailing blanks and its leading blanks, TAB, CR and LF.
std::string_view ALLTRIM(std::string_view text);

// `text` with A to Z folded to a to z; every other byte stays.
std::string LOWER(std::string_view text);
void lower_into(std::string_view text, char* out);
// The same for one byte.
inline char lower_byte(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

template <typename Out>
void PieceRemover::feed(std::string_view piece, Out&& out) {
  if (!held_.empty()) {
    // An occurrence that begins in the held bytes ends within the first
    // m - 1 bytes of the piece: those decide the held bytes.
    const std::size_t held = held_.size();
    held_.append(piece.substr(0, search_.size() - 1));
    std::size_t stop = remove_occurrences(search_, held_, true, out);
    if (stop < held) {  // the whole piece went in, and still decides nothing
      held_.erase(0, stop);
      return;
    }
    piece.remove_prefix(stop - held);
  }
  std::size_t stop = remove_occurrences(search_, piece, true, out);
  held_.assign(piece.substr(stop));
}
