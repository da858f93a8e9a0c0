#include "match/pattern_match.h"

#include <cstring>
#include <string_view>

#include "match/char_codes.h"
#include "match/compile.h"
#include "match/find_match.h"
#include "match/limits.h"
#include "match/search.h"

namespace match {
namespace {

// Whether the bytes hold the run of single-byte codes one after another.
bool holdsRun(std::string_view bytes, const std::uint16_t* run, std::size_t length) {
  const char* at = bytes.data();
  const char* const end = at + bytes.size();
  const auto first = static_cast<unsigned char>(run[0]);
  while (static_cast<std::size_t>(end - at) >= length) {
    at = static_cast<const char*>(std::memchr(at, first, static_cast<std::size_t>(end - at) - length + 1));
    if (at == nullptr) return false;
    std::size_t k = 1;
    while (k < length && static_cast<unsigned char>(at[k]) == run[k]) ++k;
    if (k == length) return true;
    ++at;
  }
  return false;
}

}  // namespace

MatchOutcome findMatch(MatchSpan* span, const char* text, const char* pattern,
                       PatternDialect dialect, bool shortcuts) {
  *span = {};
  std::uint16_t words[kMaxPatternWords];
  PatternFacts facts;
  int wordCount = compilePattern(pattern, dialect, words, kMaxPatternWords, &facts);
  if (wordCount < 0) return MatchOutcome::patternRefused;

  std::uint16_t codes[kMaxTextBytes + 1];
  TextCodes textCodes(text, codes, kMaxTextBytes + 1);
  if (!textCodes.fits()) return MatchOutcome::textTooLong;

  // Single-byte characters that every match holds (the one it begins with,
  // a run it must contain): a text without those bytes has no match and needs
  // no conversion. No double-byte character has a code below 0x100, and a
  // lead byte is never a single-byte character, so the bytes are the only way
  // to get those codes.
  std::string_view bytes(text, textCodes.byteLength());
  std::uint16_t first = leadingLiteral(words);
  if (shortcuts && first != 0 && first < 0x100 && !platform::is_sjis_lead(static_cast<unsigned char>(first)) &&
      !facts.runAtStart && bytes.find(static_cast<char>(first)) == std::string_view::npos)
    return MatchOutcome::notFound;
  if (shortcuts && facts.runLength != 0 && !holdsRun(bytes, facts.run, facts.runLength))
    return MatchOutcome::notFound;

  SearchResult result = searchCodes(words, static_cast<std::size_t>(wordCount), textCodes, shortcuts);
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
