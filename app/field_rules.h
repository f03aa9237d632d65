// How a field stores a value: texts cut or padded to the width in bytes,
// numbers rounded half away from zero and checked against the width.
#pragma once

#include <cstdint>
#include <string_view>

#include "app/text_helpers.h"

// Copies `text` into a field of `width` bytes: cut at the byte, or padded
// with blanks.
void store_text(char* field, int width, std::string_view text);

// The whole number a stored fraction becomes, by the tool's digit rule.
double round_for_storage(double value);

// The largest and smallest whole numbers whose decimal text, minus sign
// included, has at most `width` characters.
std::int64_t largest_fitting(int width);
std::int64_t smallest_fitting(int width);

// The whole number `value` stores as in a field of `width`; false when it
// does not fit (the data-width error).
bool number_for_field(const Number& value, int width, std::int64_t* stored);
