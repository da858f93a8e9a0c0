#include "match/pattern_facts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "match/bracket.h"
#include "match/class_table.h"
#include "match/compile.h"
#include "match/limits.h"
#include "platform/sjis.h"

namespace {

struct Compiled {
  std::vector<std::uint16_t> words = std::vector<std::uint16_t>(match::kMaxPatternWords);
  std::size_t count = 0;
  match::PatternFacts facts;

  explicit Compiled(const std::string& pattern, PatternDialect dialect = PatternDialect::extmend) {
    int n = match::compilePattern(pattern.c_str(), dialect, words.data(), words.size());
    EXPECT_GT(n, 0) << pattern;
    count = static_cast<std::size_t>(n);
    facts = match::describePattern(words.data(), count);
  }

  std::string runs() const {
    std::string out;
    for (std::size_t r = 0; r < facts.runCount; ++r) {
      if (r != 0) out += ' ';
      for (std::size_t k = 0; k < facts.runs[r].length; ++k) out += static_cast<char>(words[facts.runs[r].at + k]);
    }
    return out;
  }

  // The literal characters as the pattern wrote them: a code of two bytes
  // as <hex>, a plain prefix of "=" (plain) or "~" (compared by code).
  std::string chars(const match::LiteralChars& literal) const {
    std::string out = literal.plain ? "=" : "~";
    for (std::size_t i = literal.at; i != literal.end; i = match::literalItemEnd(words.data(), i)) {
      int code = match::literalCode(words.data(), i);
      if (code < 0x100) out += static_cast<char>(code);
      else out += "<" + std::to_string(code) + ">";
    }
    return out;
  }

  std::string firstBytes() const {
    if (facts.emptyAnywhere) return "empty";
    if (facts.anyByte) return "any";
    std::string out;
    for (unsigned b = 0x20; b < 0x7F; ++b)
      if (facts.firstBytes.has(static_cast<unsigned char>(b))) out += static_cast<char>(b);
    // Lead bytes as ranges in hex: +82, +88-98, +leads for all of them.
    std::string leads;
    unsigned leadCount = 0;
    for (unsigned b = 0x81; b <= 0xFC; ++b) {
      if (!platform::is_sjis_lead(static_cast<unsigned char>(b)) || !facts.firstBytes.has(static_cast<unsigned char>(b)))
        continue;
      ++leadCount;
      const bool previous = b != 0x81 && b != 0xE0 && facts.firstBytes.has(static_cast<unsigned char>(b - 1));
      const bool next = b != 0x9F && b != 0xFC && facts.firstBytes.has(static_cast<unsigned char>(b + 1));
      char hex[8];
      std::snprintf(hex, sizeof hex, "%02X", b);
      if (!previous) leads += std::string("+") + hex;
      else if (!next) leads += std::string("-") + hex;
    }
    return out + (leadCount == 60 ? "+leads" : leads);
  }
};

TEST(PatternFacts, RunsAreTheOutermostLiteralsInOrder) {
  struct Case {
    PatternDialect dialect;
    const char* pattern;
    const char* runs;
    bool atStart;
  } cases[] = {
      {PatternDialect::webpatrol, "No\\.", "No.", true},
      {PatternDialect::webpatrol, "<a href=\"[^\"]*read\\.cgi\\?no=", "<a href=\" read.cgi?no=", true},
      {PatternDialect::extmend, "^abc", "abc", true},
      {PatternDialect::extmend, "abc*", "ab", true},
      {PatternDialect::extmend, "abc+d", "ab d", true},
      {PatternDialect::extmend, "x(abcd)yz", "xabcdyz", true},  // a group has no words of its own
      {PatternDialect::extmend, "ab\\x00cd", "ab cd", true},
      {PatternDialect::extmend, "あabc", "abc", false},
      {PatternDialect::extmend, "a$b", "a b", true},
      {PatternDialect::extmend, ".*a.*a.*b", "a a b", false},
      {PatternDialect::extmend, "a|bcd", "", false},
      {PatternDialect::extmend, "x(a|b)yz", "x yz", true},
      {PatternDialect::extmend, "|abc", "", false},
      {PatternDialect::webpatrol, "|abc", "abc", true},
      {PatternDialect::extmend, "a.b.c.d.e.f.g.h.i.j", "a b c d e f g h", true},  // the first kMaxRuns
  };
  for (const Case& c : cases) {
    Compiled compiled(c.pattern, c.dialect);
    EXPECT_EQ(compiled.runs(), c.runs) << c.pattern;
    EXPECT_EQ(compiled.facts.runAtStart, c.atStart) << c.pattern;
  }
  // A run is looked for by its least common byte.
  EXPECT_EQ(Compiled("read\\.cgi\\?no=").facts.runs[0].rare, 8);
  EXPECT_EQ(Compiled("No\\.").facts.runs[0].rare, 0);
}

// The literal characters at the ends of every match decide a pattern that
// is one literal, and turn texts away before the search.
TEST(PatternFacts, LiteralEndsAreTheOutermostCharactersAtEachEnd) {
  struct Case {
    PatternDialect dialect;
    const char* pattern;
    bool literalOnly;
    bool endAnchored;
    const char* head;
    const char* tail;
  } cases[] = {
      {PatternDialect::extmend, "^_ext", true, false, "=_ext", "="},
      {PatternDialect::extmend, "printf", true, false, "=printf", "="},
      {PatternDialect::extmend, "_init$", true, true, "=_init", "="},
      {PatternDialect::extmend, "^$", true, true, "=", "="},
      {PatternDialect::extmend, "", true, false, "=", "="},
      {PatternDialect::extmend, "a$b\\.", true, false, "~a$b.", "="},     // "$" as a character
      {PatternDialect::extmend, "\\j2422x", true, false, "~<9250>x", "="},
      {PatternDialect::extmend, "\\x82", true, false, "~\x82", "="},       // no character has that code
      {PatternDialect::extmend, "(ab)c", true, false, "=abc", "="},         // a group has no words
      {PatternDialect::extmend, "(a$)", true, true, "=a", "="},
      {PatternDialect::webpatrol, "(a$)", true, false, "=a$", "="},
      {PatternDialect::extmend, "^_ext[a-z]*", false, false, "=_ext", "="},
      {PatternDialect::extmend, "^_.*_init$", false, true, "=_", "=_init"},
      {PatternDialect::extmend, "^_.*\\j2400$", false, true, "=_", "~<9216>"},
      {PatternDialect::extmend, "ab*c$", false, true, "=a", "=c"},
      {PatternDialect::extmend, "a|bc$", false, false, "=", "="},           // "$" belongs to an alternative
      {PatternDialect::extmend, "(a|b)c$", false, true, "=", "=c"},
      {PatternDialect::extmend, "a.b.c.d.e.f.g.h.i.jk$", false, true, "=a", "=jk"},
  };
  for (const Case& c : cases) {
    Compiled compiled(c.pattern, c.dialect);
    EXPECT_EQ(compiled.facts.literalOnly, c.literalOnly) << c.pattern;
    EXPECT_EQ(compiled.facts.endAnchored, c.endAnchored) << c.pattern;
    EXPECT_EQ(compiled.chars(compiled.facts.head), c.head) << c.pattern;
    EXPECT_EQ(compiled.chars(compiled.facts.tail), c.tail) << c.pattern;
  }
}

TEST(PatternFacts, FirstBytesAreWhatAMatchCanBeginWith) {
  struct Case {
    const char* pattern;
    const char* first;
    bool emptyAtEnd;
  } cases[] = {
      {"No\\.", "N", false},
      {"^abc", "a", false},
      {"(ab|cd)*x", "acx", false},
      {"a?b*c", "abc", false},
      {"(a*)*b", "ab", false},
      {"[a-dx]y", "abcdx", false},
      {"[^a]", "any", false},
      {".a", "any", false},
      {"\\j2422|\\x00|\\x82q", "+82", false},  // no character has code 0, no single byte is a lead byte
      {"あ", "+82", false},
      {"[ぁ-ん]+記事", "+82", false},
      {"[亜-腕]|ア", "+83+88-98", false},
      {"\\j247F", "+82", false},  // no well-formed pair: the lead bytes that can give that high byte
      {"[\\j2121-\\j7E7E]", "+81-9F+E0-EF", false},  // JIS X 0208: no user-defined lead byte
      {"[\\j0100-\\j8100]", "+leads", false},
      {"a|$", "a", true},
      {"a*", "empty", false},
      {"(a|)b|c", "abc", false},
      {"(a|)", "empty", false},
      {"\\$$", "$", false},
  };
  for (const Case& c : cases) {
    Compiled compiled(c.pattern);
    EXPECT_EQ(compiled.firstBytes(), c.first) << c.pattern;
    EXPECT_EQ(compiled.facts.emptyAtEnd, c.emptyAtEnd) << c.pattern;
  }
  EXPECT_EQ(Compiled("No").facts.onlyFirstByte, 'N');
  EXPECT_EQ(Compiled("a|b").facts.onlyFirstByte, -1);
}

// The slots of a choice word are one per fresh count from 0 to the number of
// repetitions with an operand that can be empty, directly nested around it.
TEST(SlotLayout, GivesEachChoiceWordOneSlotPerFreshCountThatMatters) {
  struct Case {
    const char* pattern;
    std::size_t slots;
  } cases[] = {
      {"abc", 0},
      {"a|b", 1},
      {"a*b", 2},           // entry and loop end
      {"(ab)*", 2},         // entry and loop end, whose operand cannot be empty
      {"(a*)*b", 6},        // outer entry 1, inner entry 2, inner end 1, outer end 2
      {"(a|b)*", 3},        // entry, alternative, loop end: none can be fresh and matter
      {"(a|)*", 5},         // entry 1, alternative 2, loop end 2
      {"((a*)*)*", 12},
  };
  for (const Case& c : cases) {
    Compiled compiled(c.pattern);
    match::SlotLayout layout;
    ASSERT_TRUE(match::layOutSlots(compiled.words.data(), compiled.count, layout)) << c.pattern;
    EXPECT_EQ(layout.slotCount, c.slots) << c.pattern;
  }
}

TEST(SlotLayout, FitsEveryPatternOf256Words) {
  // Repetitions of an empty-matching operand nested as deep as 256 words
  // allow, and empty alternatives inside them: the most slots per word.
  std::string nested = "a" + std::string(62, '*');
  std::string alternatives;
  for (int k = 0; k < 30; ++k) alternatives += "(|)";
  for (int k = 0; k < 32; ++k) alternatives = "(" + alternatives + ")*";
  for (const std::string& pattern : {nested, alternatives}) {
    Compiled compiled(pattern);
    ASSERT_LE(compiled.count, 256u) << pattern;
    match::SlotLayout layout;
    EXPECT_TRUE(match::layOutSlots(compiled.words.data(), compiled.count, layout)) << pattern;
  }
  Compiled deeper("a" + std::string(200, '*'));
  match::SlotLayout layout;
  EXPECT_FALSE(match::layOutSlots(deeper.words.data(), deeper.count, layout));
}

}  // namespace

// A bracket expression's table passes every code its members pass, and no
// other: ASCII, whole rows of double-byte characters and rows the members
// hold some of, negated or not.
TEST(ClassTable, PassesWhatTheMembersPass) {
  const char* const brackets[] = {"[ぁ-ん]",      "[^ぁ-ん<>]", "[a-z]",           "[^a]",      "[\\j2100-\\j7E7E]",
                                  "[亜-腕ア]",    "[z-a]",      "[]",              "[^]",       "[\\x80-\\xFF]",
                                  "[\\j00FF-\\j0100]", "[^\\j2421]", "[\\j24FF-\\j2600]", "[^-\\j8080]"};
  for (const char* bracket : brackets) {
    Compiled compiled(bracket);
    ASSERT_EQ(compiled.words[0], match::word::bracket) << bracket;
    const std::uint16_t* members = compiled.words.data() + 2;
    const match::ClassTable table(members);
    for (unsigned code = 1; code <= 0xFFFF; ++code)
      ASSERT_EQ(table.holds(static_cast<std::uint16_t>(code)), match::bracketHolds(members, static_cast<std::uint16_t>(code)))
          << bracket << " " << std::hex << code;
  }
  // The runs' tables, by the word their expression begins at.
  Compiled runs("a[^<]*b[ぁ-ん]+c[x]?");
  EXPECT_EQ(runs.facts.classCount, 2u);
  EXPECT_NE(runs.facts.classAt(3), nullptr);
}
