#include "match/pattern_match.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "match/check/search_engine.h"
#include "match/compiled_pattern.h"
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
    {In::both, "[^@]*@", "a\x82@b@", true, 0, 0, 5, 4},   // the second byte of \x82@ is no @
    {In::both, "x[^\"]*\"", "x\"", true, 0, 0, 2, 2},
    {In::both, "表n", "表n", true, 0, 0, 3, 2},   // 表 ends in 0x5C, which escapes nothing
    {In::both, "表*x", "表表x", true, 0, 0, 5, 3},
    {In::both, "[表]", "表", true, 0, 0, 2, 1},
    {In::both, "\\\\", "表", false},
    {In::both, "\\\\", "表\\", true, 2, 1, 1, 1},
    {In::both, "\\", "表", true, 0, 0, 0, 0},
    {In::both, ".$", "a\x82", true, 0, 0, 1, 1},       // a lone lead byte ends the text
    {In::both, "\x82", "\x82", false},                 // in a pattern it matches no character
    {In::both, "a\x82", "a\x82\xA0", false},
    {In::both, "a\\x82", "a\x82\xA0", false},              // the code 0x82 is no lead byte of the text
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
    // Literal patterns: a byte that equals a literal's must begin a character
    {In::both, "^_ext", "_extern_000001", true, 0, 0, 4, 4},
    {In::both, "^_ext", "x_ext", false},
    {In::both, "^_ext", "_ex", false},
    {In::both, "_ext", "\x82_ext_ext", true, 5, 4, 4, 4},   // \x82_ is one character
    {In::both, "_ext", "\x82\x82_ext", true, 2, 1, 4, 4},
    {In::both, "_init$", "a\x82_init", false},
    {In::both, "init$", "a\x82_init", true, 3, 2, 4, 4},
    {In::both, "^_init$", "_init\x82", true, 0, 0, 5, 5},
    {In::both, "$", "a\x82", true, 1, 1, 0, 0},
    {In::both, "^$", "\x82", true},
    {In::both, "^あい", "あいう", true, 0, 0, 4, 2},
    {In::both, "いう$", "あいう", true, 2, 1, 4, 2},
    {In::both, "いう$", "\x82いう", false},                 // \x82\x82 is one character
    {In::both, "い", "\x82\x82\xA2い", true, 3, 2, 2, 1},
    {In::both, "\x81\x80", "a\x81\x7F", true, 1, 1, 2, 1},  // two pairs of bytes, one code
    {In::both, "^\x81\x80$", "\x81\x7F", true, 0, 0, 2, 1},
    {In::both, "\x82\xA0\x82\xA0", "\x82\xA0\x82\xA0\x82\xA0", true, 0, 0, 4, 2},
    {In::both, "\\x82", "\x82", false},                    // the code 0x82 stands for no character
    {In::both, "\\x82$", "a\x82", false},
    {In::both, "^_ext[a-z]*", "_ex", false},
    {In::both, "^_.*_init$", "_a_init", true, 0, 0, 7, 7},
    {In::both, "^_.*_init$", "_a\x82_init", false},
    {In::both, "^_.*\\j2400$", "_a\x82\x1F", true, 0, 0, 4, 3},
    {In::extmend, "^(_init$)", "_init", true, 0, 0, 5, 5},
    {In::webpatrol, "^(_init$)", "_init$", true, 0, 0, 6, 6},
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

// A failing case shows its pattern and text.
[[maybe_unused]] void PrintTo(const Case& c, std::ostream* out) { *out << c.pattern << " in " << c.text; }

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

// Each search alone, the plain reading of the compiled words included, and
// a pattern compiled once give what matchPattern gives; the search in bytes
// gives its outcome and byte fields, and reads nothing past the length it is
// given (here the text runs on without a terminator there).
TEST_P(PatternMatchTable, GivesTheSameOnEverySearch) {
  const Case& c = GetParam();
  const std::string runOn = std::string(c.text) + "a$b]No.";
  for (PatternDialect dialect : {PatternDialect::extmend, PatternDialect::webpatrol}) {
    MatchSpan expected;
    match::MatchOutcome outcome = match::findMatch(&expected, c.text, c.pattern, dialect);
    const match::CompiledPattern compiled(c.pattern, dialect);
    for (match::SearchEngine engine : {match::SearchEngine::automatic, match::SearchEngine::backtracker,
                                       match::SearchEngine::pikeVm, match::SearchEngine::plain}) {
      SCOPED_TRACE(static_cast<int>(engine));
      MatchSpan span;
      EXPECT_EQ(match::findMatchWith(engine, &span, c.text, c.pattern, dialect), outcome);
      EXPECT_EQ(std::memcmp(&span, &expected, sizeof span), 0);
      EXPECT_EQ(match::findWith(engine, compiled, &span, c.text), outcome);
      EXPECT_EQ(std::memcmp(&span, &expected, sizeof span), 0);
      match::ByteSpan bytes{0xFFFF, 0xFFFF};
      EXPECT_EQ(match::findBytesWith(engine, compiled, &bytes, runOn.c_str(), std::strlen(c.text)), outcome);
      EXPECT_EQ(bytes.byteOffset, expected.byteOffset);
      EXPECT_EQ(bytes.byteLength, expected.byteLength);
    }
  }
}

// A short readable label of a case: the letters and digits of its pattern
// and text, other bytes as one "_", at most 40 characters.
std::string labelOf(const Case& c) {
  std::string out;
  for (const char* part : {c.pattern, "_in_", c.text}) {
    for (const char* s = part; *s && out.size() < 40; ++s) {
      auto b = static_cast<unsigned char>(*s);
      bool plain = (b >= '0' && b <= '9') || ((b | 0x20) >= 'a' && (b | 0x20) <= 'z');
      if (plain) out += static_cast<char>(b);
      else if (out.empty() || out.back() != '_') out += '_';
    }
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(Cases, PatternMatchTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& test) {
                           return std::to_string(test.index) + "_" + labelOf(test.param);
                         });

// One compiled pattern over many texts, each result as matchPattern gives it.
TEST(CompiledPattern, SearchesManyTextsWithOneCompile) {
  const char* patterns[] = {"No\\.", "(a|ab)x", "[あ-ん]+", "a$|b", "^a*"};
  const char* texts[] = {"", "abx", "aab", "No.1 No.2", "xあかんア", "b", "a$", "aaa"};
  for (const char* pattern : patterns) {
    match::CompiledPattern compiled(pattern, PatternDialect::webpatrol);
    ASSERT_FALSE(compiled.refused());
    for (const char* text : texts) {
      MatchSpan once, each;
      std::int16_t result = matchPattern(&each, text, pattern, PatternDialect::webpatrol);
      EXPECT_EQ(compiled.find(&once, text) == match::MatchOutcome::found ? 1 : 0, result) << pattern << " " << text;
      EXPECT_EQ(std::memcmp(&once, &each, sizeof once), 0) << pattern << " " << text;
    }
  }
  EXPECT_TRUE(match::CompiledPattern(std::string(100000, '(').c_str(), PatternDialect::extmend).refused());
}

// The patterns decided by their literal characters alone, or turned away by
// them, against texts that hold those bytes at and astride character
// boundaries: every result is the plain search's, in full and in bytes.
TEST(CompiledPattern, DecidesLiteralsAsThePlainSearchDoes) {
  const std::string longWord(70, 'x');
  const std::string patterns[] = {
      "^_ext", "_ext", "_ext$", "^_ext$", "ext", "^い", "い", "い$", "^い$", "aい", "いa$", "\\J817F",
      "\\j2400", "a$b", "\\$$", "\\x00", "\\x82", "^" + longWord, longWord, longWord + "$", "^_ext[a-z]*",
      "^_e.t", "^_.*_init$", "_(ext|pub).*t$", "^" + longWord + "y*" + longWord + "$", "x*" + longWord + "$",
      // Japanese literals, found by their bytes, and patterns that need them
      "記事", "最終記事番号", "^記事", "記事$", "a記事", "\\J8180", "x\\J8180", "[ぁ-ん]+記事", "[^ぁ-ん<>]*番号",
      "記事[0-9]*x", "a*記事b*", "投稿者：<b>[^<]*</b> 削除", "[亜-腕]+", "(記事|番号)+",
      // Literal words and "|": the first word that stands at the leftmost place
      "記事|番号", "番号|記事番号", "ab|a", "a|ab", "記|記事", "x|記事|\\J8180", "No\\.|記事番号", "_ext|\\x00|い",
      "\\x82|\\x00", "a|", "|a", "e|x|t", "記事$|番号"};
  const std::string texts[] = {
      "", "_ext", "_extern_000001", "x_ext", "\x82_ext", "\x82\x82_ext", "_ext\x82", "a_ext\x82", "い", "\x82い",
      "aい", "いa", "\x82\xA2" "a", "\x81\x7F", "\x81\x80", "\x82\x1F", "a$b", "a\x82$", "_pub_init", "_a\x82_init",
      longWord, "_" + longWord, "\x82" + longWord, longWord + "y" + longWord, "\x82" + longWord + longWord,
      // One bit or one byte off the prefix, within and past the first eight
      "_dxt_000001", "_eyt_00", "_ext_00", "_ext_000", longWord.substr(0, 7) + "y" + longWord,
      longWord.substr(0, 8) + "y" + longWord,
      // A literal's bytes astride characters, and the 0x7F twin of 0x80
      "記事", "\x8B記事", "\x8B\x8B記事", "\x8B\x4C\x8E", "最終記事番号", "は最終記事番号x", "この記事", "この\x8B記事",
      "ああ記事番号", "\x81\x7F", "x\x81\x7F", "x\x81\x80", "投稿者：<b>名無し</b> 削除", "投稿者：<b>名無し</b> 記事",
      "記事12x", "記事x", "亜腕", "\x88記事記事"};
  for (const std::string& pattern : patterns) {
    for (PatternDialect dialect : {PatternDialect::extmend, PatternDialect::webpatrol}) {
      const match::CompiledPattern compiled(pattern.c_str(), dialect);
      for (const std::string& text : texts) {
        SCOPED_TRACE(pattern + " in " + text);
        MatchSpan expected, span;
        const match::MatchOutcome outcome = match::findWith(match::SearchEngine::plain, compiled, &expected, text.c_str());
        EXPECT_EQ(compiled.find(&span, text.c_str()), outcome);
        EXPECT_EQ(std::memcmp(&span, &expected, sizeof span), 0);
        // Run on past the length with bytes that would complete or shift a
        // match: a second byte, the literal again.
        const std::string runOn = text + "\xA0_ext$" + longWord;
        match::ByteSpan bytes{0xFFFF, 0xFFFF};
        EXPECT_EQ(compiled.findBytes(&bytes, runOn.c_str(), text.size()), outcome);
        EXPECT_EQ(bytes.byteOffset, expected.byteOffset);
        EXPECT_EQ(bytes.byteLength, expected.byteLength);
      }
    }
  }
}

// Runs of one-character items that later starts meet again (a start within
// a run that failed, a run ending where an earlier one ended, a literal the
// run cannot hold after it): every result is the plain search's.
TEST(CompiledPattern, PassesOverRunsAsThePlainSearchDoes) {
  const std::string patterns[] = {">[^<]*@", "[ぁ-ん]+記事", "[^ぁ-ん<>]*番号", "a[^x]*b", "a*b", "(ab)?[^<]*<c",
                                  "[^<]*<b>No", "x[a-z]*a", "[あ-ん]*い", ".*a", "[^<]+<", "(a|>)[^<]*@", "<td>[^<]*<b>No\\."};
  const std::string texts[] = {">あいう>あいう<@", ">a>b@<", ">@>あ@", "a>b>c@", "ああい記事", "かな漢字かな記事",
                               "記事あ記事", "<>番号", "a番号", "aaxab", "aab", "aaaa", "<c", "ab<ab<c", "xaya",
                               "<td>x<b>No.<td>y<b>No.", "<td>あ<b>N<td><b>No.", "\x82<td>\x82<b>No.", "あいあい",
                               "a\x82" "a", ">\x82@", "aacb", "ああ漢あ記事", ""};
  // A run given back to its floor, and a search that goes on with more
  // choices from the same start while what follows the floor is tried.
  const std::string outgrown = "(a*" + std::string(59, 'a') + "A" + std::string(7, 'a') + "^" + std::string(15, '+');
  const match::CompiledPattern deep(outgrown.c_str(), PatternDialect::extmend);
  for (const std::string& text : {"(a*" + outgrown, "^.+\x06+" + outgrown}) {
    MatchSpan expected, span;
    const match::MatchOutcome outcome = match::findWith(match::SearchEngine::plain, deep, &expected, text.c_str());
    EXPECT_EQ(outcome, match::MatchOutcome::found);
    EXPECT_EQ(deep.find(&span, text.c_str()), outcome);
    EXPECT_EQ(std::memcmp(&span, &expected, sizeof span), 0);
  }
  for (const std::string& pattern : patterns) {
    const match::CompiledPattern compiled(pattern.c_str(), PatternDialect::webpatrol);
    for (const std::string& text : texts) {
      SCOPED_TRACE(pattern + " in " + text);
      MatchSpan expected, span;
      const match::MatchOutcome outcome = match::findWith(match::SearchEngine::plain, compiled, &expected, text.c_str());
      for (match::SearchEngine engine : {match::SearchEngine::automatic, match::SearchEngine::backtracker}) {
        EXPECT_EQ(match::findWith(engine, compiled, &span, text.c_str()), outcome);
        EXPECT_EQ(std::memcmp(&span, &expected, sizeof span), 0);
      }
    }
  }
}

// Far into a text the match is found where a conversion from the start puts
// it, whatever lead and second bytes lie before it.
TEST(MatchPattern, FindsMatchesFarIntoTexts) {
  struct FarCase {
    std::string text;
    const char* pattern;
    std::uint16_t byteOffset, charOffset;
  } cases[] = {
      {std::string(1000, 'x') + "No.1", "No\\.", 1000, 1000},
      {"\x82No.No.", "No\\.", 4, 3},                        // the first N is a second byte
      {std::string(601, '\x88') + "No.No.", "No\\.", 604, 303},  // an odd run of lead bytes takes the N
      {std::string(600, '\x88') + "No.", "No\\.", 600, 300},
      {"\x82 <a href=\"read.cgi?no=", "<a href=\"[^\"]*read", 2, 1},
      {std::string(300, 'a') + "\x82<a href=\"read<a href=\"read", "<a href=\"[^\"]*read", 314, 313},
  };
  for (const FarCase& c : cases) {
    MatchSpan span;
    ASSERT_EQ(matchPattern(&span, c.text.c_str(), c.pattern, PatternDialect::webpatrol), 1) << c.text;
    EXPECT_EQ(span.byteOffset, c.byteOffset) << c.text;
    EXPECT_EQ(span.charOffset, c.charOffset) << c.text;
  }
}

TEST(MatchPattern, ClearsTheSpanWhenNothingMatches) {
  MatchSpan span{1, 2, 3, 4};
  EXPECT_EQ(matchPattern(&span, "abc", "x", PatternDialect::webpatrol), 0);
  EXPECT_EQ(span.byteOffset + span.charOffset + span.byteLength + span.charLength, 0);
}

}  // namespace
