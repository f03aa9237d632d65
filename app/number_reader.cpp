// VAL's grammar, read a piece at a time.
#include "app/number_reader.h"

#include <cmath>
#include <limits>

namespace {

const double kPowersOfTen[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

}  // namespace

void NumberReader::feed(std::string_view piece) {
  const char* p = piece.data();
  const char* const end = p + piece.size();
  if (phase_ == LEADING) {
    while (p < end && is_leading_space(*p)) ++p;
    if (p == end) return;
    // Only one sign byte is taken; white space behind it ends the number.
    phase_ = DIGITS;
    if (*p == '-' || *p == '+') negative_ = *p++ == '-';
  }
  if (phase_ != DIGITS) return;

  // Locals, so that the loop over a long run of digits stays in registers.
  std::int64_t whole = whole_, decimals = decimals_;
  double big = big_;
  bool overflowed = overflowed_, point = point_, any_digit = any_digit_;
  for (; p < end; ++p) {
    unsigned digit = static_cast<unsigned char>(*p) - unsigned('0');
    if (digit <= 9) {
      any_digit = true;
      if (overflowed) {
        big = big * 10 + digit;
      } else if (whole > (std::numeric_limits<std::int64_t>::max() - digit) / 10) {
        overflowed = true;
        big = static_cast<double>(whole) * 10 + digit;
      } else {
        whole = whole * 10 + digit;
      }
      if (point) ++decimals;
    } else if (*p == '.' && !point) {
      point = true;
    } else {
      phase_ = ENDED;
      break;
    }
  }
  whole_ = whole;
  decimals_ = decimals;
  big_ = big;
  overflowed_ = overflowed;
  point_ = point;
  any_digit_ = any_digit;
}

Number NumberReader::number() const {
  if (!any_digit_) return Number::integer(0);
  if (!point_ && !overflowed_) return Number::integer(negative_ ? -whole_ : whole_);
  double v = overflowed_ ? big_ : static_cast<double>(whole_);
  if (decimals_ > 0)
    v /= decimals_ < 16 ? kPowersOfTen[decimals_] : std::pow(10.0, static_cast<double>(decimals_));
  return Number::real(negative_ ? -v : v);
}
