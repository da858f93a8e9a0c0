// The compiled form of a pattern.
//
// A pattern compiles into unsigned 16-bit words ended by 0x0000. A word whose
// low byte is not 0, or whose top bit is set, is a literal character code. An
// operator word holds the ASCII code of the pattern character that produced it
// in its high byte and 0 in its low byte; some are followed by a signed offset,
// counted in words from the offset word itself.
//
//   X*   star, +(n+3), X..., star, -(n+1)        (likewise plus and optional)
//   A|B  alternative, +(a+3), A..., alternativeEnd, +(b+1), B...
//   [..] bracket, +(m+2), members..., 0x0000     (range: range, low, high;
//                                                 negated: first member 0x005E)
//
// A character whose code has a low byte of 0 and a clear top bit (from \x00,
// \j..00, \J..1F, \J..FE, or a lead byte followed by 0x1F or 0xFE) cannot be a
// literal word; it is written as the word escaped followed by its code, both
// in the pattern and among bracket members, and matches by equal codes like
// any other character. (\x00 and \j0000 so match nothing: no text character
// has the code 0.) Range bounds are read by position and are stored as they
// are.
#pragma once
#include <cstddef>
#include <cstdint>

#include "match/pattern_match.h"

namespace match {

namespace word {
inline constexpr std::uint16_t end = 0x0000;
inline constexpr std::uint16_t startAnchor = 0x5E00;
inline constexpr std::uint16_t dollar = 0x2400;  // end of text when the next word is end, else $
inline constexpr std::uint16_t any = 0x2E00;
inline constexpr std::uint16_t bracket = 0x5B00;
inline constexpr std::uint16_t range = 0x2D00;
inline constexpr std::uint16_t star = 0x2A00;
inline constexpr std::uint16_t plus = 0x2B00;
inline constexpr std::uint16_t optional = 0x3F00;
inline constexpr std::uint16_t alternative = 0x7C00;
inline constexpr std::uint16_t alternativeEnd = 0x7F00;
inline constexpr std::uint16_t escaped = 0x5C00;  // the next word is a character code
inline constexpr std::uint16_t caret = 0x005E;    // first member of a negated set
}  // namespace word

inline bool isLiteralWord(std::uint16_t w) { return (w & 0x80FFu) != 0; }

// The signed offset word after the operator word i.
inline std::int16_t offsetAt(const std::uint16_t* words, std::size_t i) {
  return static_cast<std::int16_t>(words[i + 1]);
}

// The word that the offset after the operator word i leads to.
inline std::size_t offsetTarget(const std::uint16_t* words, std::size_t i) {
  return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(i + 1) + static_cast<std::int16_t>(words[i + 1]));
}

// The code of the item at word i of a sequence when it is one literal
// character (a literal word, an escaped code, "$" where it is no anchor), or
// -1; literalItemEnd is the word after such an item.
inline int literalCode(const std::uint16_t* words, std::size_t i) {
  const std::uint16_t w = words[i];
  if (isLiteralWord(w)) return w;
  if (w == word::escaped) return words[i + 1];
  if (w == word::dollar && words[i + 1] != word::end) return 0x0024;
  return -1;
}

inline std::size_t literalItemEnd(const std::uint16_t* words, std::size_t i) {
  return words[i] == word::escaped ? i + 2 : i + 1;
}

// Compiles the zero-terminated pattern in the given dialect into at most
// capacity words. Gives the number of words, the terminating 0x0000 included,
// or -1 when they would not fit or groups nest deeper than kMaxGroupDepth.
// Every other pattern is accepted: a stray ")" ends it, open groups and
// brackets are closed at its end, a repetition with nothing before it is
// ignored, a "\" at the very end adds nothing.
//
// The digits of \x (two), \j and \J (four) are the next characters whatever
// they are. A digit place that holds no hex digit, or that lies past the end
// of the pattern, counts 0: \x4 is 0x40, \xG1 is 0x01. A double-byte character
// in a digit place is taken whole, as one such place.
int compilePattern(const char* pattern, PatternDialect dialect, std::uint16_t* words,
                   std::size_t capacity);

}  // namespace match
