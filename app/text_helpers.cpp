// The text operations: contains, ATREPL, VAL, ALLTRIM and LOWER.
#include "app/text_helpers.h"

// An empty piece gives false, though find would report it at position 0.
bool contains(std::string_view piece, std::string_view text) {
  return !piece.empty() && text.find(piece) != std::string_view::npos;
}

void remove_into(std::string_view search, std::string_view text, std::string& out) {
  // The removal only appends, so whatever an earlier call left would otherwise stay in front.
  out.clear();
  remove_occurrences(search, text, false, [&](std::string_view kept) { out.append(kept); });
}

std::string ATREPL(std::string_view search, std::string_view text) {
  std::string result;
  // Removing never lengthens the text, so this one reservation is all the result needs.
  result.reserve(text.size());
  remove_into(search, text, result);
  return result;
}

Number VAL(std::string_view text) {
  NumberReader reader;
  reader.feed(text);
  return reader.number();
}

std::string_view ALLTRIM(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  while (!text.empty() && is_leading_space(text.front())) text.remove_prefix(1);
  return text;
}

void lower_into(std::string_view text, char* out) {
  for (char c : text) *out++ = lower_byte(c);
}

std::string LOWER(std::string_view text) {
  // Sized to the text first, since lower_into writes exactly one byte per input byte through a raw
  // pointer.
  std::string result(text.size(), '\0');
  lower_into(text, result.data());
  return result;
}
