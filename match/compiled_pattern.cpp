#include "match/compiled_pattern.h"

#include <cstring>

#include "match/char_codes.h"
#include "match/compile.h"
#include "match/literal_search.h"
#include "match/plain_search.h"
#include "match/search.h"

namespace match {
namespace {

// Whether the bytes hold every run every match holds, each after the one
// before: without them no match can stand, and the text needs no conversion.
// *first is where the first run first stands (0 without runs).
bool holdsRuns(const std::uint16_t* words, const PatternFacts& facts, const unsigned char* bytes, std::size_t length,
               std::size_t* first) {
  std::size_t from = 0;
  *first = 0;
  for (std::size_t r = 0; r < facts.runCount; ++r) {
    std::size_t at = findRun(words, facts.runs[r], bytes, from, length);
    if (at == length) return false;
    if (r == 0) *first = at;
    from = at + facts.runs[r].length;
  }
  return true;
}

// The outcome of a search, with *span (cleared before) set when it found.
MatchOutcome spanOf(const SearchResult& result, ByteSpan* span) {
  if (result.outcome == MatchOutcome::found)
    *span = {static_cast<std::uint16_t>(result.start), static_cast<std::uint16_t>(result.end - result.start)};
  return result.outcome;
}

}  // namespace

CompiledPattern::CompiledPattern(const char* pattern, PatternDialect dialect)
    : wordCount_(compilePattern(pattern, dialect, words_, kMaxPatternWords)),
      facts_(wordCount_ >= 0 ? describePattern(words_, static_cast<std::size_t>(wordCount_)) : PatternFacts{}) {}

MatchOutcome CompiledPattern::find(MatchSpan* span, const char* text, SearchEngine engine) const {
  *span = {};
  const std::size_t length = std::strlen(text);
  // The plain search counts the characters its own way, for the others to be
  // checked against.
  if (engine == SearchEngine::plain && !refused() && length <= kMaxTextBytes)
    return plainSearch(span, words_, static_cast<std::size_t>(wordCount_), text, length);
  ByteSpan bytes;
  const MatchOutcome outcome = findBytes(&bytes, text, length, engine);
  if (outcome != MatchOutcome::found) return outcome;
  const auto* start = reinterpret_cast<const unsigned char*>(text) + bytes.byteOffset;
  span->byteOffset = bytes.byteOffset;
  span->charOffset = static_cast<std::uint16_t>(countCharacters(start - bytes.byteOffset, start));
  span->byteLength = bytes.byteLength;
  span->charLength = static_cast<std::uint16_t>(countCharacters(start, start + bytes.byteLength));
  return MatchOutcome::found;
}

MatchOutcome CompiledPattern::findBytes(ByteSpan* span, const char* text, std::size_t length,
                                        SearchEngine engine) const {
  *span = {};
  if (refused()) return MatchOutcome::patternRefused;
  if (length > kMaxTextBytes) return MatchOutcome::textTooLong;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  // A pattern that is one literal is decided by comparing bytes.
  if (engine == SearchEngine::automatic && facts_.literalOnly)
    return literalSearch(span, words_, facts_, bytes, length);
  return searchWords(span, bytes, length, engine);
}

MatchOutcome CompiledPattern::searchWords(ByteSpan* span, const unsigned char* bytes, std::size_t length,
                                          SearchEngine engine) const {
  const auto wordCount = static_cast<std::size_t>(wordCount_);
  if (engine == SearchEngine::plain) {
    MatchSpan plain{};
    const MatchOutcome outcome = plainSearch(&plain, words_, wordCount, reinterpret_cast<const char*>(bytes), length);
    *span = {plain.byteOffset, plain.byteLength};
    return outcome;
  }
  if (engine == SearchEngine::automatic && !literalEndsFit(words_, facts_, bytes, length))
    return MatchOutcome::notFound;
  std::size_t firstRun;
  if (!holdsRuns(words_, facts_, bytes, length, &firstRun)) return MatchOutcome::notFound;
  std::uint16_t codes[kMaxTextBytes + 1];
  TextCodes textCodes(reinterpret_cast<const char*>(bytes), length, codes);
  LazySlots slots(words_, wordCount);
  // When every match begins with the first run, none begins before it.
  const std::size_t from = facts_.runAtStart ? firstRun : 0;
  SearchResult result{MatchOutcome::gaveUp, from, 0};
  if (engine != SearchEngine::lockstep)
    result = rememberingSearch(words_, wordCount, facts_, textCodes, slots, from, engine == SearchEngine::automatic);
  if (result.outcome == MatchOutcome::gaveUp && engine != SearchEngine::remembering) {
    // Every start before the one the remembering search stopped at is
    // decided: the lockstep search goes on from there.
    if (const SlotLayout* layout = slots.get())
      result = lockstepSearch(words_, facts_, textCodes, *layout, result.start);
  }
  return spanOf(result, span);
}

}  // namespace match
