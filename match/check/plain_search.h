// The plain reading of the compiled words: every start position tried in
// turn, every repetition iterated word by word with its iteration start kept,
// nothing skipped and nothing remembered. The other searches must give its
// results wherever it finishes; the unit tests and the fuzz target check that,
// and only they link it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "match/find_match.h"

namespace match {

// The leftmost match of the compiled pattern in the text of length bytes
// (at most kMaxTextBytes); gaveUp past kMaxSteps, kMaxChoices or kMaxTrail.
MatchOutcome plainSearch(MatchSpan* span, const std::uint16_t* words, std::size_t wordCount,
                         const char* text, std::size_t length);

}  // namespace match
