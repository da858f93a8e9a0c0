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
// only when the outcome is found. With shortcuts off, no text is skipped for
// lacking a character every match needs and every repetition is iterated word
// by word; only the work spent (and so where the work bound stops a search)
// differs.
MatchOutcome findMatch(MatchSpan* span, const char* text, const char* pattern,
                       PatternDialect dialect, bool shortcuts = true);

}  // namespace match
