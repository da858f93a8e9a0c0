/*
 * Runs a compiled pattern through the one search the caller names. findMatchWith compiles and
 * passes on to findWith, which measures the text and turns the byte span of findBytesWith into one
 * with character counts. findBytesWith settles refusals and picks the search; searchAlone prepares
 * the text as CompiledPattern does, but never hands over to a second search.
 */
#include "match/check/search_engine.h"

#include <cstring>

#include "match/char_codes.h"
#include "match/check/plain_search.h"
#include "match/search.h"

namespace match {
namespace {

// The bit-state backtracker or the Pike VM alone, from where the runs every
// match holds say the first match can begin, as CompiledPattern starts.
MatchOutcome searchAlone(SearchEngine engine, const CompiledPattern& compiled, ByteSpan* span, const char* text,
                         std::size_t length) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  const PatternFacts& facts = compiled.facts();
  std::size_t firstRun;
  if (!holdsRuns(compiled.words(), facts, bytes, length, &firstRun)) return MatchOutcome::notFound;
  // findBytesWith has already turned away texts longer than kMaxTextBytes, so the codes fit.
  std::uint16_t codes[kMaxTextBytes + 1];
  TextCodes textCodes(text, length, codes);
  LazySlots slots(compiled.words(), compiled.wordCount());
  const std::size_t from = facts.runAtStart ? firstRun : 0;
  // The Pike VM needs a slot layout; when slots.get() gives none, this preset gaveUp is the
  // result.
  SearchResult result{MatchOutcome::gaveUp, 0, 0};
  if (engine == SearchEngine::backtracker) {
    // A gaveUp goes back to the caller as it is, where CompiledPattern would go on with the Pike
    // VM.
    result = bitStateSearch(compiled.words(), compiled.wordCount(), facts, textCodes, slots, from, false);
  } else if (const SlotLayout* layout = slots.get()) {
    result = pikeVmSearch(compiled.words(), facts, textCodes, *layout, from);
  }
  // Start 3 and end 7 give offset 3 and length 4.
  if (result.outcome == MatchOutcome::found)
    *span = {static_cast<std::uint16_t>(result.start), static_cast<std::uint16_t>(result.end - result.start)};
  return result.outcome;
}

}  // namespace

MatchOutcome findBytesWith(SearchEngine engine, const CompiledPattern& compiled, ByteSpan* span, const char* text,
                           std::size_t length) {
  if (engine == SearchEngine::automatic) return compiled.findBytes(span, text, length);
  *span = {};
  // This check must precede wordCount(), which would turn the -1 of a refused pattern into a huge
  // size.
  if (compiled.refused()) return MatchOutcome::patternRefused;
  if (length > kMaxTextBytes) return MatchOutcome::textTooLong;
  if (engine != SearchEngine::plain) return searchAlone(engine, compiled, span, text, length);
  MatchSpan plain{};
  const MatchOutcome outcome = plainSearch(&plain, compiled.words(), compiled.wordCount(), text, length);
  *span = {plain.byteOffset, plain.byteLength};
  return outcome;
}

MatchOutcome findWith(SearchEngine engine, const CompiledPattern& compiled, MatchSpan* span, const char* text) {
  *span = {};
  const std::size_t length = std::strlen(text);
  // The plain search counts the characters its own way, for the others to be
  // checked against.
  if (engine == SearchEngine::plain && !compiled.refused() && length <= kMaxTextBytes)
    return plainSearch(span, compiled.words(), compiled.wordCount(), text, length);
  // The plain engine gets here only with a refused pattern or an overlong text, and findBytesWith
  // gives the outcome for both.
  ByteSpan bytes;
  const MatchOutcome outcome = findBytesWith(engine, compiled, &bytes, text, length);
  if (outcome == MatchOutcome::found) *span = countedSpan(text, bytes);
  return outcome;
}

MatchOutcome findMatchWith(SearchEngine engine, MatchSpan* span, const char* text, const char* pattern,
                           PatternDialect dialect) {
  return findWith(engine, CompiledPattern(pattern, dialect), span, text);
}

}  // namespace match
