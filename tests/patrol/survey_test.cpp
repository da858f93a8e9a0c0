// The scan of an index page for the highest message number.
#include "patrol/survey.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/files.h"

using namespace patrol;

namespace {

using testing_support::ScratchDir;
using testing_support::write_file;

// Stores the page in a file of its own, since the scan reads through a TextReader. The default key
// is a pattern in which the backslash makes the full stop literal.
std::int32_t scan(const std::string& page, const char* key = "No\\.") {
  ScratchDir dir;
  write_file(dir / "_HTML_.$$$", page);
  platform::TextReader reader;
  EXPECT_TRUE(reader.open((dir / "_HTML_.$$$").c_str()));
  return scan_index_page(reader, key);
}

TEST(Survey, HighestNumberOverEveryLinePiece) {
  // Long lines are searched in pieces of 255 characters, each for itself. After 250 x and "No."
  // only two digits fit, so 1234567 reads as 12, and the rest has no key before it. With 270 x the
  // key lies wholly in the second piece and 77 is found.
  struct Case {
    const char* what;
    std::string page;
    std::int32_t highest;
  } cases[] = {
      {"largest wins", "<li>No.118</li>\n<li>No.120</li>\n<li>No.119</li>\n", 120},
      {"largest first", "No.120\r\nNo.118\r\n", 120},
      {"only the first match of a piece", "No.5 No.9\n", 5},
      {"markup and Japanese before the digits", "No.<b>記事番号</b> 987\n", 987},
      {"no digit behind the key in its piece", "No.\n120\n", 0},
      {"key in the second piece of a long line", std::string(270, 'x') + "No.77" + std::string(25, 'y') + "\n", 77},
      {"a piece ends the number", std::string(250, 'x') + "No.1234567\n", 12},
      {"no match", "<html>nothing</html>\n", 0},
      {"only zeros", "No.0 \nNo.000\n", 0},
      {"Ctrl-Z ends the page", "No.3\n\x1aNo.9\n", 3},
      {"a 0 byte ends the text of its piece", std::string("x\0No.5\nNo.3\n", 12), 3},
      {"32-bit edge", "No.2147483647\nNo.5\n", 2147483647},
      // Beyond 32 bits the number wraps round: 2^32 + 7 reads as 7, and a
      // wrapped negative number never wins.
      {"wrap-around", "No.4294967303\n", 7},
      {"wrapped negative", "No.2147483648\nNo.3\n", 3},
  };
  for (const Case& c : cases) EXPECT_EQ(scan(c.page), c.highest) << c.what;
}

// Compiles the key in webpatrol's own pattern dialect and applies it to a single piece, without
// any file.
std::int32_t number_after_key(const char* piece, const char* key) {
  return number_after_match(piece, std::strlen(piece), match::CompiledPattern(key, PatternDialect::webpatrol));
}

// Digits before the key are passed over, the first match decides, and 0 means no match.
TEST(Survey, NumberAfterKeyInOnePiece) {
  EXPECT_EQ(number_after_key("番号：12 番号：99", "番号："), 12);
  EXPECT_EQ(number_after_key("abc", "番号"), 0);
  EXPECT_EQ(number_after_key("id=3 no=4", "no="), 4);
}

}  // namespace
