// Sixteen random bytes from the operating system, for the key of a hash
// that a file must not be able to steer.
#pragma once

#include <array>

// The system's random source (getrandom), or the standard library's where
// that fails.  Never blocks: early in boot, before the system's pool is
// ready, the standard library's source serves.
std::array<unsigned char, 16> draw_random_key();
