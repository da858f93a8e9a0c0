#include "match/pattern_match.h"

#include <cstring>

#include "match/char_codes.h"
#include "match/compile.h"
#include "match/find_match.h"
#include "match/limits.h"
#include "match/search.h"

namespace match {

MatchOutcome findMatch(MatchSpan* span, const char* text, const char* pattern,
                       PatternDialect dialect) {
  *span = {};
  std::uint16_t words[kMaxPatternWords];
  int wordCount = compilePattern(pattern, dialect, words, kMaxPatternWords);
  if (wordCount < 0) return MatchOutcome::patternRefused;

  std::uint16_t codes[kMaxTextBytes + 1];
  TextCodes textCodes(text, codes, kMaxTextBytes + 1);
  if (!textCodes.fits()) return MatchOutcome::textTooLong;

  // Single-byte characters that every match holds (the first it begins with,
  // one it must contain): a text without their bytes has no match. No
  // double-byte character has a code below 0x100, and a lead byte is never a
  // single-byte character, so the byte is the only way to get the code.
  std::uint16_t first = leadingLiteral(words);
  if (first != 0 && first < 0x100 && !isLeadByte(static_cast<unsigned char>(first)) &&
      std::memchr(text, first, textCodes.byteLength()) == nullptr)
    return MatchOutcome::notFound;
  std::uint16_t required = requiredByte(words);
  if (required != 0 && required != first && std::memchr(text, required, textCodes.byteLength()) == nullptr)
    return MatchOutcome::notFound;

  SearchResult result = searchCodes(words, static_cast<std::size_t>(wordCount), textCodes);
  if (result.outcome == SearchOutcome::gaveUp) return MatchOutcome::gaveUp;
  if (result.outcome == SearchOutcome::notFound) return MatchOutcome::notFound;

  unsigned before = 0, inside = 0;
  for (std::size_t k = 0; k < result.start; ++k) before += codeBytes(codes[k]);
  for (std::size_t k = result.start; k < result.end; ++k) inside += codeBytes(codes[k]);
  span->byteOffset = static_cast<std::uint16_t>(before);
  span->charOffset = result.start;
  span->byteLength = static_cast<std::uint16_t>(inside);
  span->charLength = static_cast<std::uint16_t>(result.end - result.start);
  return MatchOutcome::found;
}

}  // namespace match

std::int16_t matchPattern(MatchSpan* span, const char* text, const char* pattern,
                          PatternDialect dialect) {
  return match::findMatch(span, text, pattern, dialect) == match::MatchOutcome::found ? 1 : 0;
}
