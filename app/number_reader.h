// VAL's grammar as a reader fed a text in pieces: leading blanks, TAB, CR
// and LF skipped, one optional sign, digits with at most one decimal point.
// It takes bytes only until the number ends and keeps no digit, so a value
// of any length costs the same few bytes.
#pragma once

#include <cstdint>
#include <string_view>

// A number as VAL gives it: a whole number, or a floating-point one.
struct Number {
  bool is_float = false;
  std::int64_t whole = 0;  // when not is_float
  double floating = 0;     // when is_float

  static Number integer(std::int64_t v) { return {false, v, 0}; }
  static Number real(double v) { return {true, 0, v}; }
  double value() const { return is_float ? floating : static_cast<double>(whole); }
};

// The white space that VAL skips and ALLTRIM removes at the start of a text.
inline bool is_leading_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

class NumberReader {
 public:
  // Reads on through `piece`, as if it followed the pieces fed before.
  void feed(std::string_view piece);
  // True once a byte has ended the number: later pieces change nothing.
  bool ended() const { return phase_ == ENDED; }
  // The number read so far, as VAL gives it for the text fed so far.
  Number number() const;

 private:
  enum Phase : unsigned char { LEADING, DIGITS, ENDED };
  Phase phase_ = LEADING;
  bool negative_ = false, point_ = false, any_digit_ = false, overflowed_ = false;
  // The digits gather into one whole number: exactly while it fits 64 bits,
  // in double precision from the digit that would overflow it on.
  std::int64_t whole_ = 0;
  double big_ = 0;
  std::int64_t decimals_ = 0;  // digits after the point; a piece may hold billions
};
