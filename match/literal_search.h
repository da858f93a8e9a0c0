// Searches decided by the literal characters at the ends of every match
// (PatternFacts::head and tail), comparing the text's bytes and codes in
// place: nothing converted, no interpreter. extmend's usual patterns, a
// prefix such as ^_str, a word such as printf, a suffix such as _init$, are
// decided here whole; an anchored pattern whose text does not begin with its
// head, or one ending in literal characters and "$" whose text does not end
// with them, fails here at once.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "match/find_match.h"
#include "match/pattern_facts.h"

namespace match {

// literalSearch for every pattern but a plain prefix.
MatchOutcome searchLiteral(ByteSpan* span, const std::uint16_t* words, const PatternFacts& facts,
                           const unsigned char* bytes, std::size_t length);

// The leftmost match of a compiled pattern that is its head alone
// (facts.literalOnly) in the length bytes at bytes: found, with *span set, or
// notFound. A plain prefix, the most common, is decided here in place: from
// the start of a text, bytes that are no lead bytes are as many characters.
inline MatchOutcome literalSearch(ByteSpan* span, const std::uint16_t* words, const PatternFacts& facts,
                                  const unsigned char* bytes, std::size_t length) {
  if (!facts.plainPrefix) return searchLiteral(span, words, facts, bytes, length);
  const LiteralChars& chars = facts.head;
  if (length < chars.bytes) return MatchOutcome::notFound;
  std::size_t k = 0;
  if (length >= 8) {
    std::uint64_t first;
    std::memcpy(&first, bytes, 8);
    if (((first ^ facts.prefixBytes) & facts.prefixMask) != 0) return MatchOutcome::notFound;
    k = 8;
  }
  for (const std::uint16_t* letters = words + chars.at; k < chars.bytes; ++k)
    if (bytes[k] != letters[k]) return MatchOutcome::notFound;
  *span = {0, chars.bytes};
  return MatchOutcome::found;
}

// The leftmost match of a pattern of literal words and "|" only
// (facts.literalAlternatives): one pass over the text for the pairs of
// bytes the words begin with, and at each that begins a character the words
// in their order.
MatchOutcome searchAlternatives(ByteSpan* span, const std::uint16_t* words, const PatternFacts& facts,
                                const unsigned char* bytes, std::size_t length);

// Whether a match can stand in the text as far as its literal characters
// tell: an anchored pattern's text begins with its head, the text of a
// pattern that ends with "$" ends with its tail, and the text holds the
// characters every match holds (facts.required).
bool literalsFit(const std::uint16_t* words, const PatternFacts& facts, const unsigned char* bytes,
                 std::size_t length);

}  // namespace match
