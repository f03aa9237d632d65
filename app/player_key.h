// The player key: LOWER of the 25 bytes of a name, under which the look-up
// order finds a player and the tally on all cores tells players apart.
#pragma once

#include <cstdint>
#include <cstring>

#include "app/text_helpers.h"
#include "app/tournament_tables.h"

namespace player_key_detail {

// LOWER of eight bytes at once: a byte below 128 whose low seven bits lie
// in A to Z gains 32; every other byte stays.  No sum carries into the next
// byte, since each byte's low seven bits plus the constant stay below 256.
inline std::uint64_t lower_eight(std::uint64_t x) {
  constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
  std::uint64_t low7 = x & ~highs;
  std::uint64_t from_a = low7 + (0x80 - 'A') * ones;      // high bit: low7 >= 'A'
  std::uint64_t past_z = low7 + (0x80 - 'Z' - 1) * ones;  // high bit: low7 > 'Z'
  std::uint64_t upper = (from_a & ~past_z) & ~x & highs;
  return x | (upper >> 2);
}

}  // namespace player_key_detail

// The eight-byte steps below cover a name in three words and one byte.
static_assert(kNameWidth == 3 * 8 + 1, "three words and one byte");

// Writes the key of `name`, the 25 bytes of a name field, to `key`.
//
// LOWER (text_helpers.h) folds a text of any length a byte at a time; this
// folds the fixed 25 bytes eight at a time, because every side of every game
// is keyed, twice in the tally.  Both give the same bytes: the player key
// test compares them for every byte value in every position.
inline void player_key(const char* name, char* key) {
  for (int at = 0; at < kNameWidth - 1; at += 8) {
    std::uint64_t eight;
    std::memcpy(&eight, name + at, 8);
    eight = player_key_detail::lower_eight(eight);
    std::memcpy(key + at, &eight, 8);
  }
  key[kNameWidth - 1] = lower_byte(name[kNameWidth - 1]);
}
