// matchPattern with the reason for a result of 0 told apart, and with the
// search chosen.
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

// Which search decides. Every one gives the same result wherever it
// finishes; all but automatic are there to check that.
enum class SearchEngine {
  automatic,    // the remembering search, handing over to the lockstep search where that is quicker
  remembering,  // the remembering search alone, up to kMaxSteps and kMaxChoices
  lockstep,     // the lockstep search alone
  plain,        // the plain reading of the compiled words, without any shortcut
};

// The search of matchPattern; *span is written on every call and has a meaning
// only when the outcome is found.
MatchOutcome findMatch(MatchSpan* span, const char* text, const char* pattern, PatternDialect dialect,
                       SearchEngine engine = SearchEngine::automatic);

}  // namespace match
