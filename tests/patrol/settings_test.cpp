/*
 * Writes small configuration files to a scratch directory and checks what load_settings returns,
 * prints and leaves in bbs_settings, then where locate_settings_file finds such a file. The
 * settings, the two flags and the colour strings are globals, so the fixture resets them before
 * each test. Between loads of one test only bbs_settings is cleared; flags and colours carry over,
 * and the colour tests depend on that.
 */
#include "patrol/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "patrol/messages.h"
#include "platform/path.h"
#include "tests/support/files.h"

using namespace patrol;

namespace {

using testing_support::ScratchDir;
using testing_support::write_file;

struct Loaded {
  int result;
  std::string err;
};

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    settings_path_found = false;
    // While this is set, a load takes the colour keys; a later load leaves the colours alone
    // unless a test sets it again.
    colours_pending = true;
    clear_message_colours();
    clear_bbs_settings();
  }
  void TearDown() override {
    clear_bbs_settings();
    ASSERT_EQ(chdir(old_cwd_), 0);
    free(old_cwd_);
  }
  // Loads board n from a configuration file with the given text, found in
  // the current directory.
  Loaded load(const std::string& ini, short n) {
    write_file(dir_ / "webpatrol.INI", ini);
    clear_bbs_settings();
    testing::internal::CaptureStderr();
    // The program's directory does not exist, so only the file in the current directory can be
    // found, by the program's name plus ".INI".
    int result = load_settings("\\nowhere\\webpatrol", ".INI", n);
    return {result, testing::internal::GetCapturedStderr()};
  }

  ScratchDir dir_;
  char* old_cwd_ = nullptr;
};

// The least a section needs: URL, MAXNO_KEY and one of REQUEST and REQUEST_URL. Tests append
// further lines to it.
const std::string board = "URL=http://x/\nMAXNO_KEY=No\\.\nREQUEST_URL=http://x/?no=%%%\n";

TEST_F(SettingsTest, BoardSectionsAreTellApartByTheirWholeNumber) {
  // Both orders are tried, because a comparison of the first characters only would take "@10" for
  // board 1 when it comes first.
  for (const std::string ini : {"@1 first\nURL=one\nMAXNO_KEY=k\nREQUEST=r\n@10 tenth\nURL=ten\nMAXNO_KEY=k\nREQUEST=r\n",
                                "@10 tenth\nURL=ten\nMAXNO_KEY=k\nREQUEST=r\n@1\nURL=one\nMAXNO_KEY=k\nREQUEST=r\n"}) {
    ASSERT_EQ(load(ini, 1).result, 0) << ini;
    EXPECT_STREQ(bbs_settings.url, "one");
    ASSERT_EQ(load(ini, 10).result, 0);
    EXPECT_STREQ(bbs_settings.url, "ten");
    EXPECT_EQ(load(ini, 100).err, "100 番の設定項目がありません\n");
  }
}

TEST_F(SettingsTest, ValuesAndDefaults) {
  // Blanks, tabs and equals signs between key and value are skipped and the line end is dropped,
  // but the blank at the end and the "; note" belong to the value. PREFIX is cut to four
  // characters, LASTNO stops at the bracket and gives 120, and READMAX, not given, becomes 100.
  Loaded l = load("; comment\n# another\n\n@3\r\nURL = =\thttp://a/b ; note \r\nMAXNO_KEY=No\\.\n"
                  "REQUEST=id=%%%\nPREFIX=ABCDEF\nLASTNO=120(150)\nENDCMD=echo %n\n", 3);
  ASSERT_EQ(l.result, 0) << l.err;
  EXPECT_EQ(l.err, "");
  EXPECT_STREQ(bbs_settings.url, "http://a/b ; note ");
  EXPECT_STREQ(bbs_settings.request, "id=%%%");
  EXPECT_STREQ(bbs_settings.request_url, "http://a/b ; note ");  // a copy of URL
  EXPECT_NE(bbs_settings.request_url, bbs_settings.url);
  EXPECT_EQ(bbs_settings.index_param, nullptr);
  EXPECT_STREQ(bbs_settings.prefix, "ABCD");
  EXPECT_EQ(bbs_settings.lastno, 120);
  EXPECT_EQ(bbs_settings.readmax, 100);
  EXPECT_STREQ(bbs_settings.endcmd, "echo %n");
  EXPECT_STREQ(bbs_settings.outdir, "");

  // "URLS=x" matches the key URL, so the value starts at the S. It also replaces "later" from the
  // line before it. Text without digits reads as 0, and a negative READMAX is kept.
  ASSERT_EQ(load("@3\nURLS = x\nMAXNO_KEY=k\nREQUEST_URL=u\nLASTNO=abc\nREADMAX=-5\nURL=later\nURLS=x\n", 3).result, 0);
  EXPECT_STREQ(bbs_settings.url, "S=x");  // keys match as prefixes; the later line wins
  EXPECT_EQ(bbs_settings.request, nullptr);
  EXPECT_EQ(bbs_settings.lastno, 0);
  EXPECT_EQ(bbs_settings.readmax, -5);

  // Numbers beyond their type stop at its bound instead of wrapping.
  ASSERT_EQ(load("@3\n" + board + "LASTNO=99999999999\nREADMAX=70000\n", 3).result, 0);
  EXPECT_EQ(bbs_settings.lastno, 2147483647);
  EXPECT_EQ(bbs_settings.readmax, 32767);
}

// One unknown line fails the load even if the section is otherwise complete, and keys must match
// in case and start in the first column. The next "@" line, a line with only a full stop, or
// Ctrl-Z ends the reading, so required keys after it count as not set. A 0 byte ends its value.
TEST_F(SettingsTest, FaultsOfASection) {
  struct Case {
    std::string ini;
    std::string err;
  } cases[] = {
      {"@1\n" + board + "url=x\n", "未知の設定項目があります: url=x\n"},
      {"@1\n" + board + " URL=x\n", "未知の設定項目があります:  URL=x\n"},
      {"@1\n" + board + "MSG_COL=3\n", "未知の設定項目があります: MSG_COL=3\n"},
      {"@1\nURL=\nMAXNO_KEY=k\nREQUEST=r\n", "1 番の設定内容に不備があります: URL を設定してください。\n"},
      {"@1\n@2\n" + board, "1 番の設定内容に不備があります: URL を設定してください。\n"},
      {"@1\nURL=u\nREQUEST=r\n", "1 番の設定内容に不備があります: MAXNO_KEY を設定してください。\n"},
      {"@1\nURL=u\nMAXNO_KEY=k\n",
       "1 番の設定内容に不備があります: REQUEST と REQUEST_URL のどちらか一方は設定が必要です。\n"},
      {".\n@1\n" + board, "1 番の設定項目がありません\n"},
      {"@1\n" + board + ".", "未知の設定項目があります: .\n"},  // no newline: not the end line
      {"@1\n" + board + std::string(255, 'U') + "RL=x\n",
       "未知の設定項目があります: " + std::string(255, 'U') + "\n"},  // a long line comes in pieces
      {"@1\nURL=u\n\x1a" + board, "1 番の設定内容に不備があります: MAXNO_KEY を設定してください。\n"},
      {std::string("@1\nURL=u\nMAXNO_KEY=\x01\x02\xff") + '\0' + "zz\nREQUEST=r\n", ""},
  };
  for (const Case& c : cases) {
    Loaded l = load(c.ini, 1);
    EXPECT_EQ(l.err, c.err) << c.ini;
    // An empty expected message stands for a load that succeeds.
    EXPECT_EQ(l.result, c.err.empty() ? 0 : -1) << c.ini;
  }
}

// Lines ahead of the wanted section are not checked; the same lines inside it are faults.
TEST_F(SettingsTest, KeysBeforeTheSectionArePassedOver) {
  EXPECT_EQ(load("url=x\n URL=y\n@1\n" + board, 1).result, 0);
  EXPECT_EQ(load("", 1).err, "1 番の設定項目がありません\n");
}

TEST_F(SettingsTest, ColoursComeFromTheLinesBeforeTheFirstBoardsSection) {
  // The ERR keys stand inside section 2, yet a load of board 1 takes them, since that section
  // comes before its own. Colour 3 gives 30 + 3 - 1 = 32 and attribute 1 gives 0; for errors,
  // colour 2 gives 31 and attribute 2 gives 7.
  const std::string ini = "MSG_COL=3\nMSG_ATR=1\n@2\nERR_MSG_COL = 2\nERR_MSG_ATR=2\n" + board +
                          "@1\n" + board + "bad\n";
  Loaded l = load(ini, 1);
  EXPECT_EQ(l.err, "\x1b[7;31m未知の設定項目があります: bad\x1b[0;37m\n");
  EXPECT_STREQ(msg_colour_on, "\x1b[0;32m");
  EXPECT_STREQ(msg_colour_off, "\x1b[0;37m");
  // A later load no longer reads them and leaves them as they are.
  EXPECT_EQ(load("MSG_COL=5\nMSG_ATR=2\n@2\n" + board, 2).result, 0);
  EXPECT_STREQ(msg_colour_on, "\x1b[0;32m");
}

TEST_F(SettingsTest, InvalidColourNumbersLeaveMessagesPlain) {
  // A number out of range or a missing attribute drops the message colour only; the error pair is
  // judged by itself and stays in force.
  for (const char* keys : {"MSG_COL=9\nMSG_ATR=1\n", "MSG_COL=3\nMSG_ATR=0\n", "MSG_COL=3\n", "MSG_COL=-1\nMSG_ATR=3\n"}) {
    // Without this only the first round would read the colour keys.
    colours_pending = true;
    clear_message_colours();
    ASSERT_EQ(load(std::string(keys) + "ERR_MSG_COL=1\nERR_MSG_ATR=1\n@1\n" + board, 1).result, 0);
    EXPECT_STREQ(msg_colour_on, "") << keys;
    EXPECT_STREQ(err_colour_on, "\x1b[0;30m");
  }
}

TEST_F(SettingsTest, OutputDirectoryIsMadeAndMustFit) {
  Loaded l = load("@1\n" + board + "OUTDIR=LOG\\1\n", 1);
  ASSERT_EQ(l.result, 0) << l.err;
  EXPECT_EQ(l.err, "ディレクトリを作成しました: LOG\\1\n");
  EXPECT_STREQ(bbs_settings.outdir, "LOG\\1\\");
  EXPECT_TRUE(testing_support::file_exists(dir_ / "LOG/1"));

  // 79 characters get a backslash, and 79 with their own backslash get none, so both come to 80.
  // With the "e" it would be 81, which is refused before any directory is made.
  const std::string longest(79, 'd');  // 79 characters and the backslash fit
  EXPECT_EQ(load("@1\n" + board + "OUTDIR=" + longest + "\n", 1).result, 0);
  EXPECT_EQ(load("@1\n" + board + "OUTDIR=" + longest + "\\\n", 1).result, 0);
  l = load("@1\n" + board + "OUTDIR=" + longest + "e\n", 1);
  EXPECT_EQ(l.result, -1);
  EXPECT_EQ(l.err, "OUTDIR が長すぎます (80 文字まで): " + longest + "e\n");
  EXPECT_FALSE(testing_support::file_exists(dir_ / (longest + "e")));
}

TEST_F(SettingsTest, MissingFile) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(load_settings("\\nowhere\\webpatrol", ".INI", 1), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "設定ファイルが見つかりません！\n");
}

TEST(LocateSettingsFile, NameAndPlace) {
  ScratchDir dir;
  char* old = getcwd(nullptr, 0);
  ASSERT_EQ(mkdir((dir / "prog.d").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((dir / "cwd").c_str(), 0700), 0);
  ASSERT_EQ(chdir((dir / "cwd").c_str()), 0);
  char dos_path[platform::host_path_capacity];
  // The program path is expected in DOS form, so the host's path is converted before names are
  // joined to it.
  ASSERT_TRUE(platform::to_dos_path(dir.path().c_str(), dos_path, sizeof dos_path));
  const std::string dos_dir = dos_path;
  char path[80];

  // Beside the program: its name with ".INI"; a full stop in a directory
  // name is no extension.
  write_file(dir / "prog.d/webpatrol.INI", "");
  std::string program = dos_dir + "\\prog.d\\webpatrol";
  ASSERT_EQ(locate_settings_file(path, ".INI", program.c_str()), 0);
  EXPECT_EQ(std::string(path), dos_dir + "\\prog.d\\webpatrol.INI");
  write_file(dir / "prog.d/tool.INI", "");
  // Here the extension is replaced, where the name without one had ".INI" added.
  program = dos_dir + "\\prog.d\\tool.exe";
  ASSERT_EQ(locate_settings_file(path, ".INI", program.c_str()), 0);
  EXPECT_EQ(std::string(path), dos_dir + "\\prog.d\\tool.INI");

  // The current directory comes first, under the bare name.
  write_file(dir / "cwd/tool.INI", "");
  ASSERT_EQ(locate_settings_file(path, ".INI", program.c_str()), 0);
  EXPECT_STREQ(path, "tool.INI");
  // Neither the current directory nor the program's has none.INI.
  EXPECT_EQ(locate_settings_file(path, ".INI", (dos_dir + "\\prog.d\\none").c_str()), -1);

  ASSERT_EQ(chdir(old), 0);
  free(old);
}

}  // namespace
