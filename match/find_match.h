// matchPattern with the reason for a result of 0 told apart.
#pragma once
#include <cstdint>

#include "match/pattern_match.h"

namespace match {

enum class MatchOutcome {
  found,
  notFound,
  patternRefused,  // more compiled words than kMaxPatternWords, or groups nested too deep
  textTooLong,     // more than kMaxTextBytes bytes
  gaveUp,          // the search passed its bounds (see limits.h)
};

// Where the leftmost match lies in bytes, for a caller that goes on in the
// bytes of the text: a MatchSpan without the character counts, which cost a
// pass over every byte before the match.
struct ByteSpan {
  std::uint16_t byteOffset;  // bytes of the text before the match
  std::uint16_t byteLength;  // bytes of the match
};

// The search of matchPattern; *span is written on every call and has a meaning
// only when the outcome is found.
MatchOutcome findMatch(MatchSpan* span, const char* text, const char* pattern, PatternDialect dialect);

// The whole span of a match found in bytes in the zero-terminated text: the
// byte fields and the characters they cover.
MatchSpan countedSpan(const char* text, const ByteSpan& bytes);

}  // namespace match
