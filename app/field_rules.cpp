// The storage rules of a field: texts cut or padded at the byte, numbers
// rounded by the digit rule and checked against the width.
#include "app/field_rules.h"

#include <cmath>
#include <cstring>

void store_text(char* field, int width, std::string_view text) {
  std::size_t n = text.size() < static_cast<std::size_t>(width) ? text.size() : width;
  std::memcpy(field, text.data(), n);
  std::memset(field + n, ' ', width - n);
}

namespace {

int decimal_digits(double whole) {
  int d = 1;
  while (whole >= 10) {
    whole = std::floor(whole / 10);
    ++d;
  }
  return d;
}

int next_digit(double& rest) {
  rest *= 10;
  double digit = std::floor(rest);
  if (digit > 9) digit = 9;
  rest -= digit;
  return static_cast<int>(digit);
}

}  // namespace

// The fraction's digits come one at a time, each the whole part of ten times
// what the step before left over.  The first digit decides, except that a 4
// followed by nines up to the sixteenth significant digit and then a digit
// of 2 or more counts as a half: such a number is a half that double
// precision could not hold.
double round_for_storage(double value) {
  if (!std::isfinite(value)) return value;
  double magnitude = std::fabs(value);
  double whole = std::floor(magnitude);
  double rest = magnitude - whole;
  if (rest == 0) return value;

  int first = next_digit(rest);
  bool away = first >= 5;
  if (first == 4 && whole != 0) {
    int following = 16 - decimal_digits(whole);
    bool nines = following > 0;
    int digit = 0;
    for (int k = 1; k <= following && nines; ++k) {
      digit = next_digit(rest);
      if (k < following && digit != 9) nines = false;
    }
    away = nines && digit >= 2;
  }
  double rounded = away ? whole + 1 : whole;
  return value < 0 ? -rounded : rounded;
}

bool number_for_field(const Number& value, int width, std::int64_t* stored) {
  const std::int64_t hi = largest_fitting(width), lo = smallest_fitting(width);
  if (!value.is_float) {
    if (value.whole > hi || value.whole < lo) return false;
    *stored = value.whole;
    return true;
  }
  double r = round_for_storage(value.floating);
  // r is whole, infinite or NaN.  The bounds are compared as hi + 1 and
  // lo - 1, powers of ten that a double holds exactly at every width, where
  // hi and lo themselves may round to a value that does not fit.  NaN fails
  // every comparison, so it is tested for by itself.
  if (std::isnan(r) || r >= static_cast<double>(hi + 1) || r <= static_cast<double>(lo - 1)) return false;
  *stored = static_cast<std::int64_t>(r);
  return true;
}
