// SipHash-1-3, a hash keyed by 128 secret bits: whoever does not know the
// key cannot choose names that share a value, so no file can put all its
// players in one probe chain of the look-up order or the tally.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

struct HashKey {
  std::uint64_t k0 = 0, k1 = 0;
  bool operator==(const HashKey&) const = default;
};

// A fresh key from the system's random source.  Each performance run draws
// one, so that names that happen to crowd one run do not crowd the next.
HashKey drawn_hash_key();

namespace keyed_hash_detail {

inline std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

// A little-endian word, so that the value is the same on every machine.
inline std::uint64_t word_at(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  return w;
}

struct SipState {
  std::uint64_t v0, v1, v2, v3;

  explicit SipState(const HashKey& key)
      : v0(key.k0 ^ 0x736f6d6570736575ull),
        v1(key.k1 ^ 0x646f72616e646f6dull),
        v2(key.k0 ^ 0x6c7967656e657261ull),
        v3(key.k1 ^ 0x7465646279746573ull) {}

  void round() {
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
  }
  // One compression round for each block of eight bytes.
  void absorb(std::uint64_t m) {
    v3 ^= m;
    round();
    v0 ^= m;
  }
  // The last block holds the bytes left over and, in its top byte, the
  // length; then three finalization rounds.
  std::uint64_t finish(std::uint64_t last) {
    absorb(last);
    v2 ^= 0xff;
    round();
    round();
    round();
    return v0 ^ v1 ^ v2 ^ v3;
  }
};

}  // namespace keyed_hash_detail

// SipHash-1-3 of `size` bytes under `key`.
inline std::uint64_t keyed_hash(const HashKey& key, const char* data, std::size_t size) {
  keyed_hash_detail::SipState s(key);
  std::size_t at = 0;
  for (; at + 8 <= size; at += 8) s.absorb(keyed_hash_detail::word_at(data + at));
  std::uint64_t last = std::uint64_t(size) << 56;
  for (std::size_t k = 0; at + k < size; ++k)
    last |= std::uint64_t(static_cast<unsigned char>(data[at + k])) << (8 * k);
  return s.finish(last);
}

// The same value for exactly 25 bytes, the width of a player key: three
// whole words and one byte, with no loop.  Every side of every game is
// hashed, so this is on the hot path.
inline std::uint64_t keyed_hash_25(const HashKey& key, const char* data) {
  keyed_hash_detail::SipState s(key);
  s.absorb(keyed_hash_detail::word_at(data));
  s.absorb(keyed_hash_detail::word_at(data + 8));
  s.absorb(keyed_hash_detail::word_at(data + 16));
  return s.finish((std::uint64_t(25) << 56) | static_cast<unsigned char>(data[24]));
}
