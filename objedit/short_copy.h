// Copying the few bytes of a name or of the stretch between two names. A
// string instruction, which the compiler picks for copies it knows to be
// short, costs more to start than these few moves.
#pragma once
#include <cstddef>
#include <cstring>

inline void copyShort(void* to, const void* from, std::size_t n) {
  unsigned char* d = static_cast<unsigned char*>(to);
  const unsigned char* s = static_cast<const unsigned char*>(from);
  // Two moves of a fixed size, overlapping as far as needed.
  if (n > 32) {
    std::memcpy(d, s, n);
  } else if (n >= 16) {
    std::memcpy(d, s, 16);
    std::memcpy(d + n - 16, s + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(d, s, 8);
    std::memcpy(d + n - 8, s + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(d, s, 4);
    std::memcpy(d + n - 4, s + n - 4, 4);
  } else if (n >= 2) {
    std::memcpy(d, s, 2);
    std::memcpy(d + n - 2, s + n - 2, 2);
  } else if (n == 1) {
    d[0] = s[0];
  }
}

// How far past the n bytes copyAhead may read and write.
constexpr std::size_t copyAheadSlack = 16;

// Copies n bytes in moves of sixteen, the last one running past the end:
// for a buffer built from the front, where the next copy writes the bytes
// past the end again. Reads and writes fewer than n + copyAheadSlack bytes,
// so both places must have that many. The few bytes of most names and of
// the stretches between them take one move, with no branch on the length.
inline void copyAhead(void* to, const void* from, std::size_t n) {
  unsigned char* d = static_cast<unsigned char*>(to);
  const unsigned char* s = static_cast<const unsigned char*>(from);
  std::memcpy(d, s, 16);
  for (std::size_t i = 16; i < n; i += 16) std::memcpy(d + i, s + i, 16);
}
