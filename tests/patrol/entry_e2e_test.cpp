// The command line, the menu and the configuration file of the built
// webpatrol, run as a user runs it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/patrol/patrol_files.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/stand_in_httpget.h"

namespace {

using patrol_files::banner;
using testing_support::RunResult;
using testing_support::ScratchDir;
using testing_support::write_file;

const std::string usage =
    "[Usage] webpatrol [/opt] [n] [n] [n]\n"
    "(/opt)  /m  Menu select mode\n"
    "        /d  not delete work file\n"
    "        /?,/h  show this usage\n"
    "n       BBS No.\n";

class EntryTest : public ::testing::Test {
 protected:
  RunResult run(const std::vector<std::string>& args, const std::string& input = "",
                const std::string& exe = WEBPATROL_EXE) {
    return testing_support::run_program(exe, args, dir_.path(),
                                        {{"LC_ALL", "C"}, {"PATH", "/usr/bin:/bin"},
                                         {"HOME", dir_.path()}, {"TEMP", dir_.path()}},
                                        input);
  }
  ScratchDir dir_;
};

TEST_F(EntryTest, OptionsAndNumbers) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{}, banner + usage},
      {{"/?", "3"}, banner + usage},
      {{"/d", "-h", "/x"}, banner + usage},
      {{"/H"}, banner + usage},
      {{"/d"}, banner + "起動パラメータが足りません\n" + usage},
      {{"/delete", "-D"}, banner + "起動パラメータが足りません\n" + usage},
      {{"/x", "/?"}, banner + "無効なオプションです: /x\n"},
      {{"/d", "/x"}, banner + "無効なオプションです: /x\n"},
      {{"-3"}, banner + "無効なオプションです: -3\n"},
      {{"/"}, banner + "無効なオプションです: /\n"},
      {{"0"}, banner + "無効なパラメータです: 0\n"},
      {{"abc"}, banner + "無効なパラメータです: abc\n"},
      {{""}, banner + "無効なパラメータです: \n"},
      // Beyond the 16-bit range a number would wrap round into another board's.
      {{"65537"}, banner + "無効なパラメータです: 65537\n"},
      {{"-"}, banner + "無効なオプションです: -\n"},
  };
  for (const Case& c : cases) {
    RunResult r = run(c.args);
    EXPECT_EQ(r.err, c.err) << testing::PrintToString(c.args);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 1);
  }
}

TEST_F(EntryTest, NumbersAreReadAsScanfDoes) {
  write_file(dir_ / "webpatrol.INI", "@12\nURL=u\nREQUEST=r\n");
  // 12abc is board 12; its section lacks MAXNO_KEY, which ends the run.
  RunResult r = run({" 12abc", "5"});
  EXPECT_EQ(r.err, banner + "12 番の設定内容に不備があります: MAXNO_KEY を設定してください。\n");
  EXPECT_EQ(r.status, 1);
  r = run({"+5"});
  EXPECT_EQ(r.err, banner + "5 番の設定項目がありません\n");
}

// Boards run in the order given, each time it is given; an option behind the
// first number is a number, rejected when its turn comes.
TEST_F(EntryTest, BoardsRunInTurnUntilABadNumber) {
  write_file(dir_ / "webpatrol.INI", "@3\nURL=http://b/3\nMAXNO_KEY=No\\.\nREQUEST_URL=u\n"
                                     "@5\nURL=http://b/5\nMAXNO_KEY=No\\.\nREQUEST_URL=u\n");
  const auto surveying = [](const std::string& url) { return "\n未読メッセージ調査中\n" + url + "\n\n"; };
  // The stand-in helper answers with a page that holds no number.
  auto env = std::map<std::string, std::string>{{"LC_ALL", "C"}, {"HOME", dir_.path()}, {"TEMP", dir_.path()},
                                                {"PATH", testing_support::stand_in_httpget_dir() + ":/usr/bin:/bin"},
                                                {"STANDIN_PAGES", dir_.path()}, {"STANDIN_LOG", dir_ / "log"}};
  const auto no_number = [](const std::string& url) {
    return "MAXNO_KEY (No\\.) に続く番号が見つかりません: " + url + "\n";
  };
  RunResult r = testing_support::run_program(WEBPATROL_EXE, {"3", "/m"}, dir_.path(), env);
  EXPECT_EQ(r.err, banner + surveying("http://b/3") + no_number("http://b/3") + "無効なパラメータです: /m\n");
  EXPECT_EQ(r.status, 1);
  r = testing_support::run_program(WEBPATROL_EXE, {"5", "3", "5"}, dir_.path(), env);
  EXPECT_EQ(r.err, banner + surveying("http://b/5") + no_number("http://b/5") + surveying("http://b/3") +
                       no_number("http://b/3") + surveying("http://b/5") + no_number("http://b/5"));
  EXPECT_EQ(r.status, 2);  // every board was run, and none was patrolled
}

TEST_F(EntryTest, ConfigurationFileFaults) {
  RunResult r = run({"1"});
  EXPECT_EQ(r.err, banner + "設定ファイルが見つかりません！\n");
  EXPECT_EQ(r.status, 1);
  ASSERT_EQ(mkdir((dir_ / "webpatrol.INI").c_str(), 0700), 0);  // there, but no file to open
  r = run({"1"});
  EXPECT_EQ(r.err, banner + "設定ファイルがオープン出来ません！\n");
  EXPECT_EQ(r.status, 1);
}

TEST_F(EntryTest, ReadableInAUtf8Locale) {
  RunResult r = testing_support::run_program(WEBPATROL_EXE, {"/d"}, dir_.path(),
                                             {{"LANG", "C.UTF-8"}, {"PATH", "/usr/bin:/bin"}});
  // u8 literals stay UTF-8 whatever the execution character set.
  EXPECT_EQ(r.err, reinterpret_cast<const char*>(u8"Web 掲示板自動巡回ツール webpatrol v0.7-S3\n起動パラメータが足りません\n") + usage);
}

// The program splits its own path at the real last separator and finds its
// configuration file beside itself, in a directory named 表 and one named あ
// in UTF-8, the file system's names: as Shift-JIS 表 ends in 0x95 0x5C, a
// second byte that is a backslash. A directory named in raw Shift-JIS, as
// earlier builds made them, is refused by name.
TEST_F(EntryTest, ConfigurationBesideTheProgramInAJapaneseDirectory) {
  for (const char* name : {"\xE8\xA1\xA8", "\xe3\x81\x82", "\x95\x5c"}) {
    const std::string dir = dir_ / name;
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    std::filesystem::copy_file(WEBPATROL_EXE, dir + "/wp.exe");
    chmod((dir + "/wp.exe").c_str(), 0755);
    write_file(dir + "/wp.INI", "@7\n");
    RunResult r = run({"7"}, "", dir + "/wp.exe");
    if (std::string(name) == "\x95\x5c") {
      EXPECT_EQ(r.err, "プログラムのパス名が使えません: " + dir_.path() +
                           "/\\x95\\/wp.exe: Invalid or incomplete multibyte or wide character\n");
      EXPECT_EQ(r.status, 1);
      continue;
    }
    EXPECT_EQ(r.err, "Web 掲示板自動巡回ツール wp.exe v0.7-S3\n"
                     "7 番の設定内容に不備があります: URL を設定してください。\n")
        << testing::PrintToString(name);
  }
}

// Paths that do not fit their fixed buffers are refused with a message, never
// cut: the program's directory (81 characters) and the configuration file's
// path (79).
TEST_F(EntryTest, PathsBeyondTheirBuffers) {
  auto install_at = [&](const std::string& dir) {
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(WEBPATROL_EXE, dir + "/wp");
    chmod((dir + "/wp").c_str(), 0755);
    testing_support::write_file(dir + "/wp.INI", "@1\n");
    return dir + "/wp";
  };
  std::string dos_dir = dir_.path();
  for (char& c : dos_dir) c = c == '/' ? '\\' : c;
  if (dos_dir.size() > 70) GTEST_SKIP() << "the scratch directory itself is too long";
  // directory + "\\" must fit 81 characters; "wp.INI" then adds 6 more.
  const std::size_t fill = 81 - dos_dir.size() - 1 - 1;
  const std::string fits = dir_.path() + "/" + std::string(fill, 'p');
  RunResult r = run({"1"}, "", install_at(fits));
  EXPECT_EQ(r.err, "Web 掲示板自動巡回ツール wp v0.7-S3\n設定ファイルのパスが長すぎます (79 文字まで): " +
                       dos_dir + "\\" + std::string(fill, 'p') + "\\wp.INI\n");
  EXPECT_EQ(r.status, 1);
  // The menu finds the file the same way and says the same, once.
  r = run({"/m"}, "1\n", dir_.path() + "/" + std::string(fill, 'p') + "/wp");
  EXPECT_EQ(r.err, "Web 掲示板自動巡回ツール wp v0.7-S3\n設定ファイルのパスが長すぎます (79 文字まで): " +
                       dos_dir + "\\" + std::string(fill, 'p') + "\\wp.INI\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.status, 1);

  // A program directory beyond 81 characters stops a run only where it is
  // used: the configuration file beside the program is then too long too.
  const std::string too_long = fits + "q";
  const std::string wp = install_at(too_long);
  r = run({"1"}, "", wp);
  EXPECT_EQ(r.err, "Web 掲示板自動巡回ツール wp v0.7-S3\n設定ファイルのパスが長すぎます (79 文字まで): " + dos_dir +
                       "\\" + std::string(fill + 1, 'p').replace(fill, 1, "q") + "\\wp.INI\n");
  EXPECT_EQ(r.status, 1);
  r = run({"/?"}, "", wp);
  EXPECT_EQ(r.err, "Web 掲示板自動巡回ツール wp v0.7-S3\n" + std::string(usage).replace(8, 9, "wp"));
  write_file(dir_ / "wp.INI", "@1\n");
  r = run({"1"}, "", wp);
  EXPECT_EQ(r.err, "Web 掲示板自動巡回ツール wp v0.7-S3\n1 番の設定内容に不備があります: URL を設定してください。\n");
}

TEST_F(EntryTest, Menu) {
  std::string ini = "MSG_COL=3\n@1 first board\nURL=u\n@2\n";
  for (int n = 3; n <= 25; ++n) ini += "@" + std::to_string(n) + " b\n";
  write_file(dir_ / "webpatrol.INI", ini);
  std::string listed = "\n1 first board\n2\n";
  for (int n = 3; n <= 20; ++n) listed += std::to_string(n) + " b\n";
  const std::string prompt = "\n巡回する BBS 番号を入力して下さい\n複数の BBS 番号を指定する場合は空白で区切ります\n>";

  struct Case {
    std::vector<std::string> args;
    std::string input, err;
  } cases[] = {
      {{"/m"}, "\n", banner},                     // Enter at once
      {{"/m"}, "", banner},                       // input at its end
      {{"-M"}, " \t \n", banner},                 // only blanks
      {{"/m", "3", "5"}, "\t2  \n", banner + "2 番の設定内容に不備があります: URL を設定してください。\n"},
      {{"/m"}, "40 2\n", banner + "40 番の設定項目がありません\n"},
      {{"/m"}, "x\n", banner + "無効なパラメータです: x\n"},
      {{"/m"}, std::string(256, '1') + "\n", banner + "入力が長すぎます (255 文字まで)\n"},
      {{"/m"}, "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21\n",
       banner + "BBS 番号は 20 個まで指定できます\n"},
  };
  for (const Case& c : cases) {
    RunResult r = run(c.args, c.input);
    EXPECT_EQ(r.out, listed + prompt) << c.input;
    EXPECT_EQ(r.err, c.err) << c.input;
    EXPECT_EQ(r.status, 1);
  }
}

TEST_F(EntryTest, MenuStopsAtTheEndLine) {
  write_file(dir_ / "webpatrol.INI", "@1\r\n.\r\n@2 hidden\r\n");
  RunResult r = run({"/m"}, "\n");
  EXPECT_EQ(r.out, "\n1\n\n巡回する BBS 番号を入力して下さい\n複数の BBS 番号を指定する場合は空白で区切ります\n>");
  EXPECT_EQ(run({"/m"}).status, 1);
  write_file(dir_ / "other.INI", "");
  std::filesystem::remove(dir_ / "webpatrol.INI");
  r = run({"/m"}, "1\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, banner + "設定ファイルが見つかりません！\n");
}

}  // namespace
