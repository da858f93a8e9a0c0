/*
 * Compiles patterns into 16-bit words and compares them with word lists written out by hand. An
 * operator is a word with its character in the high byte and zero in the low byte, such as 0x2A00
 * for "*", and some operators are followed by a jump distance; a plain character is its own code,
 * and a 0 word ends the program. The later tests cover escapes, bad hex digits, the two dialects,
 * and the bounds on depth and size.
 */
#include "match/compile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "match/limits.h"

namespace {

using Words = std::vector<std::uint16_t>;
// A backward jump as it is stored, in two's complement: back(2) is 0xFFFE. Distances count from
// the word that holds them. In "ab*c" the 4 in word 2 leads to word 6, the "c", and back(2) in
// word 5 leads to word 3, the "b".
constexpr std::uint16_t back(int n) { return static_cast<std::uint16_t>(-n); }

// An empty result means the pattern was refused. It cannot be mistaken for a compiled empty
// pattern, which still gives its end word, {0}.
Words compiled(const std::string& pattern, PatternDialect dialect = PatternDialect::extmend) {
  Words words(match::kMaxPatternWords);
  int count = match::compilePattern(pattern.c_str(), dialect, words.data(), words.size());
  if (count < 0) return {};
  words.resize(static_cast<std::size_t>(count));
  return words;
}

struct CompileCase {
  const char* pattern;
  Words words;
};

TEST(CompilePattern, GivesTheWordsOfEachConstruct) {
  const CompileCase cases[] = {
      {"ab*c", {0x61, 0x2A00, 4, 0x62, 0x2A00, back(2), 0x63, 0}},
      {"a|b", {0x7C00, 4, 0x61, 0x7F00, 2, 0x62, 0}},
      {"[^a-z]", {0x5B00, 6, 0x5E, 0x2D00, 0x61, 0x7A, 0, 0}},
      {"", {0}},
      {"^", {0x5E00, 0}},
      {"^a|b", {0x5E00, 0x7C00, 4, 0x61, 0x7F00, 2, 0x62, 0}},
      {"a|b|c", {0x7C00, 4, 0x61, 0x7F00, 7, 0x7C00, 4, 0x62, 0x7F00, 2, 0x63, 0}},
      {"(a|bc)d", {0x7C00, 4, 0x61, 0x7F00, 3, 0x62, 0x63, 0x64, 0}},
      {"|", {0x7C00, 3, 0x7F00, 1, 0}},
      {"a**", {0x2A00, 8, 0x2A00, 4, 0x61, 0x2A00, back(2), 0x2A00, back(6), 0}},
      {"(ab)+", {0x2B00, 5, 0x61, 0x62, 0x2B00, back(3), 0}},
      {"a?", {0x3F00, 4, 0x61, 0x3F00, back(2), 0}},
      {".$", {0x2E00, 0x2400, 0}},
      {"a$b", {0x61, 0x2400, 0x62, 0}},
      {"*+?a()*", {0x61, 0}},             // nothing to repeat
      {"a)b", {0x61, 0}},                 // a stray ")" ends the pattern
      {"(a", {0x61, 0}},
      {"a\\", {0x61, 0}},
      {"[]a]", {0x5B00, 2, 0, 0x61, 0x5D, 0}},
      {"[a-d-f]", {0x5B00, 7, 0x2D00, 0x61, 0x64, 0x2D, 0x66, 0, 0}},
      {"[a-]", {0x5B00, 3, 0x61, 0, 0}},
      {"[^-z]", {0x5B00, 5, 0x2D00, 0x5E, 0x7A, 0, 0}},
      {"[\\]\\-]", {0x5B00, 4, 0x5D, 0x2D, 0, 0}},
      {"[あ-ん]", {0x5B00, 5, 0x2D00, 0x2422, 0x2473, 0, 0}},
      {"[ab", {0x5B00, 4, 0x61, 0x62, 0, 0}},
      {"\\q\\t\\N\\R\\x41\\X7e\\j2422\\J82A0\\J82a0\\.\\あ",
       {0x51, 0x09, 0x0A, 0x0D, 0x41, 0x7E, 0x2422, 0x2422, 0x2422, 0x2E, 0x2422, 0}},
      {"表n", {0x493D, 0x6E, 0}},  // second byte 0x5C is no escape
      {"[表]", {0x5B00, 3, 0x493D, 0, 0}},
      {"\x82", {0x8200, 0}},       // lone lead byte at the end
      {"[a\x82", {0x5B00, 3, 0x61, 0, 0}},
      {"a\x82" "*", {0x61, 0x240B, 0}},  // a lead byte takes the next byte with it
  };
  for (const CompileCase& c : cases) EXPECT_EQ(compiled(c.pattern), c.words) << c.pattern;
}

// Such a code looks like an operator: 0x2D00 is also the mark of a range in a set. The word 0x5C00
// in front makes it a plain character, and a repetition has to jump back to that word, hence
// back(3) for "\j2D00*".
TEST(CompilePattern, EscapesCodesWithALowByteOfZero) {
  const CompileCase cases[] = {
      {"\\x00", {0x5C00, 0x0000, 0}},
      {"\\j2400a", {0x5C00, 0x2400, 0x61, 0}},
      {"\\J821F", {0x5C00, 0x2400, 0}},
      {"\x82\x1F", {0x5C00, 0x2400, 0}},
      {"\\j2D00*", {0x2A00, 5, 0x5C00, 0x2D00, 0x2A00, back(3), 0}},
      {"[\\j2D00\\x00]", {0x5B00, 6, 0x5C00, 0x2D00, 0x5C00, 0, 0, 0}},
      {"[\\x00-\\x05]", {0x5B00, 5, 0x2D00, 0, 5, 0, 0}},  // bounds stand by position
  };
  for (const CompileCase& c : cases) EXPECT_EQ(compiled(c.pattern), c.words) << c.pattern;
}

TEST(CompilePattern, TakesBadOrMissingHexDigitsAsZero) {
  const CompileCase cases[] = {
      {"\\x4", {0x40, 0}},
      {"\\xG1", {0x01, 0}},
      {"\\x", {0x5C00, 0, 0}},
      {"\\j24", {0x5C00, 0x2400, 0}},
      {"\\jあ41gz", {0x0410, 0x7A, 0}},  // a double-byte character fills one place
      {"\\x4\x82", {0x40, 0}},            // a lone lead byte in a place is taken with it
      {"[\\x4", {0x5B00, 3, 0x40, 0, 0}},
  };
  for (const CompileCase& c : cases) EXPECT_EQ(compiled(c.pattern), c.words) << c.pattern;
}

// In the webpatrol dialect "$" is an anchor only where the whole pattern ends, which a stray ")"
// or a last backslash also brings about; inside an open group or before "()" it is the plain
// character 0x24. That dialect also drops a bar with nothing before it, but "()" counts as
// something although it gives no words.
TEST(CompilePattern, DialectsDifferInDollarAndLeadingBar) {
  struct DialectCase {
    const char* pattern;
    Words extmend, webpatrol;
  } cases[] = {
      {"(a$)", {0x61, 0x2400, 0}, {0x61, 0x24, 0}},
      {"(a$", {0x61, 0x2400, 0}, {0x61, 0x24, 0}},
      {"a$()", {0x61, 0x2400, 0}, {0x61, 0x24, 0}},
      {"a$)b", {0x61, 0x2400, 0}, {0x61, 0x2400, 0}},
      {"a$\\", {0x61, 0x2400, 0}, {0x61, 0x2400, 0}},
      {"b|a$", {0x7C00, 4, 0x62, 0x7F00, 3, 0x61, 0x2400, 0}, {0x7C00, 4, 0x62, 0x7F00, 3, 0x61, 0x2400, 0}},
      {"|a", {0x7C00, 3, 0x7F00, 2, 0x61, 0}, {0x61, 0}},
      {"(|a)", {0x7C00, 3, 0x7F00, 2, 0x61, 0}, {0x61, 0}},
      {"a||b", {0x7C00, 4, 0x61, 0x7F00, 6, 0x7C00, 3, 0x7F00, 2, 0x62, 0}, {0x7C00, 4, 0x61, 0x7F00, 2, 0x62, 0}},
      {"()|a", {0x7C00, 3, 0x7F00, 2, 0x61, 0}, {0x7C00, 3, 0x7F00, 2, 0x61, 0}},
      {"*|a", {0x7C00, 3, 0x7F00, 2, 0x61, 0}, {0x61, 0}},
  };
  for (const DialectCase& c : cases) {
    EXPECT_EQ(compiled(c.pattern, PatternDialect::extmend), c.extmend) << c.pattern;
    EXPECT_EQ(compiled(c.pattern, PatternDialect::webpatrol), c.webpatrol) << c.pattern;
  }
}

TEST(CompilePattern, RefusesPatternsPastItsBounds) {
  std::string deep = std::string(match::kMaxGroupDepth, '(') + "a" + std::string(match::kMaxGroupDepth, ')');
  EXPECT_EQ(compiled(deep), (Words{0x61, 0}));
  EXPECT_EQ(compiled("(" + deep + ")"), Words{});
  EXPECT_EQ(compiled(std::string(100000, '(')), Words{});
  // The end word counts too, so one character fewer than the limit fills it exactly.
  EXPECT_EQ(compiled(std::string(match::kMaxPatternWords - 1, 'a')).size(), match::kMaxPatternWords);
  EXPECT_EQ(compiled(std::string(match::kMaxPatternWords, 'a')), Words{});
  // Each "*" wraps what came before in four words, two in front and two behind; the "a" and the
  // end word make the other two.
  EXPECT_EQ(compiled(std::string(1023, '*').insert(0, "a")).size(), 4u * 1023 + 2);
}

TEST(CompilePattern, NeverWritesPastTheCapacity) {
  const char* patterns[] = {"abcdef", "a*b*c*", "a|b|c|d", "[abcdefgh]", "(a|b)*c", "\\x00\\x00\\x00"};
  for (const char* pattern : patterns) {
    for (std::size_t capacity = 0; capacity < 12; ++capacity) {
      // Eight guard words lie behind the capacity, and a changed one betrays a write past it.
      // "abcdef" needs seven words, so it runs out of room at capacities 0 to 6 and fits from 7
      // on, while "[abcdefgh]" needs twelve and never fits.
      Words words(capacity + 8, 0xBEEF);
      int count = match::compilePattern(pattern, PatternDialect::extmend, words.data(), capacity);
      // The cast keeps the comparison signed, so that the negative count of a refusal passes.
      EXPECT_LE(count, static_cast<int>(capacity)) << pattern;
      for (std::size_t k = capacity; k < words.size(); ++k) ASSERT_EQ(words[k], 0xBEEF) << pattern << ' ' << capacity;
    }
  }
}

}  // namespace
