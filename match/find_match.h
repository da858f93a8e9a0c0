// matchPattern with the reason for a result of 0 told apart.
#pragma once
#include "match/pattern_match.h"

namespace match {

enum class MatchOutcome {
  found,
  notFound,
  patternRefused,  // more compiled words than kMaxPatternWords, or groups nested too deep
  textTooLong,     // more than kMaxTextBytes bytes
  gaveUp,          // the search passed kMaxSteps, kMaxChoices or kMaxTrail
};

// The search of matchPattern; *span is written on every call and has a meaning
// only when the outcome is found.
MatchOutcome findMatch(MatchSpan* span, const char* text, const char* pattern,
                       PatternDialect dialect);

}  // namespace match
