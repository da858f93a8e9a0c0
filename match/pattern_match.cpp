/*
 * Runs findMatch and reduces its outcome to 1 or 0.
 */
#include "match/pattern_match.h"

#include "match/find_match.h"

std::int16_t matchPattern(MatchSpan* span, const char* text, const char* pattern, PatternDialect dialect) {
  // Every outcome but found, gaveUp included, gives 0.
  return match::findMatch(span, text, pattern, dialect) == match::MatchOutcome::found ? 1 : 0;
}
