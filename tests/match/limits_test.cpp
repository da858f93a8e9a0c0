// The bounds of one call: pathological and deeply nested patterns, and
// patterns and texts past the stack buffers, all end with a defined result.
#include <gtest/gtest.h>

#include <string>

#include "match/find_match.h"
#include "match/limits.h"

namespace {

using match::MatchOutcome;

MatchOutcome outcomeOf(const std::string& text, const std::string& pattern,
                       PatternDialect dialect = PatternDialect::extmend) {
  MatchSpan span;
  return match::findMatch(&span, text.c_str(), pattern.c_str(), dialect);
}

// The texts hold every character the patterns require, so that no shortcut
// spares the search.
TEST(MatchLimits, ExponentialPatternsStopAtTheWorkBound) {
  const std::string as = std::string(252, 'a') + "xbc";
  const char* patterns[] = {"(a*)*b", "((a|a)*)*c", "(a|aa)*b", "((a+)+)+b", "(.*)*$x"};
  for (const char* pattern : patterns) {
    EXPECT_EQ(outcomeOf(as, pattern), MatchOutcome::gaveUp) << pattern;
    MatchSpan span;
    EXPECT_EQ(matchPattern(&span, as.c_str(), pattern, PatternDialect::webpatrol), 0) << pattern;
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

TEST(MatchLimits, CubicPatternsOnFullPiecesFinish) {
  std::string text = "b" + std::string(254, 'a');
  EXPECT_EQ(outcomeOf(text, ".*a.*b"), MatchOutcome::notFound);
  text.back() = 'b';
  EXPECT_EQ(outcomeOf(text, ".*a.*b"), MatchOutcome::found);
}

TEST(MatchLimits, DeepGroupsMatchUpToTheDepthBoundAndAreRefusedPastIt) {
  const std::size_t depth = match::kMaxGroupDepth;
  std::string deep = std::string(depth, '(') + "a" + std::string(depth, ')');
  EXPECT_EQ(outcomeOf("xa", deep), MatchOutcome::found);
  EXPECT_EQ(outcomeOf("xa", "(" + deep + ")"), MatchOutcome::patternRefused);
  EXPECT_EQ(outcomeOf("a", std::string(100000, '(')), MatchOutcome::patternRefused);
  std::string starred;
  for (int k = 0; k < 200; ++k) starred = "(" + starred + "a)*";
  EXPECT_EQ(outcomeOf(std::string(254, 'a') + "xb", starred + "b"), MatchOutcome::gaveUp);
}

TEST(MatchLimits, DeepBacktrackingGivesUpAtTheChoiceBound) {
  std::string text(match::kMaxTextBytes, 'a');
  EXPECT_EQ(outcomeOf(text, "a*$"), MatchOutcome::found);
  EXPECT_EQ(outcomeOf(text, "(a|b)*$"), MatchOutcome::found);
  EXPECT_EQ(outcomeOf(text, "((((a|b)|c)|d)|e)*$"), MatchOutcome::gaveUp);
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
