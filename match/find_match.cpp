#include "match/find_match.h"

#include "match/compiled_pattern.h"

namespace match {

MatchOutcome findMatch(MatchSpan* span, const char* text, const char* pattern, PatternDialect dialect,
                       SearchEngine engine) {
  return CompiledPattern(pattern, dialect).find(span, text, engine);
}

}  // namespace match
