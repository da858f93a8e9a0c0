// Each search of the matcher on its own, for the unit tests and the fuzz
// target to check that every one gives the same result wherever it finishes.
// The programs link none of this: they search through CompiledPattern, whose
// bit-state backtracker hands over to the Pike VM.
#pragma once
#include <cstddef>

#include "match/compiled_pattern.h"
#include "match/find_match.h"

namespace match {

enum class SearchEngine {
  automatic,    // CompiledPattern's search, as the programs run it
  backtracker,  // the bit-state backtracker alone, up to kMaxSteps and kMaxChoices
  pikeVm,       // the Pike VM alone
  plain,        // the plain reading of the compiled words, without any shortcut
};

// CompiledPattern::find and findBytes, and findMatch, by the engine given.
MatchOutcome findWith(SearchEngine engine, const CompiledPattern& compiled, MatchSpan* span, const char* text);
MatchOutcome findBytesWith(SearchEngine engine, const CompiledPattern& compiled, ByteSpan* span, const char* text,
                           std::size_t length);
MatchOutcome findMatchWith(SearchEngine engine, MatchSpan* span, const char* text, const char* pattern,
                           PatternDialect dialect);

}  // namespace match
