/*
 * Offers the search for a pattern used once, compiled for that call alone, and the step from a
 * byte span to one that also counts characters.
 */
#include "match/find_match.h"

#include "match/char_codes.h"
#include "match/compiled_pattern.h"

namespace match {

MatchOutcome findMatch(MatchSpan* span, const char* text, const char* pattern, PatternDialect dialect) {
  return CompiledPattern(pattern, dialect).find(span, text);
}

MatchSpan countedSpan(const char* text, const ByteSpan& bytes) {
  const auto* start = reinterpret_cast<const unsigned char*>(text) + bytes.byteOffset;
  // Characters are counted from the start of the text to the match, then across it.
  return {bytes.byteOffset, static_cast<std::uint16_t>(countCharacters(start - bytes.byteOffset, start)),
          bytes.byteLength, static_cast<std::uint16_t>(countCharacters(start, start + bytes.byteLength))};
}

}  // namespace match
