#include "platform/text_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace {

using testing_support::read_file;
using testing_support::ScratchDir;
using testing_support::write_file;

std::vector<std::string> lines_of(const std::string& path) {
  platform::TextReader in;
  EXPECT_TRUE(in.open(path.c_str()));
  std::vector<std::string> lines;
  char buf[256];
  while (in.read_line(buf, sizeof buf)) lines.push_back(buf);
  return lines;
}

TEST(TextStream, ReadingDropsCarriageReturnsAndStopsAtCtrlZ) {
  ScratchDir dir;
  write_file(dir / "a", "one\r\ntw\ro\r\n\r\nlast");
  EXPECT_EQ(lines_of(dir / "a"), (std::vector<std::string>{"one\n", "two\n", "\n", "last"}));
  write_file(dir / "b", "x\n\x1ay\n");
  EXPECT_EQ(lines_of(dir / "b"), (std::vector<std::string>{"x\n"}));
  // A line of 300 characters arrives as 255 and the rest.
  write_file(dir / "c", std::string(300, 'a') + "\n");
  EXPECT_EQ(lines_of(dir / "c"), (std::vector<std::string>{std::string(255, 'a'), std::string(45, 'a') + "\n"}));
  write_file(dir / "d", "");
  EXPECT_TRUE(lines_of(dir / "d").empty());
}

// The reader tells where the Ctrl-Z that ended the text stands in the file,
// in the first chunk it reads or a later one, by lines or by characters.
TEST(TextStream, ReadingTellsWhereACtrlZEndedTheText) {
  ScratchDir dir;
  for (std::size_t at : {std::size_t{0}, std::size_t{5}, std::size_t{8191}, std::size_t{8192}, std::size_t{20000}}) {
    SCOPED_TRACE(at);
    write_file(dir / "z", std::string(at, 'a') + "\x1a" + "rest\n");
    platform::TextReader lines, characters;
    ASSERT_TRUE(lines.open((dir / "z").c_str()));
    ASSERT_TRUE(characters.open((dir / "z").c_str()));
    char buf[256];
    while (lines.read_line(buf, sizeof buf)) {
    }
    EXPECT_EQ(lines.ctrl_z_offset(), static_cast<std::int64_t>(at));
    while (characters.get() >= 0) {
    }
    EXPECT_EQ(characters.ctrl_z_offset(), static_cast<std::int64_t>(at));
  }
  write_file(dir / "plain", "no end mark\n");
  platform::TextReader in;
  ASSERT_TRUE(in.open((dir / "plain").c_str()));
  while (in.get() >= 0) {
  }
  EXPECT_EQ(in.ctrl_z_offset(), -1);
}

// The length a read gives is the piece's strlen: a 0 byte of the file ends
// the text of its piece, wherever it stands in the chunks the file is read
// in, and what follows it in the line stays in the piece.
TEST(TextStream, ReadingGivesTheLengthOfEachPiece) {
  ScratchDir dir;
  std::string raw = std::string("ab\0cd\n\0x\r\nplain\n", 17);
  raw += std::string(8191 - raw.size(), 'a');
  raw += std::string("\0\0", 2) + "b\n" + std::string(300, 'c') + '\0' + "\n";  // 0 bytes at 8191 and 8192
  write_file(dir / "z", raw);
  // The pieces as a 256-byte buffer takes them: CRs dropped, at most 255
  // bytes, a line feed ending a piece.
  std::string text;
  for (char c : raw)
    if (c != '\r') text += c;
  std::vector<std::size_t> expected;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = std::min(text.find('\n', at) + 1, at + 255);
    expected.push_back(std::strlen(text.substr(at, end - at).c_str()));
    at = end;
  }
  platform::TextReader in;
  ASSERT_TRUE(in.open((dir / "z").c_str()));
  char buf[256];
  std::vector<std::size_t> lengths;
  for (std::size_t length; in.read_line(buf, sizeof buf, &length);) {
    EXPECT_EQ(length, std::strlen(buf));
    lengths.push_back(length);
  }
  EXPECT_EQ(lengths, expected);
  EXPECT_EQ(lengths[0], 2u);  // "ab"
  EXPECT_EQ(lengths[1], 0u);  // "\0x\n"
}

TEST(TextStream, WritingTurnsLineFeedsIntoCrLf) {
  ScratchDir dir;
  platform::TextWriter out;
  ASSERT_TRUE(out.create((dir.path() + "/w").c_str()));
  EXPECT_TRUE(out.put("a\nb"));
  EXPECT_TRUE(out.printf("%s%ld\n", "\n", 5L));
  EXPECT_TRUE(out.put(std::string(70000, 'z').c_str()));  // more than one buffer
  EXPECT_TRUE(out.close());
  EXPECT_EQ(read_file(dir / "w"), "a\r\nb\r\n5\r\n" + std::string(70000, 'z'));
}

TEST(TextStream, MissingFileAndDirectory) {
  ScratchDir dir;
  platform::TextReader in;
  EXPECT_FALSE(in.open((dir.path() + "/none").c_str()));
  EXPECT_FALSE(in.open(dir.path().c_str()));
  platform::TextWriter out;
  EXPECT_FALSE(out.create((dir.path() + "/no/such/dir").c_str()));
}

}  // namespace
