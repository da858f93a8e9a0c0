// The test of a character against a bracket expression.
#pragma once
#include <cstdint>
#include <utility>

#include "match/compile.h"

namespace match {

// Whether the code passes the members (ended by 0x0000) of a bracket
// expression: a member it belongs to, unless the first member 0x005E
// negates the set.
inline bool bracketHolds(const std::uint16_t* members, std::uint16_t code) {
  bool negated = *members == word::caret;
  if (negated) ++members;
  for (std::uint16_t w; (w = *members) != word::end;) {
    if (w == word::range) {
      std::uint16_t low = members[1], high = members[2];
      if (low > high) std::swap(low, high);
      if (code >= low && code <= high) return !negated;
      members += 3;
    } else if (w == word::escaped) {
      if (code == members[1]) return !negated;
      members += 2;
    } else {
      if (code == w) return !negated;
      ++members;
    }
  }
  return negated;
}

}  // namespace match
