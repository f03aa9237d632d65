// Text operations of the performance run.  All work on bytes: none decodes
// UTF-8 or depends on a locale, and a zero byte is an ordinary byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A number as VAL gives it: a whole number, or a floating-point one.
struct Number {
  bool is_float = false;
  std::int64_t i = 0;
  double d = 0;

  static Number integer(std::int64_t v) { return {false, v, 0}; }
  static Number real(double v) { return {true, 0, v}; }
  double value() const { return is_float ? d : static_cast<double>(i); }
};

// True when `piece` is not empty and occurs in `text`, byte for byte.
bool contains(std::string_view piece, std::string_view text);

// `text` less every occurrence of `search` found in one pass from left to
// right; occurrences that a removal forms from the bytes around it stay.
std::string ATREPL(std::string_view search, std::string_view text);

// The number at the start of `text`: leading blanks, TAB, CR and LF skipped,
// one optional sign, digits with at most one decimal point.
Number VAL(std::string_view text);

// `text` without its trailing blanks and its leading blanks, TAB, CR and LF.
std::string_view ALLTRIM(std::string_view text);

// `text` with A to Z folded to a to z; every other byte stays.
std::string LOWER(std::string_view text);
void lower_into(std::string_view text, char* out);
