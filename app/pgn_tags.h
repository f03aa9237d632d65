// The five header tags that the import looks for, in the order it tests
// them on every line, with the texts that it cuts from a value: the one
// table of them that the line-by-line import and the fast path share.
#pragma once

#include <cstddef>
#include <string_view>

#include "app/tournament_tables.h"

enum TagIndex : int { TAG_WHITE, TAG_BLACK, TAG_RESULT, TAG_WHITE_ELO, TAG_BLACK_ELO, TAG_COUNT };

struct TagText {
  std::string_view test;     // "[White ": the blank keeps it from matching "[WhiteElo "
  std::string_view opening;  // "[White \"": the test text and a double quote
  int field;                 // of the games table
  bool rating;               // the field stores VAL of the value
  bool starts_row;           // a line that passes the test appends a row first
};

inline constexpr TagText kTagTexts[TAG_COUNT] = {
    {"[White ", "[White \"", GAME_WHITE, false, true},
    {"[Black ", "[Black \"", GAME_BLACK, false, false},
    {"[Result ", "[Result \"", GAME_RESULT, false, false},
    {"[WhiteElo ", "[WhiteElo \"", GAME_WHITE_ELO, true, false},
    {"[BlackElo ", "[BlackElo \"", GAME_BLACK_ELO, true, false},
};

// Cut from every value after its opening.
inline constexpr std::string_view kTagClosing = "\"]";

// The longest test text: one that straddles two pieces of a line lies within
// this many bytes around the joint.
inline constexpr std::size_t kLongestTest = [] {
  std::size_t n = 0;
  for (const TagText& tag : kTagTexts) n = tag.test.size() > n ? tag.test.size() : n;
  return n;
}();

static_assert([] {
  for (const TagText& tag : kTagTexts)
    if (tag.opening.size() != tag.test.size() + 1 || !tag.opening.starts_with(tag.test) || tag.opening.back() != '"')
      return false;
  return true;
}(), "an opening text is its test text and a double quote");

static_assert([] {
  for (const TagText& tag : kTagTexts)
    if (kGamesFields[tag.field].kind != (tag.rating ? 'N' : 'C')) return false;
  return true;
}(), "a rating goes to a numeric field, every other value to a text field");
