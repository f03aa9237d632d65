#include "app/text_helpers.h"

#include <cmath>
#include <limits>

bool contains(std::string_view piece, std::string_view text) {
  return !piece.empty() && text.find(piece) != std::string_view::npos;
}

std::string ATREPL(std::string_view search, std::string_view text) {
  std::string result;
  if (search.empty()) return std::string(text);
  result.reserve(text.size());
  std::size_t from = 0;
  for (std::size_t at; (at = text.find(search, from)) != std::string_view::npos; from = at + search.size())
    result.append(text.substr(from, at - from));
  result.append(text.substr(from));
  return result;
}

namespace {

bool is_leading_space(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

const double kPowersOfTen[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

}  // namespace

Number VAL(std::string_view text) {
  std::size_t i = 0, n = text.size();
  while (i < n && is_leading_space(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < n && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';

  // The digits gather into one whole number: exactly while it fits 64 bits,
  // in double precision from the digit that would overflow it on.
  std::int64_t whole = 0;
  double big = 0;
  bool overflowed = false, point = false, any_digit = false;
  int decimals = 0;
  for (; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= '0' && c <= '9') {
      int digit = c - '0';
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
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!any_digit) return Number::integer(0);
  if (!point && !overflowed) return Number::integer(negative ? -whole : whole);
  double v = overflowed ? big : static_cast<double>(whole);
  if (decimals > 0) v /= decimals < 16 ? kPowersOfTen[decimals] : std::pow(10.0, decimals);
  return Number::real(negative ? -v : v);
}

std::string_view ALLTRIM(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  while (!text.empty() && is_leading_space(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  return text;
}

void lower_into(std::string_view text, char* out) {
  for (char c : text) *out++ = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

std::string LOWER(std::string_view text) {
  std::string result(text.size(), '\0');
  lower_into(text, result.data());
  return result;
}
