// The substitution of the "%%%" marker and the request files of a board.
#include "patrol/requests.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "patrol/settings.h"
#include "patrol/text_utils.h"
#include "tests/support/files.h"

using namespace patrol;

namespace {

using testing_support::read_file;
using testing_support::ScratchDir;

// The result is the number of replacements, or -1 when the text would not fit. The length must
// stay below the capacity, which leaves room for the terminator: with capacity 9, "%f%f" grows
// from 4 to 6 to 8 and fits, while "%f%f%f" would grow from 6 to 9 and is refused unchanged.
TEST(SubstituteAll, ReplacesEveryOccurrenceWithinTheCapacity) {
  struct Case {
    std::string text;
    std::size_t capacity;
    const char* pattern;
    const char* replacement;
    int result;
    std::string after;
  } cases[] = {
      {"http://b/?no=%%%", 256, "%%%", "57", 1, "http://b/?no=57"},
      {"id=%%%&next=%%%", 256, "%%%", "8", 2, "id=8&next=8"},
      {"?n=%%%%", 256, "%%%", "8", 1, "?n=8%"},
      {"no marker", 256, "%%%", "8", 0, "no marker"},
      // Inserted text is never searched again.
      {"%f", 256, "%f", "a%fb", 1, "a%fb"},
      {"x%%%", 256, "%%%", "", 1, "x"},
      // The capacity test comes before any search.
      {std::string(255, 'a'), 256, "%f", "abc", -1, std::string(255, 'a')},
      {std::string(254, 'a'), 256, "%f", "abc", 0, std::string(254, 'a')},
      // A result of 255 characters fits, 256 do not.
      {std::string(250, 'a') + "%f", 256, "%f", "abcde", 1, std::string(250, 'a') + "abcde"},
      {std::string(251, 'a') + "%f", 256, "%f", "abcde", -1, std::string(251, 'a') + "%f"},
      // Each further occurrence must fit as well; the text stays as it was.
      {"%f%f%f", 9, "%f", "abc", -1, "%f%f%f"},
      {"%f%f", 9, "%f", "abcd", 2, "abcdabcd"},
  };
  for (const Case& c : cases) {
    // Larger than the capacities passed below, so the limit under test is the argument and not the
    // array.
    char buffer[300];
    copy_text(buffer, c.text.c_str());
    EXPECT_EQ(substitute_all(buffer, c.capacity, c.pattern, c.replacement), c.result) << c.text;
    EXPECT_EQ(std::string(buffer), c.after) << c.text;
  }
}

class MessageRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    copy_text(files_.request_body, (dir_ / "_REQBOD_.$$$").c_str());
    // Heap copies, because these fields are released with free(), as TooLongUri does before it
    // sets another one.
    bbs_settings.url = strdup("http://b/");
    bbs_settings.request_url = strdup("http://b/?no=%%%");
  }
  void TearDown() override { clear_bbs_settings(); }

  // Returns what the call printed and leaves the address in uri_ for the test to read. The check
  // is an EXPECT because ASSERT macros need a function returning void.
  std::string build(const char* number, int expected) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(build_message_request(files_, number, uri_), expected);
    return testing::internal::GetCapturedStderr();
  }

  ScratchDir dir_;
  WorkFiles files_{};
  char uri_[request_capacity] = {};
};

// SetUp gives no request text, so only the address is built and no body file appears.
TEST_F(MessageRequestTest, GetLeavesTheBodyFileAlone) {
  EXPECT_EQ(build("57", 0), "");
  EXPECT_STREQ(uri_, "http://b/?no=57");
  EXPECT_FALSE(testing_support::file_exists(files_.request_body));
}

TEST_F(MessageRequestTest, PostWritesTheBodyWithoutLineEnd) {
  bbs_settings.request = strdup("id=%%%&next=%%%");
  EXPECT_EQ(build("8", 0), "");
  EXPECT_EQ(read_file(files_.request_body), "id=8&next=8");
  EXPECT_STREQ(uri_, "http://b/?no=8");
}

// 253 characters plus "12345" make 258, too long for the request text, and none of it may reach
// the file.
TEST_F(MessageRequestTest, TooLongBodyLeavesItEmpty) {
  bbs_settings.request = strdup((std::string(253, 'a') + "%%%").c_str());
  EXPECT_EQ(build("12345", -1), "リクエスト文字列作成に失敗しました\n");
  EXPECT_EQ(read_file(files_.request_body), "");
}

// 254 characters plus "99" make 256, one more than a capacity of 256 can hold beside the
// terminator.
TEST_F(MessageRequestTest, TooLongUri) {
  free(bbs_settings.request_url);
  bbs_settings.request_url = strdup((std::string(254, 'a') + "%%%").c_str());
  EXPECT_EQ(build("99", -1), "URL作成に失敗しました\n");
}

// The directory "missing" is not there, so the open fails, and the message repeats the path as it
// was given.
TEST_F(MessageRequestTest, UnwritableBodyFile) {
  bbs_settings.request = strdup("id=%%%");
  copy_text(files_.request_body, (dir_ / "missing\\_REQBOD_.$$$").c_str());
  EXPECT_EQ(build("1", -1), "ワークファイルがオープンできません: " + std::string(files_.request_body) + "\n");
}

// The file is compared byte for byte, so the CR LF at the end of the line counts.
TEST(RequestHeader, OneFormLine) {
  ScratchDir dir;
  std::string path = dir / "_REQHED_.$$$";
  EXPECT_EQ(write_request_header(path.c_str()), 0);
  EXPECT_EQ(read_file(path), "Content-Type: application/x-www-form-urlencoded\r\n");
  testing::internal::CaptureStderr();
  std::string bad = dir / "none\\_REQHED_.$$$";
  EXPECT_EQ(write_request_header(bad.c_str()), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "ワークファイルがオープンできません: " + bad + "\n");
}

}  // namespace
