// SipHash-1-3 as the look-up order and the tally use it, held to a plain
// reference written from the published algorithm a byte at a time, which is
// itself held to the published vectors of SipHash-2-4.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/keyed_hash.h"

namespace {

std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

// SipHash-c-d of `message`: the key read as two little-endian words, the
// message taken one byte at a time into blocks of eight, the last block
// closed by the length modulo 256 in its top byte.
std::uint64_t reference_siphash(int c, int d, const HashKey& key, const std::string& message) {
  std::uint64_t v[4] = {key.k0 ^ 0x736f6d6570736575ull, key.k1 ^ 0x646f72616e646f6dull,
                        key.k0 ^ 0x6c7967656e657261ull, key.k1 ^ 0x7465646279746573ull};
  auto sip_round = [&] {
    v[0] += v[1], v[1] = rotl(v[1], 13), v[1] ^= v[0], v[0] = rotl(v[0], 32);
    v[2] += v[3], v[3] = rotl(v[3], 16), v[3] ^= v[2];
    v[0] += v[3], v[3] = rotl(v[3], 21), v[3] ^= v[0];
    v[2] += v[1], v[1] = rotl(v[1], 17), v[1] ^= v[2], v[2] = rotl(v[2], 32);
  };
  auto compress = [&](std::uint64_t m) {
    v[3] ^= m;
    for (int i = 0; i < c; ++i) sip_round();
    v[0] ^= m;
  };
  std::uint64_t block = 0;
  std::size_t i = 0;
  for (; i < message.size(); ++i) {
    block |= std::uint64_t(static_cast<unsigned char>(message[i])) << (8 * (i % 8));
    if (i % 8 == 7) {
      compress(block);
      block = 0;
    }
  }
  compress(block | (std::uint64_t(message.size() & 0xff) << 56));
  v[2] ^= 0xff;
  for (int k = 0; k < d; ++k) sip_round();
  return v[0] ^ v[1] ^ v[2] ^ v[3];
}

// The key 00 01 ... 0f of the published vectors.
const HashKey kCountingKey{0x0706050403020100ull, 0x0f0e0d0c0b0a0908ull};

std::string counting_bytes(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>(i);
  return s;
}

std::uint64_t hash_of(const HashKey& key, const std::string& s) { return keyed_hash(key, s.data(), s.size()); }

TEST(KeyedHash, TheReferenceGivesThePublishedSipHash24Vectors) {
  EXPECT_EQ(reference_siphash(2, 4, kCountingKey, ""), 0x726fdb47dd0e0e31ull);
  EXPECT_EQ(reference_siphash(2, 4, kCountingKey, counting_bytes(15)), 0xa129ca6149be45e5ull);
}

// Values of another implementation of SipHash-1-3: CPython's hash() of
// bytes with PYTHONHASHSEED=0, which hashes under the zero key.
TEST(KeyedHash, ValuesOfAnotherImplementation) {
  EXPECT_EQ(hash_of(HashKey{}, counting_bytes(7)), 0x2f098ab0c751325aull);
  EXPECT_EQ(hash_of(HashKey{}, counting_bytes(8)), 0xead411e67ebe2eeaull);
  EXPECT_EQ(hash_of(HashKey{}, counting_bytes(25)), 0xebf352e82ae23e2full);
  EXPECT_EQ(keyed_hash_25(HashKey{}, counting_bytes(25).data()), 0xebf352e82ae23e2full);
}

TEST(KeyedHash, IsSipHash13OfEveryLength) {
  const HashKey keys[] = {HashKey{}, kCountingKey, HashKey{0xfedcba9876543210ull, 0x0123456789abcdefull}};
  for (const HashKey& key : keys)
    for (std::size_t n = 0; n <= 64; ++n) {
      std::string s = counting_bytes(n);
      for (char& b : s) b = static_cast<char>(b * 37 + 200);  // high bytes too
      EXPECT_EQ(hash_of(key, s), reference_siphash(1, 3, key, s)) << "length " << n;
    }
}

TEST(KeyedHash, ThePathForPlayerKeysGivesTheSameValues) {
  const std::vector<std::string> keys = {std::string(25, ' '), "magnus carlsen           ",
                                         std::string(25, '\xff'), counting_bytes(25)};
  for (const std::string& k : keys)
    for (const HashKey& key : {HashKey{}, kCountingKey, HashKey{~0ull, 1}})
      EXPECT_EQ(keyed_hash_25(key, k.data()), reference_siphash(1, 3, key, k)) << k;
}

TEST(KeyedHash, TheKeyDecides) {
  const std::string name = "anna                     ";
  EXPECT_NE(hash_of(kCountingKey, name), hash_of(HashKey{}, name));
  EXPECT_NE(hash_of(HashKey{1, 0}, name), hash_of(HashKey{0, 1}, name));
}

}  // namespace
