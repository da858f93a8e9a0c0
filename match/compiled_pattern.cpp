/*
 * Compiles a pattern once and searches texts with the cheapest means that can decide them.
 * findBytes settles refusals and patterns made of literals by itself and leaves the others to
 * searchWords, which rules out texts by their bytes before it decodes them and runs the
 * backtracker, then the Pike VM if needed. find adds the character counts.
 */
#include "match/compiled_pattern.h"

#include <cstring>

#include "match/char_codes.h"
#include "match/compile.h"
#include "match/literal_search.h"
#include "match/search.h"

namespace match {

// The members are initialized in the order they are declared: compilePattern fills words_ while
// wordCount_ is set, and only then can describePattern read them. A refused pattern keeps empty
// facts.
CompiledPattern::CompiledPattern(const char* pattern, PatternDialect dialect)
    : wordCount_(compilePattern(pattern, dialect, words_, kMaxPatternWords)),
      facts_(wordCount_ >= 0 ? describePattern(words_, static_cast<std::size_t>(wordCount_)) : PatternFacts{}) {}

MatchOutcome CompiledPattern::find(MatchSpan* span, const char* text) const {
  *span = {};
  ByteSpan bytes;
  const MatchOutcome outcome = findBytes(&bytes, text, std::strlen(text));
  if (outcome == MatchOutcome::found) *span = countedSpan(text, bytes);
  return outcome;
}

MatchOutcome CompiledPattern::findBytes(ByteSpan* span, const char* text, std::size_t length) const {
  *span = {};
  // The facts of a refused pattern describe nothing, so this comes before any use of them.
  if (refused()) return MatchOutcome::patternRefused;
  if (length > kMaxTextBytes) return MatchOutcome::textTooLong;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  // A pattern that is one literal is decided by comparing bytes.
  if (facts_.literalOnly) return literalSearch(span, words_, facts_, bytes, length);
  if (facts_.literalAlternatives) return searchAlternatives(span, words_, facts_, bytes, length);
  return searchWords(span, bytes, length);
}

MatchOutcome CompiledPattern::searchWords(ByteSpan* span, const unsigned char* bytes, std::size_t length) const {
  const auto wordCount = static_cast<std::size_t>(wordCount_);
  // Both byte checks come before the text codes are built, so a text they rule out costs no
  // decoding.
  if (!literalsFit(words_, facts_, bytes, length)) return MatchOutcome::notFound;
  std::size_t firstRun;
  if (!holdsRuns(words_, facts_, bytes, length, &firstRun)) return MatchOutcome::notFound;
  std::uint16_t codes[kMaxTextBytes + 1];
  TextCodes textCodes(reinterpret_cast<const char*>(bytes), length, codes);
  LazySlots slots(words_, wordCount);
  // When every match begins with the first run, none begins before it.
  const std::size_t from = facts_.runAtStart ? firstRun : 0;
  SearchResult result = bitStateSearch(words_, wordCount, facts_, textCodes, slots, from, true);
  // Without a slot layout the result stays gaveUp.
  if (result.outcome == MatchOutcome::gaveUp) {
    // Every start before the one the backtracker stopped at is decided: the
    // Pike VM goes on from there.
    if (const SlotLayout* layout = slots.get())
      result = pikeVmSearch(words_, facts_, textCodes, *layout, result.start);
  }
  if (result.outcome == MatchOutcome::found)
    *span = {static_cast<std::uint16_t>(result.start), static_cast<std::uint16_t>(result.end - result.start)};
  return result.outcome;
}

}  // namespace match
