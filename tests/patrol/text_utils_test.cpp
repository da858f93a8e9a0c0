#include "patrol/text_utils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace patrol;

namespace {

// C:\表\X.EXE, with 表 as 0x95 0x5C.
const char path_with_hyo[] = "C:\\\x95\x5c\\X.EXE";

TEST(SjisSearch, SecondByteBackslashIsNeverASeparator) {
  EXPECT_EQ(sjis_find_last_char(path_with_hyo, '\\'), path_with_hyo + 5);
  EXPECT_EQ(sjis_find_char(path_with_hyo, '\\'), path_with_hyo + 2);
  EXPECT_EQ(sjis_byte_kind(path_with_hyo, 3), 1);
  EXPECT_EQ(sjis_byte_kind(path_with_hyo, 4), 2);
  EXPECT_EQ(sjis_byte_kind(path_with_hyo, 5), 0);
  // A text ending in 表 has no backslash at all.
  EXPECT_EQ(sjis_find_char("A\x95\x5c", '\\'), nullptr);
}

TEST(SjisSearch, EndsInBackslash) {
  EXPECT_TRUE(ends_in_backslash("D:\\LOG\\"));
  EXPECT_TRUE(ends_in_backslash("\\"));
  EXPECT_FALSE(ends_in_backslash("D:\\LOG"));
  EXPECT_FALSE(ends_in_backslash(""));
  EXPECT_FALSE(ends_in_backslash("A\x95\x5c"));  // 表
  EXPECT_TRUE(ends_in_backslash("A\x95\x5c\\"));
}

TEST(SjisSearch, EdgesOfTheText) {
  EXPECT_EQ(sjis_find_char("", '\\'), nullptr);
  EXPECT_EQ(sjis_find_last_char("", '\\'), nullptr);
  EXPECT_EQ(sjis_byte_kind("", 0), -1);
  EXPECT_EQ(sjis_byte_kind("ab", 2), -1);
  EXPECT_EQ(sjis_byte_kind("ab", -1), -1);
  // A broken double-byte character at the end: the lead byte is kind 1 and
  // the searches stop at the terminator.
  EXPECT_EQ(sjis_byte_kind("a\x82", 1), 1);
  EXPECT_EQ(sjis_find_last_char("a.\x82", '.'), sjis_find_char("a.\x82", '.'));
  // A byte after a lead byte that is no second byte is a character itself.
  EXPECT_EQ(sjis_byte_kind("\x82\x3b", 1), 0);
  EXPECT_NE(sjis_find_char("\x82;", ';'), nullptr);
  // The terminator is never found.
  EXPECT_EQ(sjis_find_char("abc", '\0'), nullptr);
}

TEST(CopyText, CountsAndOverlaps) {
  char buf[32];
  copy_text_n(buf, "ABCDEF", 4);
  EXPECT_STREQ(buf, "ABCD");
  copy_text_n(buf, "ABCDEF", 0);
  EXPECT_STREQ(buf, "");
  copy_text_n(buf, "AB", 10);
  EXPECT_STREQ(buf, "AB");

  std::strcpy(buf, "0123456789");
  copy_text(buf + 2, buf);  // target behind the source
  EXPECT_STREQ(buf, "010123456789");
  std::strcpy(buf, "0123456789");
  copy_text(buf, buf + 3);  // target before the source
  EXPECT_STREQ(buf, "3456789");
  std::strcpy(buf, "0123456789");
  copy_text_n(buf + 1, buf, 5);
  EXPECT_STREQ(buf, "001234");

  std::strcpy(buf, "D:\\LOG");
  append_text(buf, "\\");
  EXPECT_STREQ(buf, "D:\\LOG\\");
}

}  // namespace
