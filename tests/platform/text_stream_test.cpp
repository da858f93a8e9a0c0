#include "platform/text_stream.h"

#include <gtest/gtest.h>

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
