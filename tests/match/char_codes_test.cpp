#include "match/char_codes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(SjisToJis, GivesJisCodesForJisCharacters) {
  struct Case {
    unsigned char lead, trail;
    std::uint16_t jis;
  } cases[] = {
      {0x81, 0x40, 0x2121},  // ideographic space
      {0x82, 0xA0, 0x2422},  // あ
      {0x82, 0xF1, 0x2473},  // ん
      {0x81, 0x9F, 0x2221},  // first cell of an even row
      {0x81, 0x7E, 0x215F},  // last cell before 0x7F
      {0x95, 0x5C, 0x493D},  // 表, second byte 0x5C
      {0x88, 0x9F, 0x3021},  // 亜
      {0xEA, 0xA4, 0x7426},  // last JIS X 0208 kanji
  };
  for (const Case& c : cases)
    EXPECT_EQ(match::sjisToJis(c.lead, c.trail), c.jis) << std::hex << int(c.lead) << ' ' << int(c.trail);
}

TEST(SjisToJis, SecondBytes1FAndFEGiveALowByteOfZero) {
  EXPECT_EQ(match::sjisToJis(0x82, 0x1F), 0x2400);
  EXPECT_EQ(match::sjisToJis(0x82, 0xFE), 0x2400);
  EXPECT_EQ(match::sjisToJis(0xF0, 0x1F), 0x0000);
}

TEST(DoubleByteCode, NeverFallsBelow0x100) {
  EXPECT_EQ(match::sjisToJis(0xF0, 0xCC), 0x004E);  // the letter N
  EXPECT_EQ(match::doubleByteCode(0xF0, 0xCC), 0x804E);
  EXPECT_EQ(match::doubleByteCode(0x82, 0xA0), 0x2422);
  for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
    if (!platform::is_sjis_lead(static_cast<unsigned char>(lead))) continue;
    for (unsigned trail = 1; trail <= 0xFF; ++trail)
      ASSERT_GE(match::doubleByteCode(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)), 0x100)
          << std::hex << lead << ' ' << trail;
  }
}

// Every code a well-formed pair gives leads back to that pair, and no other
// pair of bytes gives it but the same lead byte with 0x7F for 0x80: what a
// search for a double-byte character's bytes relies on.
TEST(WellFormedPair, IsTheOnlyPairOfItsCodeButFor0x7F) {
  auto wellFormed = [](unsigned trail) { return (trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC); };
  std::vector<std::uint32_t> pairOf(0x10000, 0);
  for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
    if (!platform::is_sjis_lead(static_cast<unsigned char>(lead))) continue;
    for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
      if (!wellFormed(trail)) continue;
      const std::uint16_t code = match::doubleByteCode(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail));
      unsigned char l = 0, t = 0;
      ASSERT_TRUE(match::wellFormedPair(code, l, t)) << std::hex << lead << ' ' << trail;
      ASSERT_EQ(l, lead);
      ASSERT_EQ(t, trail);
      pairOf[code] = lead << 8 | trail;
    }
  }
  for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
    if (!platform::is_sjis_lead(static_cast<unsigned char>(lead))) continue;
    for (unsigned trail = 1; trail <= 0xFF; ++trail) {
      if (wellFormed(trail)) continue;
      const std::uint16_t code = match::doubleByteCode(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail));
      if (pairOf[code] == 0) continue;
      EXPECT_EQ(trail, 0x7Fu) << std::hex << lead << ' ' << trail;
      EXPECT_EQ(pairOf[code], lead << 8 | 0x80u) << std::hex << lead << ' ' << trail;
    }
  }
  unsigned char l, t;
  EXPECT_TRUE(match::wellFormedPair(0x804E, l, t));  // F0 CC, whose code has the top bit set
  EXPECT_EQ(l << 8 | t, 0xF0CC);
  EXPECT_FALSE(match::wellFormedPair(0x2400, l, t));  // 82 1F and 82 FE
  EXPECT_FALSE(match::wellFormedPair(0x004E, l, t));
}

TEST(IsLeadByte, CoversBothRanges) {
  for (unsigned b = 0; b < 256; ++b) {
    bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    EXPECT_EQ(platform::is_sjis_lead(static_cast<unsigned char>(b)), lead) << b;
  }
}

using Codes = std::vector<std::uint16_t>;
constexpr std::uint16_t kTrail = match::kSecondByte;

// Every code of the text by byte offset, converted the way the search does,
// a few at a time.
Codes codesOf(const std::string& text) {
  Codes buffer(text.size() + 1, 0xBEEF);
  match::TextCodes codes(text.c_str(), text.size(), buffer.data());
  while (codes.more()) EXPECT_EQ(codes.codes()[codes.ready()], 0);
  EXPECT_EQ(codes.ready(), codes.end());
  buffer.resize(codes.end());
  return buffer;
}

// The character boundaries of a text, read from its first byte on.
std::vector<bool> boundariesOf(const std::string& text) {
  std::vector<bool> starts(text.size() + 1, false);
  std::size_t k = 0;
  while (k < text.size()) {
    starts[k] = true;
    bool twoBytes = platform::is_sjis_lead(static_cast<unsigned char>(text[k]));
    if (twoBytes && k + 1 == text.size()) return starts;  // a lone lead byte: the text ends before it
    k += twoBytes ? 2 : 1;
  }
  starts[k] = true;
  return starts;
}

TEST(TextCodes, ReadsSingleAndDoubleByteCharactersByByteOffset) {
  EXPECT_EQ(codesOf(""), Codes{});
  EXPECT_EQ(codesOf("aあb"), (Codes{0x61, 0x2422, kTrail, 0x62}));
  EXPECT_EQ(codesOf("\xB1\x7F\xFD"), (Codes{0xB1, 0x7F, 0xFD}));  // half-width katakana, DEL, non-lead
  EXPECT_EQ(codesOf("表\\"), (Codes{0x493D, kTrail, 0x5C}));      // 0x5C after a lead byte belongs to it
  EXPECT_EQ(codesOf("a\x82"), Codes{0x61});                       // a lone lead byte is dropped
  EXPECT_EQ(codesOf("\x82\x82\x82"), (Codes{0x2362, kTrail}));    // the third one stands alone
  EXPECT_EQ(codesOf("\x82\x1F"), (Codes{0x2400, kTrail}));
  EXPECT_EQ(codesOf("\x82 "), (Codes{0x2401, kTrail}));           // any second byte but 0 pairs with a lead
}

TEST(TextCodes, ConvertsLongTextsInSteps) {
  std::string text;
  for (int k = 0; k < 100; ++k) text += "aあ";
  text += std::string(40, 'x');
  Codes codes = codesOf(text);
  ASSERT_EQ(codes.size(), 340u);
  for (std::size_t k = 0; k < 300; ++k) ASSERT_EQ(codes[k], k % 3 == 0 ? 0x61 : k % 3 == 1 ? 0x2422 : kTrail) << k;
  for (std::size_t k = 300; k < 340; ++k) ASSERT_EQ(codes[k], 'x') << k;
}

// A boundary found without converting the text up to it is a boundary of the
// text read from its start, whatever lies before it: runs of lead bytes, a
// second byte below 0x40, a lone lead byte at the end.
TEST(TextCodes, FindsBoundariesFarIntoATextWithoutConvertingUpToThem) {
  const std::string texts[] = {
      "abc",
      "あいうえお表示",
      "\x88\x9F\x88\x9F\x88\x9F" "a",  // 亜亜亜: second bytes that are lead bytes too
      "\x82 \x82!\x82\x82\x82",         // second bytes below 0x40, then a run of three lead bytes
      std::string(9, '\x88') + "N",
      "No.あNo.\x82No.",
  };
  for (const std::string& text : texts) {
    std::vector<bool> expected = boundariesOf(text);
    for (std::size_t at = 0; at <= text.size(); ++at) {
      std::vector<std::uint16_t> buffer(text.size() + 1);
      match::TextCodes codes(text.c_str(), text.size(), buffer.data());
      if (at > codes.end()) continue;
      ASSERT_EQ(codes.startsCharacter(at), expected[at]) << text << " at " << at;
      if (!expected[at] || at == codes.end()) continue;
      // Converting on from there gives the codes a conversion from the start gives.
      Codes whole = codesOf(text);
      codes.skipTo(std::max(at, codes.ready()));
      while (codes.more()) {
      }
      for (std::size_t k = at; k < codes.end(); ++k) ASSERT_EQ(buffer[k], whole[k]) << text << " from " << at;
    }
  }
}

TEST(CountCharacters, CountsDoubleByteCharactersOnce) {
  auto count = [](const std::string& text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    return match::countCharacters(bytes, bytes + text.size());
  };
  EXPECT_EQ(count(""), 0u);
  EXPECT_EQ(count("aあb"), 3u);
  EXPECT_EQ(count(std::string(100, 'x') + "あ" + std::string(40, 'y')), 141u);
  EXPECT_EQ(count("\x88\x9F\x88\x9F\x82 "), 3u);
  // Runs of lead bytes across the 64-byte steps of the count, against a
  // walk from character to character.
  std::uint64_t state = 88172645463325252ull;
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    std::size_t length = round % 300;
    for (std::size_t k = 0; k < length; ++k) {
      state ^= state << 13, state ^= state >> 7, state ^= state << 17;
      const unsigned char bytes[] = {'a', 0x82, 0x88, 0x9F, 0xE0, 0xFC, 0x40, 0x20, 0xA0};
      text += static_cast<char>(bytes[state % (round % 2 ? 9 : 3)]);
    }
    std::vector<bool> starts = boundariesOf(text);
    std::size_t end = text.size();
    while (!starts[end]) --end;
    std::size_t walked = 0;
    for (std::size_t k = 0; k < end; ++k) walked += starts[k];
    ASSERT_EQ(count(text.substr(0, end)), walked) << round;
  }
}

}  // namespace
