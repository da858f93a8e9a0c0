// The stored page names and the end command of the fetch.
#include "patrol/fetch.h"

#include <gtest/gtest.h>

#include <string>

#include "patrol/messages.h"
#include "patrol/settings.h"
#include "patrol/text_utils.h"

using namespace patrol;

namespace {

TEST(StoredPage, PrefixAndAtLeastEightCharacters) {
  struct Case {
    const char* outdir;
    const char* prefix;
    std::int64_t number;
    const char* path;  // null: does not fit
  } cases[] = {
      {"D:\\LOG\\", "ab", 57, "D:\\LOG\\ab000057.htm"},
      {"D:\\LOG\\", "", 57, "D:\\LOG\\00000057.htm"},
      {"D:\\LOG\\", "abcd", 12345, "D:\\LOG\\abcd12345.htm"},
      {"", "", 2147483647, "2147483647.htm"},
      {"", "記", 5, "記000005.htm"},
  };
  for (const Case& c : cases) {
    copy_text(bbs_settings.outdir, c.outdir);
    copy_text(bbs_settings.prefix, c.prefix);
    char path[81] = {};
    EXPECT_TRUE(stored_page_path(path, c.number));
    EXPECT_STREQ(path, c.path);
  }
  // 68 + 12 characters fit the 80 of a path; one more does not.
  std::string dir = std::string(67, 'd') + "\\";
  copy_text(bbs_settings.outdir, dir.c_str());
  copy_text(bbs_settings.prefix, "");
  char path[81] = {};
  EXPECT_TRUE(stored_page_path(path, 1));
  EXPECT_FALSE(stored_page_path(path, 123456789));
  clear_bbs_settings();
}

TEST(EndCommand, ExpansionThatDoesNotFitIsReported) {
  clear_message_colours();
  char command[end_command_capacity] = "echo %f %f";
  testing::internal::CaptureStderr();
  EXPECT_EQ(expand_end_command(command, sizeof command, "%f", std::string(61, 'p').c_str()), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "ENDCMD が実行できませんでした: 127 バイトを超えます\n");
  EXPECT_STREQ(command, "echo %f %f");
  EXPECT_EQ(expand_end_command(command, sizeof command, "%f", std::string(60, 'p').c_str()), 2);  // 127 characters
}

}  // namespace
