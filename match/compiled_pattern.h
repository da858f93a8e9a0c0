// A pattern compiled once and searched for in many texts, as extmend tests
// one pattern against every name of a module: the results are those of
// matchPattern, without compiling again for each text.
#pragma once
#include <cstdint>

#include "match/find_match.h"
#include "match/limits.h"
#include "match/pattern_facts.h"

namespace match {

class CompiledPattern {
 public:
  CompiledPattern(const char* pattern, PatternDialect dialect);

  // More compiled words than kMaxPatternWords, or groups nested too deep:
  // every search gives patternRefused.
  bool refused() const { return wordCount_ < 0; }

  // The leftmost match in the zero-terminated text; *span as findMatch
  // writes it.
  MatchOutcome find(MatchSpan* span, const char* text, SearchEngine engine = SearchEngine::automatic) const;

 private:
  bool holdsRuns(const unsigned char* bytes, std::size_t length, std::size_t* first) const;

  std::uint16_t words_[kMaxPatternWords];
  int wordCount_;
  PatternFacts facts_;
};

}  // namespace match
