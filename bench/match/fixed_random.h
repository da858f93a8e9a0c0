// A fixed generator (xorshift), so that every run builds the same texts.
#pragma once
#include <cstdint>

struct FixedRandom {
  std::uint64_t state;
  explicit FixedRandom(std::uint64_t seed) : state(seed) {}
  unsigned next(unsigned bound) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<unsigned>(state % bound);
  }
};
