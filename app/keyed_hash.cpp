// The key of the keyed hash, drawn from the system's random source.
#include "app/keyed_hash.h"

#include <array>

#include "platform/random_key.h"

HashKey drawn_hash_key() {
  std::array<unsigned char, 16> bytes = draw_random_key();
  HashKey key;
  key.k0 = keyed_hash_detail::word_at(reinterpret_cast<const char*>(bytes.data()));
  key.k1 = keyed_hash_detail::word_at(reinterpret_cast<const char*>(bytes.data()) + 8);
  return key;
}
