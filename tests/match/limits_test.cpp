// The bounds of one call: pathological and deeply nested patterns, and
// patterns and texts past the stack buffers, all end with a defined result.
#include <gtest/gtest.h>

#include <string>

#include "match/check/search_engine.h"
#include "match/limits.h"

namespace {

using match::MatchOutcome;
using match::SearchEngine;

MatchOutcome outcomeOf(const std::string& text, const std::string& pattern,
                       SearchEngine engine = SearchEngine::automatic, MatchSpan* found = nullptr) {
  MatchSpan span;
  MatchOutcome outcome = match::findMatchWith(engine, &span, text.c_str(), pattern.c_str(), PatternDialect::extmend);
  if (found) *found = span;
  return outcome;
}

// Patterns on which a plain backtracking search takes exponential or cubic
// time. The texts hold every character the patterns require, in order, so
// that no look at the bytes decides them.
TEST(MatchLimits, PathologicalPatternsAreDecided) {
  const std::string as = std::string(252, 'a') + "xbc";
  const std::string longAs = std::string(1020, 'a') + "xbc";
  struct Case {
    const char* pattern;
    const std::string& text;
    bool found;
    std::uint16_t byteOffset = 0, byteLength = 0;
  } cases[] = {
      {"(a*)*b", as, true, 253, 1},
      {"(a*)*b", longAs, true, 1021, 1},
      {"((a|a)*)*c", as, true, 254, 1},
      {"(a|aa)*b", longAs, true, 1021, 1},
      {"((a+)+)+b", as, false},
      {"(.*)*$x", as, false},
      {"(.*a)*ab", longAs, false},
      {".*a.*a.*c$", as + "a", false},
      {".*a.*a.*c$", longAs, true, 0, 1023},
  };
  for (const Case& c : cases) {
    for (SearchEngine engine : {SearchEngine::automatic, SearchEngine::pikeVm}) {
      MatchSpan span;
      ASSERT_EQ(outcomeOf(c.text, c.pattern, engine, &span), c.found ? MatchOutcome::found : MatchOutcome::notFound)
          << c.pattern << " on " << c.text.size();
      EXPECT_EQ(span.byteOffset, c.byteOffset) << c.pattern;
      EXPECT_EQ(span.byteLength, c.byteLength) << c.pattern;
    }
    MatchSpan span;
    EXPECT_EQ(matchPattern(&span, c.text.c_str(), c.pattern, PatternDialect::webpatrol), c.found ? 1 : 0);
    MatchOutcome plain = outcomeOf(c.text, c.pattern, SearchEngine::plain);
    if (plain != MatchOutcome::gaveUp) {
      EXPECT_EQ(plain == MatchOutcome::found, c.found) << c.pattern;
    }
  }
}

// Without its marks the backtracking search is exponential on these: the
// plain search gives up on them, the bit-state backtracker alone decides them.
TEST(MatchLimits, TheBitStateBacktrackerNeverTriesAStateTwice) {
  const std::string text = std::string(252, 'a') + "xbc";
  const char* patterns[] = {"(a|aa)*b", "((a|a)*)*b", "(a?a?)*b"};
  for (const char* pattern : patterns) {
    ASSERT_EQ(outcomeOf(text, pattern, SearchEngine::plain), MatchOutcome::gaveUp) << pattern;
    MatchSpan span;
    ASSERT_EQ(outcomeOf(text, pattern, SearchEngine::backtracker, &span), MatchOutcome::found) << pattern;
    EXPECT_EQ(span.byteOffset, 253) << pattern;
  }
}

TEST(MatchLimits, NestedRepetitionsStillMatchWhereGreedFindsIt) {
  MatchSpan span;
  std::string text = std::string(254, 'a') + "b";
  ASSERT_EQ(matchPattern(&span, text.c_str(), "(a*)*b", PatternDialect::extmend), 1);
  EXPECT_EQ(span.byteLength, 255);
  ASSERT_EQ(matchPattern(&span, text.c_str(), "((a|a)*)*b", PatternDialect::extmend), 1);
  EXPECT_EQ(span.byteLength, 255);
}

// Repetitions nested as deep as 256 compiled words allow, with operands that
// match the empty string (the most states per word), on the longest text.
TEST(MatchLimits, EveryPatternOf256WordsIsDecided) {
  std::string alternatives;
  for (int k = 0; k < 30; ++k) alternatives += "(|)";
  for (int k = 0; k < 32; ++k) alternatives = "(" + alternatives + ")*";
  const std::string patterns[] = {"a" + std::string(62, '*') + "b", alternatives + "b",
                                  "(" + std::string(60, '(') + "a|)*" + std::string(60, ')') + "b"};
  const std::string text = std::string(1021, 'a') + "xb";
  for (const std::string& pattern : patterns) {
    MatchSpan span;
    ASSERT_EQ(outcomeOf(text, pattern, SearchEngine::automatic, &span), MatchOutcome::found) << pattern;
    EXPECT_EQ(span.byteOffset, 1022) << pattern;
    EXPECT_EQ(span.byteLength, 1) << pattern;
  }
}

TEST(MatchLimits, DeepGroupsMatchUpToTheDepthBoundAndAreRefusedPastIt) {
  const std::size_t depth = match::kMaxGroupDepth;
  std::string deep = std::string(depth, '(') + "a" + std::string(depth, ')');
  EXPECT_EQ(outcomeOf("xa", deep), MatchOutcome::found);
  EXPECT_EQ(outcomeOf("xa", "(" + deep + ")"), MatchOutcome::patternRefused);
  EXPECT_EQ(outcomeOf("a", std::string(100000, '(')), MatchOutcome::patternRefused);
  std::string starred;
  for (int k = 0; k < 200; ++k) starred = "(" + starred + "a)*";
  MatchSpan span;
  EXPECT_EQ(outcomeOf(std::string(254, 'a') + "xb", starred + "b", SearchEngine::automatic, &span),
            MatchOutcome::found);
  EXPECT_EQ(span.byteOffset, 255);
}

// A deep backtrack fills the choice stack; the Pike VM, whose memory
// does not grow with the text, decides it.
TEST(MatchLimits, DeepBacktrackingIsHandedOver) {
  std::string text(match::kMaxTextBytes, 'a');
  EXPECT_EQ(outcomeOf(text, "a*$"), MatchOutcome::found);
  EXPECT_EQ(outcomeOf(text, "(a|b)*$"), MatchOutcome::found);
  const char* deep = "((((a|b)|c)|d)|e)*$";
  EXPECT_EQ(outcomeOf(text, deep, SearchEngine::backtracker), MatchOutcome::gaveUp);
  MatchSpan span;
  EXPECT_EQ(outcomeOf(text, deep, SearchEngine::automatic, &span), MatchOutcome::found);
  EXPECT_EQ(span.byteLength, match::kMaxTextBytes);
}

// Past the bounds: repetitions of empty-matching operands nested two hundred
// deep have more states than the Pike VM takes, and the backtracking
// on its own stops at its work bound.
TEST(MatchLimits, PatternsPastTheStateBoundGiveUpAtTheWorkBound) {
  EXPECT_EQ(outcomeOf(std::string(252, 'a') + "xbc", "a" + std::string(200, '*') + "b"), MatchOutcome::gaveUp);
}

TEST(MatchLimits, LongPatternsAreRefusedWhole) {
  EXPECT_EQ(outcomeOf("a", std::string(match::kMaxPatternWords - 1, 'a')), MatchOutcome::notFound);
  EXPECT_EQ(outcomeOf("a", std::string(match::kMaxPatternWords, 'a')), MatchOutcome::patternRefused);
  std::string alternatives;
  for (int k = 0; k < 2000; ++k) alternatives += "x|";
  EXPECT_EQ(outcomeOf("a", alternatives + "a"), MatchOutcome::patternRefused);
  EXPECT_EQ(outcomeOf("a", std::string(200000, '[')), MatchOutcome::patternRefused);  // one set, many members
}

TEST(MatchLimits, TextsPastTheCodeBufferAreRefused) {
  std::string text(match::kMaxTextBytes - 1, 'a');
  EXPECT_EQ(outcomeOf(text + "b", "b$"), MatchOutcome::found);
  EXPECT_EQ(outcomeOf(text + "\x82", "a$"), MatchOutcome::found);
  EXPECT_EQ(outcomeOf(text + "bc", "b"), MatchOutcome::textTooLong);
  EXPECT_EQ(outcomeOf(text + "あ", "あ"), MatchOutcome::textTooLong);
}

}  // namespace
