// A pattern compiled once and searched for in many texts, as extmend tests
// one pattern against every name of a module: the results are those of
// matchPattern, without compiling again for each text.
#pragma once
#include <cstddef>
#include <cstdint>

#include "match/find_match.h"
#include "match/limits.h"
#include "match/pattern_facts.h"

namespace match {

class CompiledPattern {
 public:
  CompiledPattern(const char* pattern, PatternDialect dialect);

  // More compiled words than kMaxPatternWords, or groups nested too deep:
  // every search gives patternRefused.
  bool refused() const { return wordCount_ < 0; }

  // The leftmost match in the zero-terminated text; *span as findMatch
  // writes it.
  MatchOutcome find(MatchSpan* span, const char* text) const;

  // The same search in the length bytes at text, none of which may be 0 (a
  // zero-terminated text and its strlen; the terminator need not be there):
  // the outcome, and the byte fields of the span find gives. *span is written
  // on every call and has a meaning only when the outcome is found.
  MatchOutcome findBytes(ByteSpan* span, const char* text, std::size_t length) const;

  // The compiled words (wordCount of them, the last one 0x0000) and their
  // facts, for the tests' searches to be run on; only when not refused.
  const std::uint16_t* words() const { return words_; }
  std::size_t wordCount() const { return static_cast<std::size_t>(wordCount_); }
  const PatternFacts& facts() const { return facts_; }

 private:
  // The search of findBytes for every pattern its literals do not decide
  // alone. Kept out of findBytes: its text codes and slot layout make a
  // stack frame of some kilobytes, which the literal searches need not set up.
  [[gnu::noinline]] MatchOutcome searchWords(ByteSpan* span, const unsigned char* bytes, std::size_t length) const;

  std::uint16_t words_[kMaxPatternWords];
  int wordCount_;
  PatternFacts facts_;
};

}  // namespace match
