// Searches decided by the literal characters at the ends of every match
// (PatternFacts::head and tail), comparing the text's bytes and codes in
// place: nothing converted, no interpreter. extmend's usual patterns, a
// prefix such as ^_str, a word such as printf, a suffix such as _init$, are
// decided here whole, and an anchored pattern whose text does not begin with
// its head fails here at once.
#pragma once
#include <cstddef>
#include <cstdint>

#include "match/find_match.h"
#include "match/pattern_facts.h"

namespace match {

// The leftmost match of a compiled pattern that is its head alone
// (facts.literalOnly) in the length bytes at bytes: found, with *span set, or
// notFound.
MatchOutcome literalSearch(ByteSpan* span, const std::uint16_t* words, const PatternFacts& facts,
                           const unsigned char* bytes, std::size_t length);

// Whether a match can stand in the text as far as its literal ends tell: an
// anchored pattern's text begins with its head, and the text of a pattern
// that ends with "$" ends with its tail.
bool literalEndsFit(const std::uint16_t* words, const PatternFacts& facts, const unsigned char* bytes,
                    std::size_t length);

}  // namespace match
