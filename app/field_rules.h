// How a field stores a value: texts cut or padded to the width in bytes,
// numbers rounded half away from zero and checked against the width.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "app/text_helpers.h"

// Copies `text` into a field of `width` bytes: cut at the byte, or padded
// with blanks.
void store_text(char* field, int width, std::string_view text);

// The whole number a stored fraction becomes, by the tool's digit rule.
double round_for_storage(double value);

// The widths a numeric field may have: 19 nines no longer fit 64 bits.  The
// Table constructor refuses any other, so every width that reaches the
// functions below is one of these.
inline constexpr int kMaxNumericWidth = 18;
constexpr bool is_numeric_width(int width) { return width >= 1 && width <= kMaxNumericWidth; }

namespace field_rules_detail {
// kNines[w]: w nines; kNines[0] is 0, the bound of a width-1 field's
// negative side.  Every stored number asks, so the bounds are looked up.
inline constexpr auto kNines = [] {
  std::array<std::int64_t, kMaxNumericWidth + 1> nines{};
  for (int w = 1; w <= kMaxNumericWidth; ++w) nines[w] = nines[w - 1] * 10 + 9;
  return nines;
}();
}  // namespace field_rules_detail

// The largest and smallest whole numbers whose decimal text, minus sign
// included, has at most `width` characters; `width` is a numeric width.
constexpr std::int64_t largest_fitting(int width) { return field_rules_detail::kNines[width]; }
constexpr std::int64_t smallest_fitting(int width) { return -field_rules_detail::kNines[width - 1]; }

static_assert(largest_fitting(5) == 99999 && smallest_fitting(5) == -9999 && smallest_fitting(1) == 0);
static_assert(largest_fitting(kMaxNumericWidth) == 999'999'999'999'999'999 &&
                  largest_fitting(kMaxNumericWidth) > (INT64_MAX - 9) / 10,
              "kMaxNumericWidth is the widest whose nines fit 64 bits");

// The whole number `value` stores as in a field of `width`, a numeric width;
// false when it does not fit (the data-width error).
bool number_for_field(const Number& value, int width, std::int64_t* stored);
