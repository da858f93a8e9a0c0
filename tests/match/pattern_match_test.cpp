#include "match/pattern_match.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "match/find_match.h"

namespace {

enum class In { both, extmend, webpatrol };

// A match is given as bytes before, characters before, bytes of, characters of.
struct Case {
  In dialects;
  const char* pattern;
  const char* text;
  bool matches;
  std::uint16_t byteOffset = 0, charOffset = 0, byteLength = 0, charLength = 0;
};

const Case kCases[] = {
    // Empty pattern, anchors
    {In::both, "", "", true},
    {In::both, "", "abc", true},
    {In::both, "^", "abc", true},
    {In::both, "^$", "", true},
    {In::both, "^$", "a", false},
    {In::both, "$", "abc", true, 3, 3, 0, 0},
    {In::both, "$", "aあ", true, 3, 2, 0, 0},
    {In::both, "^b", "ab", false},
    {In::both, "^*a", "ab", true, 0, 0, 1, 1},
    {In::both, "^a|b", "xb", false},
    {In::both, "^a|b", "b", true, 0, 0, 1, 1},
    {In::both, "a^", "a^", true, 0, 0, 2, 2},
    // Leftmost start, greed, alternation order
    {In::both, "a*", "baa", true, 0, 0, 0, 0},
    {In::both, "a+", "baa", true, 1, 1, 2, 2},
    {In::both, "a|ab", "ab", true, 0, 0, 1, 1},
    {In::both, "(a|ab)x", "abx", true, 0, 0, 3, 3},
    {In::both, "xa*ay", "xaaay", true, 0, 0, 5, 5},
    {In::both, "(abc)+$", "abcabc", true, 0, 0, 6, 6},
    {In::both, "ab|cd", "xcd", true, 1, 1, 2, 2},
    {In::both, "a|b|c", "xc", true, 1, 1, 1, 1},
    {In::both, "x?y", "y", true, 0, 0, 1, 1},
    {In::both, "x?y", "xy", true, 0, 0, 2, 2},
    {In::both, "a**", "aaa", true, 0, 0, 3, 3},
    {In::both, "a*?", "aa", true, 0, 0, 2, 2},
    {In::both, "a+b", "aaab", true, 0, 0, 4, 4},
    {In::both, "(ab)+c", "ababc", true, 0, 0, 5, 5},
    {In::both, "abc", "AbC", false},
    {In::both, ".", "", false},
    {In::both, "a.c", "abc", true, 0, 0, 3, 3},
    // Malformed patterns
    {In::both, "a)b", "a", true, 0, 0, 1, 1},
    {In::both, "*a", "a", true, 0, 0, 1, 1},
    {In::both, "(ab", "ab", true, 0, 0, 2, 2},
    {In::both, "a\\", "a", true, 0, 0, 1, 1},
    {In::both, "()*a", "a", true, 0, 0, 1, 1},
    // Loops end although the group can match the empty string
    {In::both, "(a*)*b", "aab", true, 0, 0, 3, 3},
    {In::both, "(a|)*b", "aab", true, 0, 0, 3, 3},
    {In::both, "(a?)+b", "aab", true, 0, 0, 3, 3},
    {In::both, "(a*)+$", "aa", true, 0, 0, 2, 2},
    // Escapes
    {In::both, "\\q", "Q", true, 0, 0, 1, 1},
    {In::both, "\\q", "q", false},
    {In::both, "\\x41\\X42", "AB", true, 0, 0, 2, 2},
    {In::both, "\\j2422", "あ", true, 0, 0, 2, 1},
    {In::both, "\\J82A0", "あ", true, 0, 0, 2, 1},
    {In::both, "\\J82a0", "あ", true, 0, 0, 2, 1},
    {In::both, "\\t\\n\\R", "\t\n\r", true, 0, 0, 3, 3},
    {In::both, "\\.", "x", false},
    {In::both, "\\.\\*\\\\", ".*\\", true, 0, 0, 3, 3},
    {In::both, "\\$", "a$", true, 1, 1, 1, 1},
    {In::both, "\\x4", "@", true, 0, 0, 1, 1},
    {In::both, "\\xG1", "\x01", true, 0, 0, 1, 1},
    {In::both, "a\\x00", "a", false},
    // Bracket expressions
    {In::both, "[]a]", "a]", false},
    {In::both, "[]a]", "]", false},
    {In::both, "[^]", "x", true, 0, 0, 1, 1},
    {In::both, "[^]", "", false},
    {In::both, "[^-]", "-", true, 0, 0, 1, 1},
    {In::both, "[^-]", "", false},
    {In::both, "[a-]", "-", false},
    {In::both, "[a-]", "a", true, 0, 0, 1, 1},
    {In::both, "[\\^a]", "b", true, 0, 0, 1, 1},
    {In::both, "[\\^a]", "^", true, 0, 0, 1, 1},
    {In::both, "[\\^a]", "a", false},
    {In::both, "[^-z]", "_", true, 0, 0, 1, 1},
    {In::both, "[^-z]", "a", true, 0, 0, 1, 1},
    {In::both, "[a^]", "^", true, 0, 0, 1, 1},
    {In::both, "[z-a]", "m", true, 0, 0, 1, 1},
    {In::both, "[a-d-f]+", "a-d", true, 0, 0, 3, 3},
    {In::both, "[a-d-f]+", "e", false},
    {In::both, "[^a-z]", "a", false},
    {In::both, "[^a-z]", "aあ", true, 1, 1, 2, 1},
    {In::both, "[\\]x]+", "]x]", true, 0, 0, 3, 3},
    {In::both, "[\\x41-\\x43]+", "ABCD", true, 0, 0, 3, 3},
    {In::both, "[ab", "b", true, 0, 0, 1, 1},
    // "$" as the anchor or as the character
    {In::both, "a$|b", "a$", true, 0, 0, 2, 2},
    {In::both, "a$|b", "a", false},
    {In::both, "$*", "x", true, 0, 0, 0, 0},
    {In::both, "$+", "a$$", true, 1, 1, 2, 2},
    {In::both, "a$b", "a$b", true, 0, 0, 3, 3},
    {In::both, "a$)x", "a", true, 0, 0, 1, 1},
    {In::both, "a$\\", "ba", true, 1, 1, 1, 1},
    {In::both, "a$", "a\x82", true, 0, 0, 1, 1},
    // Shift-JIS
    {In::both, "b", "aあb", true, 3, 2, 1, 1},
    {In::both, "あ.", "aあb", true, 1, 1, 3, 2},
    {In::both, ".", "あ", true, 0, 0, 2, 1},
    {In::both, "^..$", "あい", true, 0, 0, 4, 2},
    {In::both, "^.$", "あい", false},
    {In::both, "あ+", "ああい", true, 0, 0, 4, 2},
    {In::both, "(あい)*う", "あいあいう", true, 0, 0, 10, 5},
    {In::both, "[あ-ん]", "か", true, 0, 0, 2, 1},
    {In::both, "[あ-ん]+", "xあかんア", true, 1, 1, 6, 3},
    {In::both, "[あ-ん]", "ア", false},
    {In::both, "[あ-ん]", "a", false},
    {In::both, "[^あ]", "あい", true, 2, 1, 2, 1},
    {In::both, "表n", "表n", true, 0, 0, 3, 2},   // 表 ends in 0x5C, which escapes nothing
    {In::both, "表*x", "表表x", true, 0, 0, 5, 3},
    {In::both, "[表]", "表", true, 0, 0, 2, 1},
    {In::both, "\\\\", "表", false},
    {In::both, "\\\\", "表\\", true, 2, 1, 1, 1},
    {In::both, "\\", "表", true, 0, 0, 0, 0},
    {In::both, ".$", "a\x82", true, 0, 0, 1, 1},       // a lone lead byte ends the text
    {In::both, "\x82", "\x82", false},                 // in a pattern it matches no character
    {In::both, "a\x82", "a\x82\xA0", false},
    {In::both, "[a\x82", "a", true, 0, 0, 1, 1},      // inside brackets it ends the pattern
    {In::both, "[a\x82" "b", "b", false},
    {In::both, "ｱ+", "ｱｱ", true, 0, 0, 2, 2},           // half-width katakana are single bytes
    {In::both, "N", "\xF0\xCC", false},                // no double-byte character equals a letter
    {In::both, "\\JF0CC", "a\xF0\xCC", true, 1, 1, 2, 1},
    {In::both, "\\j2400", "\x82\x1F", true, 0, 0, 2, 1},   // codes with a low byte of 0
    {In::both, "\\J821F", "\x82\x1F", true, 0, 0, 2, 1},
    {In::both, "\x82\x1F", "\x82\x1F", true, 0, 0, 2, 1},
    {In::both, "[\\j2400]", "\x82\x1F", true, 0, 0, 2, 1},
    {In::both, "\\j2400", "$", false},
    {In::both, "[\\j2400]", "$", false},
    {In::both, "\\j24", "\x82\x1F", true, 0, 0, 2, 1},
    // The two dialects
    {In::extmend, "(a$)", "a", true, 0, 0, 1, 1},
    {In::extmend, "(a$)", "a$", false},
    {In::webpatrol, "(a$)", "a$", true, 0, 0, 2, 2},
    {In::webpatrol, "(a$)", "a", false},
    {In::extmend, "(a$", "a", true, 0, 0, 1, 1},
    {In::webpatrol, "(a$", "a$", true, 0, 0, 2, 2},
    {In::extmend, "a$()", "a", true, 0, 0, 1, 1},
    {In::webpatrol, "a$()", "a", false},
    {In::webpatrol, "a$()", "a$", true, 0, 0, 2, 2},
    {In::both, "b|a$", "xa", true, 1, 1, 1, 1},
    {In::extmend, "|a", "x", true, 0, 0, 0, 0},
    {In::webpatrol, "|a", "x", false},
    {In::webpatrol, "|a", "xa", true, 1, 1, 1, 1},
    {In::extmend, "a||b", "x", true, 0, 0, 0, 0},
    {In::webpatrol, "a||b", "x", false},
    {In::webpatrol, "a||b", "b", true, 0, 0, 1, 1},
    {In::webpatrol, "(|a)", "x", false},
    {In::webpatrol, "()|a", "x", true, 0, 0, 0, 0},
    {In::both, "a|", "x", true, 0, 0, 0, 0},
    // Typical index-page keys
    {In::both, "No\\.", "<dt>No.118 山田", true, 4, 4, 3, 3},
    {In::both, "<a href=\"[^\"]*read\\.cgi\\?no=", "<li><a href=\"/bbs/read.cgi?no=57\">題名</a>", true, 4, 4, 26, 26},
};

class PatternMatchTable : public ::testing::TestWithParam<Case> {};

TEST_P(PatternMatchTable, GivesResultAndSpan) {
  const Case& c = GetParam();
  for (PatternDialect dialect : {PatternDialect::extmend, PatternDialect::webpatrol}) {
    if (c.dialects == In::extmend && dialect != PatternDialect::extmend) continue;
    if (c.dialects == In::webpatrol && dialect != PatternDialect::webpatrol) continue;
    SCOPED_TRACE(dialect == PatternDialect::extmend ? "extmend" : "webpatrol");
    MatchSpan span{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    std::int16_t result = matchPattern(&span, c.text, c.pattern, dialect);
    ASSERT_EQ(result, c.matches ? 1 : 0);
    if (!c.matches) continue;
    EXPECT_EQ(span.byteOffset, c.byteOffset);
    EXPECT_EQ(span.charOffset, c.charOffset);
    EXPECT_EQ(span.byteLength, c.byteLength);
    EXPECT_EQ(span.charLength, c.charLength);
  }
}

TEST_P(PatternMatchTable, GivesTheSameWithoutShortcuts) {
  const Case& c = GetParam();
  for (PatternDialect dialect : {PatternDialect::extmend, PatternDialect::webpatrol}) {
    MatchSpan quick, plain;
    match::MatchOutcome withShortcuts = match::findMatch(&quick, c.text, c.pattern, dialect);
    match::MatchOutcome without = match::findMatch(&plain, c.text, c.pattern, dialect, false);
    EXPECT_EQ(withShortcuts, without);
    EXPECT_EQ(std::memcmp(&quick, &plain, sizeof quick), 0);
  }
}

std::string hexOf(const char* s) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (; *s; ++s) {
    auto b = static_cast<unsigned char>(*s);
    if ((b >= '0' && b <= '9') || ((b | 0x20) >= 'a' && (b | 0x20) <= 'z')) out += static_cast<char>(b);
    else (out += 'x') += std::string{digits[b >> 4], digits[b & 15]};
  }
  return out.empty() ? "empty" : out;
}

INSTANTIATE_TEST_SUITE_P(Cases, PatternMatchTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::to_string(info.index) + "_" + hexOf(info.param.pattern) + "_in_" +
                                  hexOf(info.param.text);
                         });

TEST(MatchPattern, ClearsTheSpanWhenNothingMatches) {
  MatchSpan span{1, 2, 3, 4};
  EXPECT_EQ(matchPattern(&span, "abc", "x", PatternDialect::webpatrol), 0);
  EXPECT_EQ(span.byteOffset + span.charOffset + span.byteLength + span.charLength, 0);
}

}  // namespace
