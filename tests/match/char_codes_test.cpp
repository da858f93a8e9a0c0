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

TEST(IsLeadByte, CoversBothRanges) {
  for (unsigned b = 0; b < 256; ++b) {
    bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    EXPECT_EQ(platform::is_sjis_lead(static_cast<unsigned char>(b)), lead) << b;
  }
}

// Every code of the text, fetched the way the search does, a few at a time.
std::vector<std::uint16_t> codesOf(const char* text, std::size_t capacity = 64) {
  std::vector<std::uint16_t> buffer(capacity, 0xBEEF);
  match::TextCodes codes(text, buffer.data(), capacity);
  if (!codes.fits()) return {0xFFFF};
  while (codes.more()) EXPECT_EQ(codes.codes()[codes.ready()], 0);
  EXPECT_FALSE(codes.more());
  return std::vector<std::uint16_t>(buffer.begin(), buffer.begin() + static_cast<long>(codes.ready()));
}

TEST(TextCodes, ReadsSingleAndDoubleByteCharacters) {
  using V = std::vector<std::uint16_t>;
  EXPECT_EQ(codesOf(""), V{});
  EXPECT_EQ(codesOf("aあb"), (V{0x61, 0x2422, 0x62}));
  EXPECT_EQ(codesOf("\xB1\x7F\xFD"), (V{0xB1, 0x7F, 0xFD}));  // half-width katakana, DEL, non-lead
  EXPECT_EQ(codesOf("表\\"), (V{0x493D, 0x5C}));                // 0x5C after a lead byte belongs to it
  EXPECT_EQ(codesOf("a\x82"), V{0x61});                          // a lone lead byte is dropped
  EXPECT_EQ(codesOf("\x82\x1F"), V{0x2400});
}

TEST(TextCodes, ConvertsLongTextsInSteps) {
  std::string text;
  for (int k = 0; k < 100; ++k) text += "aあ";
  std::vector<std::uint16_t> codes = codesOf(text.c_str(), 512);
  ASSERT_EQ(codes.size(), 200u);
  for (std::size_t k = 0; k < codes.size(); ++k) ASSERT_EQ(codes[k], k % 2 ? 0x2422 : 0x61) << k;
}

TEST(TextCodes, RefusesTextsOfCapacityBytesOrMore) {
  using V = std::vector<std::uint16_t>;
  EXPECT_EQ(codesOf("abc", 4), (V{0x61, 0x62, 0x63}));
  EXPECT_EQ(codesOf("abcd", 4), V{0xFFFF});
  EXPECT_EQ(codesOf("あい", 5), (V{0x2422, 0x2424}));
  EXPECT_EQ(codesOf("あい", 4), V{0xFFFF});
}

}  // namespace
