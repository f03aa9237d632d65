// Random key bytes: getrandom(2), else std::random_device, else the clock.
#include "platform/random_key.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <random>
#include <sys/random.h>
#include <unistd.h>

namespace {

// getrandom without waiting for the pool; false when it cannot give all
// the bytes.
bool from_getrandom(unsigned char* out, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    ssize_t n = ::getrandom(out + got, size - got, GRND_NONBLOCK);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

bool from_random_device(unsigned char* out, std::size_t size) {
  try {
    std::random_device device;
    for (std::size_t at = 0; at < size; at += 4) {
      std::uint32_t v = device();
      for (std::size_t k = 0; k < 4 && at + k < size; ++k) out[at + k] = static_cast<unsigned char>(v >> (8 * k));
    }
    return true;
  } catch (...) {  // no source at all: std::random_device throws
    return false;
  }
}

// The last resort, where the system has no random source: the clock, the
// process and an address, mixed.  Not secret, but not fixed either.
void from_clock(unsigned char* out, std::size_t size) {
  std::uint64_t state = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                        (static_cast<std::uint64_t>(::getpid()) << 32) ^ reinterpret_cast<std::uintptr_t>(out);
  for (std::size_t at = 0; at < size; ++at) {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    out[at] = static_cast<unsigned char>(z ^ (z >> 31));
  }
}

}  // namespace

std::array<unsigned char, 16> draw_random_key() {
  std::array<unsigned char, 16> key{};
  if (!from_getrandom(key.data(), key.size()) && !from_random_device(key.data(), key.size()))
    from_clock(key.data(), key.size());
  return key;
}
