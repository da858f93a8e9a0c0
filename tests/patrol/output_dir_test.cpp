/*
 * Runs check_output_dir and make_dir_path on a scratch directory and compares the return value,
 * the path left in the caller's buffer, the text on stderr and the entries made on disk. The
 * fixture makes the scratch directory current and maps drive D: to its subdirectory d, so relative
 * and D: paths both end up inside it. Messages are compared whole, which is why the colours are
 * cleared first.
 */
#include "patrol/output_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "patrol/messages.h"
#include "tests/support/files.h"

using namespace patrol;

namespace {

using testing_support::file_exists;
using testing_support::ScratchDir;

struct Checked {
  int result;
  std::string dir, err;
};

// The checked function can add a backslash in place, so it gets a writable copy with room for it:
// at most 80 characters, one backslash and the terminator make 82.
Checked check(const std::string& text) {
  char dir[82] = {};
  text.copy(dir, 80);
  testing::internal::CaptureStderr();
  int result = check_output_dir(dir);
  return {result, dir, testing::internal::GetCapturedStderr()};
}

class OutputDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    clear_message_colours();
    setenv("DOS_DRIVE_D", (dir_ / "d").c_str(), 1);
    mkdir((dir_ / "d").c_str(), 0700);
  }
  // The working directory and the drive variable belong to the whole process, so both are put back
  // for the tests that follow.
  void TearDown() override {
    unsetenv("DOS_DRIVE_D");
    ASSERT_EQ(chdir(old_), 0);
    free(old_);
  }
  ScratchDir dir_;
  char* old_ = nullptr;
};

TEST_F(OutputDirTest, ExistingCreatedAndRefused) {
  // A plain file: accepted as D:\FILE itself, but no directory can be made below it.
  testing_support::write_file(dir_ / "d/FILE", "");
  mkdir((dir_ / "OUT").c_str(), 0700);
  struct Case {
    std::string text;
    int result;
    std::string dir, err;
  } cases[] = {
      {"OUT\\", 0, "OUT\\", ""},
      {"NEW", 0, "NEW\\", "ディレクトリを作成しました: NEW\n"},
      {"D:\\", 0, "D:\\", ""},
      // A drive not mapped says which variable would map it.
      {"E:\\", -1, "E:\\", "無効なドライブです: E:\\\nドライブ E: は割り当てられていません (DOS_DRIVE_E で割り当てます)\n"},
      {"D:\\A\\B\\", 0, "D:\\A\\B\\", "ディレクトリを作成しました: D:\\A\\B\n"},
      {"D:\\FILE", 0, "D:\\FILE\\", ""},  // any entry counts
      {"D:\\FILE\\X", -1, "D:\\FILE\\X", "ディレクトリが作成出来ません: D:\\FILE\\X\n"},
      {"E:\\LOG", -1, "E:\\LOG",
       "ディレクトリが作成出来ません: E:\\LOG\nドライブ E: は割り当てられていません (DOS_DRIVE_E で割り当てます)\n"},
      // A name ending in 表 (0x95 0x5C) keeps its last byte and gets a backslash.
      {"\x95\x5c", 0, "\x95\x5c\\", "ディレクトリを作成しました: \x95\x5c\n"},
  };
  for (const Case& c : cases) {
    Checked got = check(c.text);
    EXPECT_EQ(got.result, c.result) << c.text;
    EXPECT_EQ(got.dir, c.dir) << c.text;
    EXPECT_EQ(got.err, c.err) << c.text;
  }
  EXPECT_TRUE(file_exists(dir_ / "d/A/B"));
  EXPECT_TRUE(file_exists(dir_ / "\xE8\xA1\xA8"));  // 表 in UTF-8, the host's names
}

TEST_F(OutputDirTest, AbsolutePathsAndTheRoot) {
  std::string abs = dir_.path();
  for (char& c : abs)
    if (c == '/') c = '\\';
  Checked got = check(abs + "\\X\\Y");
  EXPECT_EQ(got.result, 0);
  EXPECT_EQ(got.dir, abs + "\\X\\Y\\");
  EXPECT_TRUE(file_exists(dir_ / "X/Y"));
  // The root already ends in a backslash, so none is added.
  got = check("\\");
  EXPECT_EQ(got.result, 0);
  EXPECT_EQ(got.dir, "\\");
}

TEST_F(OutputDirTest, MakeDirPathLeavesWhatItMade) {
  EXPECT_EQ(make_dir_path("P\\Q\\R"), 0);
  EXPECT_TRUE(file_exists(dir_ / "P/Q/R"));
  testing_support::write_file(dir_ / "P/F", "");
  EXPECT_EQ(make_dir_path("P\\S\\F\\T"), 0);  // F here is a new directory under S
  EXPECT_EQ(make_dir_path("P\\F\\T"), -1);
  unsigned attributes = 0;
  EXPECT_EQ(get_file_attributes("P\\Q", &attributes), 0);
  // 0x10 is the DOS attribute bit for a directory.
  EXPECT_TRUE(attributes & 0x10);
  EXPECT_NE(get_file_attributes("P\\none", &attributes), 0);
}

}  // namespace
