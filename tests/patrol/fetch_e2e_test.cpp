// Patrols by the built webpatrol, with the scripted stand-in httpget.exe
// first on PATH: the survey, the fetch, the end command, the work files and
// the write-back, as a user sees them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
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
using patrol_files::crlf;
using patrol_files::page_name;
using testing_support::file_exists;
using testing_support::list_dir;
using testing_support::read_file;
using testing_support::RunResult;
using testing_support::ScratchDir;
using testing_support::write_file;
using Strings = std::vector<std::string>;

std::string surveying(const std::string& url) { return "\n未読メッセージ調査中\n" + url + "\n\n"; }
std::string unread(long long n) { return "\n" + std::to_string(n) + " 件の未読メッセージがあります\n\n"; }
std::string fetching(long long n) { return "\nメッセージ番号 " + std::to_string(n) + " 番を受信中...\n\n"; }
const std::string nothing_unread = "\n未読メッセージはありませんでした\n\n";
const std::string httpget_failed = "HTTPGET.EXE の実行に失敗しました\n";

// The name under which the stand-in looks up the answer to a request.
std::string page_key(const std::string& key) {
  std::string name;
  for (unsigned char c : key)
    name += (std::isalnum(c) && c < 0x80) || c == '.' || c == '-' ? static_cast<char>(c) : '_';
  return name;
}

// The stand-in's answer to a request it has no page for.
std::string default_page(const std::string& key) { return "<p>" + key + "</p>\r\n"; }

class PatrolRun : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* d : {"temp", "pages", "out"}) mkdir((home_ / d).c_str(), 0700);
    env_ = {{"LC_ALL", "C"},
            {"HOME", home_.path()},
            {"TEMP", temp()},
            {"PATH", testing_support::stand_in_httpget_dir() + ":/usr/bin:/bin"},
            {"STANDIN_LOG", home_ / "log"},
            {"STANDIN_PAGES", home_ / "pages"}};
  }

  std::string temp() const { return home_ / "temp"; }
  void configure(const std::string& ini) { write_file(home_ / "webpatrol.INI", ini); }
  std::string ini() const { return read_file(home_ / "webpatrol.INI"); }
  // The page the stand-in serves for a URI (and for a POST, its body).
  void serve(const std::string& key, const std::string& content) {
    write_file(home_ / ("pages/" + page_key(key)), content);
  }
  RunResult run(const Strings& args) { return testing_support::run_program(WEBPATROL_EXE, args, home_.path(), env_); }
  // Runs a copy of webpatrol in bin/ of the home directory, with the
  // stand-in httpget.exe beside it when `with_httpget`.
  RunResult run_installed(bool with_httpget, const Strings& args) {
    install(with_httpget);
    return testing_support::run_program(home_ / "bin/webpatrol", args, home_.path(), env_);
  }
  void install(bool with_httpget) {
    mkdir((home_ / "bin").c_str(), 0700);
    std::filesystem::copy_file(WEBPATROL_EXE, home_ / "bin/webpatrol");
    if (with_httpget)
      std::filesystem::copy_file(testing_support::stand_in_httpget_dir() + "/httpget.exe", home_ / "bin/httpget.exe");
  }
  // A directory in DOS form, with its closing backslash.
  static std::string dos_dir(std::string host) {
    std::replace(host.begin(), host.end(), '/', '\\');
    return host + "\\";
  }
  std::string log() const { return file_exists(home_ / "log") ? read_file(home_ / "log") : ""; }

  // The records of the stand-in for one request.
  std::string get_order(const std::string& body_path, const std::string& uri) const {
    return "--- request\nMethod: GET\r\nResponse-Header: " + temp() + "\\_RESHED_.$$$\r\nResponse-Entity-Body: " +
           body_path + "\r\nURI: " + uri + "\r\n";
  }
  std::string post_order(const std::string& body_path, const std::string& uri, const std::string& body) const {
    return "--- request\nMethod: POST\r\nRequest-Entity-Header: " + temp() + "\\_REQHED_.$$$\r\nRequest-Entity-Body: " +
           temp() + "\\_REQBOD_.$$$\r\nResponse-Header: " + temp() + "\\_RESHED_.$$$\r\nResponse-Entity-Body: " +
           body_path + "\r\nURI: " + uri + "\r\nBody: " + body + "\n";
  }
  std::string index_page() const { return temp() + "\\_HTML_.$$$"; }
  // What a run left in the work directory but its lock file, which stays.
  Strings work_files() const {
    Strings names = list_dir(temp());
    std::erase(names, "_LOCK_.$$$");
    return names;
  }

  ScratchDir home_;
  std::map<std::string, std::string> env_;
};

// The whole job: a GET board and a POST board, pages, end commands and the
// write-back; the next run finds nothing unread.
TEST_F(PatrolRun, TwoBoardsEndToEndThenNothingUnread) {
  const std::string before =
      "; two boards\n"
      "@1 GET の掲示板\n"
      "URL=http://bbs.test/get/index.html\n"
      "MAXNO_KEY=No\\.\n"
      "REQUEST_URL=http://bbs.test/get/msg?no=%%%&x=%%%%\n"
      "OUTDIR=out\n"
      "PREFIX=ab\n"
      "LASTNO = 1\n"
      "ENDCMD=echo %n %f >> ends.txt\n"
      "@3 POST の掲示板\n"
      "URL=http://bbs.test/post/index.cgi\n"
      "INDEX_PARAM=list=%%%\n"
      "MAXNO_KEY=記事番号\n"
      "REQUEST=id=%%%&next=%%%\n"
      "OUTDIR=out\\\n"
      "LASTNO=0(9)\n"
      ".\n";
  configure(before);
  serve("http://bbs.test/get/index.html", "<li>No.2</li>\r\n<li>No.3</li>\r\n");
  serve("http://bbs.test/post/index.cgi#list=%%%", "<li>記事番号 1\r\n<li>記事番号 2\r\n");

  RunResult r = run({"1", "3"});
  EXPECT_EQ(r.err, banner + surveying("http://bbs.test/get/index.html") + unread(2) + fetching(2) + fetching(3) +
                       surveying("http://bbs.test/post/index.cgi") + unread(2) + fetching(1) + fetching(2));
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(log(), get_order(index_page(), "http://bbs.test/get/index.html") +
                       get_order("out\\ab000002.htm", "http://bbs.test/get/msg?no=2&x=2%") +
                       get_order("out\\ab000003.htm", "http://bbs.test/get/msg?no=3&x=3%") +
                       post_order(index_page(), "http://bbs.test/post/index.cgi", "list=%%%") +
                       post_order("out\\00000001.htm", "http://bbs.test/post/index.cgi", "id=1&next=1") +
                       post_order("out\\00000002.htm", "http://bbs.test/post/index.cgi", "id=2&next=2"));
  EXPECT_EQ(list_dir(home_ / "out"), (Strings{"00000001.htm", "00000002.htm", "ab000002.htm", "ab000003.htm"}));
  EXPECT_EQ(read_file(home_ / "out/ab000003.htm"), default_page("http://bbs.test/get/msg?no=3&x=3%"));
  EXPECT_EQ(read_file(home_ / "out/00000001.htm"), default_page("http://bbs.test/post/index.cgi#id=1&next=1"));
  EXPECT_EQ(read_file(home_ / "ends.txt"), "2 out/ab000002.htm\n3 out/ab000003.htm\n");
  const std::string after = crlf(
      "; two boards\n"
      "@1 GET の掲示板\n"
      "URL=http://bbs.test/get/index.html\n"
      "MAXNO_KEY=No\\.\n"
      "REQUEST_URL=http://bbs.test/get/msg?no=%%%&x=%%%%\n"
      "OUTDIR=out\n"
      "PREFIX=ab\n"
      "LASTNO = 3\n"
      "ENDCMD=echo %n %f >> ends.txt\n"
      "@3 POST の掲示板\n"
      "URL=http://bbs.test/post/index.cgi\n"
      "INDEX_PARAM=list=%%%\n"
      "MAXNO_KEY=記事番号\n"
      "REQUEST=id=%%%&next=%%%\n"
      "OUTDIR=out\\\n"
      "LASTNO=2\n"
      ".\n");
  EXPECT_EQ(ini(), after);
  // Board 3's write-back kept the file as board 1's had left it.
  std::string after_board_1 = crlf(before);
  after_board_1.replace(after_board_1.find("LASTNO = 1"), 10, "LASTNO = 3");
  EXPECT_EQ(read_file(home_ / "webpatrol.BAK"), after_board_1);
  // The work files are gone; the lock files stay for the next run.
  EXPECT_EQ(list_dir(temp()), Strings{"_LOCK_.$$$"});
  EXPECT_TRUE(file_exists(home_ / "webpatrol.LCK"));

  r = run({"1", "3"});
  EXPECT_EQ(r.err, banner + surveying("http://bbs.test/get/index.html") + nothing_unread +
                       surveying("http://bbs.test/post/index.cgi") + nothing_unread);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(ini(), after);
  EXPECT_TRUE(work_files().empty());
}

// A board of GET requests whose index page is `index` and whose section
// ends with `more` lines.
std::string get_board(int n, const std::string& lastno, const std::string& more = "") {
  return "@" + std::to_string(n) + "\nURL=http://bbs.test/" + std::to_string(n) +
         "/\nMAXNO_KEY=No\\.\nREQUEST_URL=http://bbs.test/" + std::to_string(n) + "/?no=%%%\nOUTDIR=out\nLASTNO=" +
         lastno + "\n" + more;
}

std::string pages(long long from, long long to, const std::string& prefix = "") {
  std::string names;
  for (long long n = from; n <= to; ++n) names += page_name(n, prefix) + " ";
  return names;
}

std::string joined(const Strings& names) {
  std::string out;
  for (const std::string& n : names) out += n + " ";
  return out;
}

// A Ctrl-Z in a comment of board 1 ends what is read of the configuration,
// not the file: two patrols of board 1 keep what follows it, board 2's
// section, in the file and in its backup byte for byte (its LF line ends
// too).
TEST_F(PatrolRun, CtrlZInACommentKeepsTheRestOfTheFile) {
  const std::string rest = "\x1a in a comment\n" + get_board(2, "7") + ".\n";
  configure(get_board(1, "0") + "; board 2 follows" + rest);
  serve("http://bbs.test/1/", "No.2\r\n");
  RunResult r = run({"1"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string after_first = crlf(get_board(1, "2")) + "; board 2 follows" + rest;
  EXPECT_EQ(ini(), after_first);
  serve("http://bbs.test/1/", "No.3\r\n");
  r = run({"1"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ini(), crlf(get_board(1, "3")) + "; board 2 follows" + rest);
  EXPECT_EQ(read_file(home_ / "webpatrol.BAK"), after_first);
}

// A text in UTF-8, whatever the narrow literals of this file are.
std::string utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// A Japanese output directory with a blank in it (ソ and 表 end in 0x5C), and
// an end command that copies each page by its quoted path: the directories
// are named in UTF-8, the host's names, and the command line reaches the
// shell in UTF-8 as a whole, so that its path and the directory agree.
TEST_F(PatrolRun, JapaneseAndSpacedOutputDirectoryWithACopyingEndCommand) {
  configure(get_board(1, "0",
                      "OUTDIR=掲示板\\雑談 ソフト表\n"
                      "ENDCMD=cp '%f' '%f.コピー'\n"));
  serve("http://bbs.test/1/", "No.2\r\n");
  RunResult r = run({"1"});
  EXPECT_EQ(r.err, banner + "ディレクトリを作成しました: 掲示板\\雑談 ソフト表\n" + surveying("http://bbs.test/1/") +
                       unread(2) + fetching(1) + fetching(2));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(list_dir(home_ / utf8(u8"掲示板")), Strings{utf8(u8"雑談 ソフト表")});
  const std::string dir = home_ / utf8(u8"掲示板/雑談 ソフト表");
  EXPECT_EQ(list_dir(dir), (Strings{"00000001.htm", utf8(u8"00000001.htm.コピー"), "00000002.htm",
                                    utf8(u8"00000002.htm.コピー")}));
  EXPECT_EQ(read_file(dir + utf8(u8"/00000002.htm.コピー")), default_page("http://bbs.test/1/?no=2"));
}

// Only the first match of a line piece counts, every piece counts, and the
// largest number wins; READMAX 0 fetches nothing but the count is shown and
// written back.
TEST_F(PatrolRun, SurveyTakesTheLargestNumberOverEveryLinePiece) {
  configure(get_board(1, "0", "READMAX=0\n"));
  serve("http://bbs.test/1/", read_file(std::string(PATROL_FIXTURES) + "/survey/index.html"));
  RunResult r = run({"1"});
  EXPECT_EQ(r.err, banner + surveying("http://bbs.test/1/") + unread(150));
  EXPECT_EQ(log(), get_order(index_page(), "http://bbs.test/1/"));
  EXPECT_TRUE(list_dir(home_ / "out").empty());
  EXPECT_EQ(ini(), crlf(get_board(1, "0(150)", "READMAX=0\n")));
}

// An index page on which the key finds no number (or only zeros) says so:
// unattended, the board would otherwise go unpatrolled without a word.
TEST_F(PatrolRun, NoNumberOnTheIndexPage) {
  const std::string before = get_board(1, "3");
  configure(before);
  serve("http://bbs.test/1/", "<p>No. none</p>\r\n<p>No.0</p>\r\n");
  RunResult r = run({"1"});
  EXPECT_EQ(r.err, banner + surveying("http://bbs.test/1/") +
                       "MAXNO_KEY (No\\.) に続く番号が見つかりません: http://bbs.test/1/\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(ini(), before);
  EXPECT_FALSE(file_exists(home_ / "webpatrol.BAK"));
  EXPECT_TRUE(work_files().empty());
}

// A write-back that cannot store the number (here a limit on the size of
// files cuts the configuration's copy, as a full disk would) says so, in the
// error colours; the next board is patrolled, the configuration and the
// previous backup stay as they were, and the run ends with status 1.
TEST_F(PatrolRun, FailedWriteBackSaysSoAndEndsWithStatus1) {
  std::string before = "ERR_MSG_COL=2\nERR_MSG_ATR=1\n";
  for (int i = 0; i < 30; ++i) before += ";" + std::string(200, 'x') + "\n";
  before += get_board(1, "0") + get_board(2, "0", "PREFIX=b2\n");
  configure(before);
  write_file(home_ / "webpatrol.BAK", "older backup\n");
  serve("http://bbs.test/1/", "No.1\r\n");
  serve("http://bbs.test/2/", "No.1\r\n");
  RunResult r = testing_support::run_program(
      "/usr/bin/prlimit", {"--fsize=4096", WEBPATROL_EXE, "1", "2"},
      home_.path(), env_);
  const std::string not_stored =
      "\x1b[0;31m設定ファイルに LASTNO を保存できませんでした: webpatrol.INI: File too large\x1b[0;37m\n";
  EXPECT_EQ(r.err, banner + surveying("http://bbs.test/1/") + unread(1) + fetching(1) + not_stored +
                       surveying("http://bbs.test/2/") + unread(1) + fetching(1) + not_stored);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(joined(list_dir(home_ / "out")), pages(1, 1) + pages(1, 1, "b2"));
  EXPECT_EQ(ini(), before);
  EXPECT_EQ(read_file(home_ / "webpatrol.BAK"), "older backup\n");
  EXPECT_EQ(list_dir(home_.path()), (Strings{"log", "out", "pages", "temp", "webpatrol.BAK", "webpatrol.INI",
                                             "webpatrol.LCK"}));
}

// Killed before any one of its system calls, a patrol leaves the
// configuration whole under its name, old or new, and the backup holding
// either the older backup or, once the new text is in place, the previous
// text. Work files of killed runs stay under their own names only, and the
// next run removes them.
TEST_F(PatrolRun, KilledAtAnyMomentOfTheWriteBackLeavesAWholeConfiguration) {
  const std::string before = get_board(1, "0");
  const std::string older = "older backup\n";
  serve("http://bbs.test/1/", "No.1\r\n");
  configure(before);
  write_file(home_ / "webpatrol.BAK", older);
  const long whole = testing_support::kill_after_system_calls(WEBPATROL_EXE, {"1"}, home_.path(), env_, -1);
  if (whole < 0) GTEST_SKIP() << "this host does not let a test trace its child";
  const std::string after = ini();
  ASSERT_EQ(after, crlf(get_board(1, "1")));
  ASSERT_EQ(read_file(home_ / "webpatrol.BAK"), before);
  int old_seen = 0, new_seen = 0;
  // The write-back is the end of the run: each of its last calls is tried,
  // of the patrol before them every sixteenth.
  const long tail = whole > 120 ? whole - 120 : 0;
  for (long calls = 0; calls < whole; calls += calls < tail ? 16 : 1) {
    SCOPED_TRACE("killed at system call " + std::to_string(calls + 1));
    configure(before);
    write_file(home_ / "webpatrol.BAK", older);
    // A run can end on its own short of the count (the sanitizers' runtime
    // spins on sched_yield at exit a varying number of times): it did its
    // whole work then.
    const long entered = testing_support::kill_after_system_calls(WEBPATROL_EXE, {"1"}, home_.path(), env_, calls);
    ASSERT_LE(entered, calls);
    const std::string now = ini();
    if (entered < calls) {
      ASSERT_EQ(now, after);
    }
    if (now == after) {
      ++new_seen;
      const std::string backup = read_file(home_ / "webpatrol.BAK");
      EXPECT_TRUE(backup == before || backup == older) << backup;
    } else {
      ++old_seen;
      EXPECT_EQ(now, before);
      EXPECT_EQ(read_file(home_ / "webpatrol.BAK"), older);
    }
    for (const std::string& left : list_dir(home_.path()))
      EXPECT_TRUE(left == "webpatrol.INI" || left == "webpatrol.BAK" || left == "webpatrol.LCK" || left == "log" ||
                  left == "out" || left == "pages" || left == "temp" || left.rfind("webpatrol.INI.~", 0) == 0 ||
                  left.rfind("webpatrol.BAK.~", 0) == 0)
          << left;
    if (testing::Test::HasFailure()) break;
  }
  EXPECT_GT(old_seen, 0);
  EXPECT_GT(new_seen, 0);
  configure(before);
  RunResult r = run({"1"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ini(), after);
  EXPECT_EQ(list_dir(home_.path()), (Strings{"log", "out", "pages", "temp", "webpatrol.BAK", "webpatrol.INI",
                                             "webpatrol.LCK"}));
}

TEST_F(PatrolRun, NothingUnreadAlsoWhenTheNumbersWentDown) {
  const std::string before = get_board(1, "10") + get_board(2, "5");
  configure(before);
  serve("http://bbs.test/1/", "No.9\r\n");
  serve("http://bbs.test/2/", "No.5\r\n");
  RunResult r = run({"1", "2"});
  EXPECT_EQ(r.err, banner + surveying("http://bbs.test/1/") + nothing_unread + surveying("http://bbs.test/2/") +
                       nothing_unread);
  EXPECT_EQ(ini(), before);
  EXPECT_TRUE(work_files().empty());
}

TEST_F(PatrolRun, ReadmaxCutsTheFetch) {
  configure(get_board(1, "0"));
  serve("http://bbs.test/1/", "No.500\r\n");
  RunResult r = run({"1"});
  std::string expected = banner + surveying("http://bbs.test/1/") + unread(500);
  for (int n = 1; n <= 100; ++n) expected += fetching(n);
  EXPECT_EQ(r.err, expected);
  EXPECT_EQ(joined(list_dir(home_ / "out")), pages(1, 100));
  EXPECT_EQ(ini(), crlf(get_board(1, "100(500)")));
}

// A failed exchange at message 125 of 121 to 150 keeps pages 121 to 124 and
// stores 124, noting 150; whether httpget.exe fails or is killed.
TEST_F(PatrolRun, FailedMessageStopsTheFetch) {
  struct Case {
    const char* how;
    std::string err;
  } cases[] = {{"exit", "stand-in: request 6 fails as told\n"}, {"kill", ""}};
  for (const Case& c : cases) {
    SetUp();
    configure(get_board(1, "120"));
    serve("http://bbs.test/1/", "No.150\r\n");
    env_["STANDIN_FAIL"] = "6";
    env_["STANDIN_FAIL_HOW"] = c.how;
    RunResult r = run({"1"});
    std::string expected = banner + surveying("http://bbs.test/1/") + unread(30);
    for (int n = 121; n <= 125; ++n) expected += fetching(n);
    EXPECT_EQ(r.err, expected + c.err + httpget_failed) << c.how;
    EXPECT_EQ(r.status, 2);  // stopped short
    EXPECT_EQ(joined(list_dir(home_ / "out")), pages(121, 124)) << c.how;
    EXPECT_EQ(ini(), crlf(get_board(1, "124(150)"))) << c.how;
    EXPECT_TRUE(work_files().empty()) << c.how;
    std::remove((home_ / "log").c_str());
    for (const std::string& page : list_dir(home_ / "out")) std::remove((home_ / ("out/" + page)).c_str());
  }
}

TEST_F(PatrolRun, FailedIndexExchangeSkipsTheBoard) {
  const std::string before = get_board(1, "0") + get_board(2, "0");
  configure(before);
  serve("http://bbs.test/2/", "No.1\r\n");
  env_["STANDIN_FAIL"] = "1";
  RunResult r = run({"1", "2"});
  EXPECT_EQ(r.err, banner + surveying("http://bbs.test/1/") + "stand-in: request 1 fails as told\n" + httpget_failed +
                       surveying("http://bbs.test/2/") + unread(1) + fetching(1));
  EXPECT_EQ(r.status, 2);  // after the other board was run
  EXPECT_EQ(ini(), crlf(get_board(1, "0") + get_board(2, "1")));
}

// Run by its full path with cron's PATH, webpatrol finds httpget.exe beside
// itself, after the current directory and PATH.
TEST_F(PatrolRun, HttpgetBesideTheProgram) {
  configure(get_board(1, "0"));
  serve("http://bbs.test/1/", "No.1\r\n");
  env_["PATH"] = "/usr/bin:/bin";
  RunResult r = run_installed(true, {"1"});
  EXPECT_EQ(r.err, banner + surveying("http://bbs.test/1/") + unread(1) + fetching(1));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(list_dir(home_ / "out"), Strings{"00000001.htm"});
}

// A work directory the user named is used as given: a work file that cannot
// be made there fails the board (status 2). With none named and a /tmp that
// cannot be used (read-only in a mount namespace of the test's own), the work
// files go to the program's directory, which a warning names with the reason.
TEST_F(PatrolRun, WorkDirectoryOfLastResort) {
  configure(get_board(1, "0"));
  serve("http://bbs.test/1/", "No.1\r\n");
  mkdir((temp() + "/_REQHED_.$$$").c_str(), 0700);
  RunResult r = run({"1"});
  EXPECT_EQ(r.err, banner + "ワークファイルがオープンできません: " + temp() + "\\_REQHED_.$$$\n");
  EXPECT_EQ(r.status, 2);

  if (geteuid() != 0) GTEST_SKIP() << "a read-only /tmp needs a mount namespace, which only root may make here";
  env_.erase("TEMP");
  install(false);
  // /tmp read-only, the test's own directory in it writable still.
  const std::string script =
      "mount --bind \"$1\" \"$1\" && mount --rbind /tmp /tmp && mount -o remount,bind,ro /tmp && "
      "exec \"$1/bin/webpatrol\" 1";
  r = testing_support::run_program("/usr/bin/unshare", {"-m", "/bin/sh", "-c", script, "sh", home_.path()},
                                   home_.path(), env_);
  if (r.err.find("webpatrol") == std::string::npos)
    GTEST_SKIP() << "cannot make a mount namespace with a read-only /tmp: " << r.err;
  EXPECT_EQ(r.err, banner + "ワークディレクトリ \\tmp\\ が使えません (Read-only file system): プログラムのディレクトリを使います: " +
                       dos_dir(home_ / "bin") + "\n" + surveying("http://bbs.test/1/") + unread(1) + fetching(1));
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(log().find("Response-Header: " + dos_dir(home_ / "bin") + "_RESHED_.$$$\r\n"), std::string::npos) << log();
  EXPECT_EQ(list_dir(home_ / "out"), Strings{"00000001.htm"});
}

// Found nowhere: the message names the places looked at. The copy of
// webpatrol runs from a directory without httpget.exe, so that nothing
// outside the test is started.
TEST_F(PatrolRun, HttpgetFoundNowhere) {
  const std::string before = get_board(1, "0");
  configure(before);
  env_["PATH"] = "/usr/bin:/bin";
  RunResult r = run_installed(false, {"1"});
  EXPECT_EQ(r.err, banner + surveying("http://bbs.test/1/") +
                       "HTTPGET.EXE の実行に失敗しました: httpget.exe が見つかりません (カレントディレクトリ, PATH, " +
                       dos_dir(home_ / "bin") + ")\n");
  EXPECT_EQ(ini(), before);
  EXPECT_TRUE(work_files().empty());
}

// The end command gets the page's path and number; one that does not fit
// its 127 characters is skipped with a message, and every page is fetched.
TEST_F(PatrolRun, EndCommandAndItsLimit) {
  // The value takes 24 characters before its padding, and "out/p1000001.htm"
  // puts 16 in the place of the 2 of "%f": 113 characters expand to 127.
  const std::string fits = "ENDCMD=echo %n %f >> ends.txt #" + std::string(113 - 24, 'x') + "\n";
  const std::string too_long = "ENDCMD=echo %n %f >> ends.txt #" + std::string(114 - 24, 'x') + "\n";
  const std::string raw_too_long = "ENDCMD=echo " + std::string(124, 'y') + "\n";
  configure(get_board(1, "0", "PREFIX=p1\n" + fits) + get_board(2, "0", "PREFIX=p2\n" + too_long) +
            get_board(3, "0", "PREFIX=p3\n" + raw_too_long));
  for (const char* url : {"http://bbs.test/1/", "http://bbs.test/2/", "http://bbs.test/3/"}) serve(url, "No.2\r\n");
  RunResult r = run({"1", "2", "3"});
  const std::string skipped = "ENDCMD が実行できませんでした: 127 バイトを超えます\n";
  EXPECT_EQ(r.err, banner + surveying("http://bbs.test/1/") + unread(2) + fetching(1) + fetching(2) +
                       surveying("http://bbs.test/2/") + unread(2) + fetching(1) + skipped + fetching(2) + skipped +
                       surveying("http://bbs.test/3/") + unread(2) + fetching(1) + skipped + fetching(2) + skipped);
  EXPECT_EQ(read_file(home_ / "ends.txt"), "1 out/p1000001.htm\n2 out/p1000002.htm\n");
  EXPECT_EQ(joined(list_dir(home_ / "out")), pages(1, 2, "p1") + pages(1, 2, "p2") + pages(1, 2, "p3"));
  EXPECT_EQ(r.status, 2);  // end commands that could not be run
}

// /q (or -Q) writes only warnings and errors: a run that patrols well is
// silent, notices and all, and one whose board failed says only that, and
// ends with 2 after the other boards. READMAX reached is no failure.
TEST_F(PatrolRun, QuietRunAndTheStatusOfAFailedBoard) {
  configure(get_board(1, "0", "OUTDIR=new\nREADMAX=1\n") + get_board(2, "0"));
  serve("http://bbs.test/1/", "No.3\r\n");
  serve("http://bbs.test/2/", "No.1\r\n");
  RunResult r = run({"/q", "1"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(list_dir(home_ / "new"), Strings{"00000001.htm"});
  env_["STANDIN_FAIL"] = "1";
  std::remove((home_ / "log").c_str());
  r = run({"/d", "-Q", "2", "1"});
  EXPECT_EQ(r.err, "stand-in: request 1 fails as told\n" + httpget_failed);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(list_dir(home_ / "new"), (Strings{"00000001.htm", "00000002.htm"}));
  // Errors of the command line are written, the banner not.
  r = run({"/q", "/x"});
  EXPECT_EQ(r.err, "無効なオプションです: /x\n");
  EXPECT_EQ(r.status, 1);
}

// With /d every work file a board's patrol created stays; without it none.
TEST_F(PatrolRun, WorkFilesKeptOnlyWithOptionD) {
  struct Case {
    const char* what;
    std::string more;
    Strings kept;
  } cases[] = {
      {"GET", "", {"_HTML_.$$$", "_ORDER_.$$$", "_REQHED_.$$$", "_RESHED_.$$$"}},
      {"POST messages", "REQUEST=id=%%%\n", {"_HTML_.$$$", "_ORDER_.$$$", "_REQBOD_.$$$", "_REQHED_.$$$", "_RESHED_.$$$"}},
      {"POST index", "INDEX_PARAM=all\n", {"_HTML_.$$$", "_ORDER_.$$$", "_REQBOD_.$$$", "_REQHED_.$$$", "_RESHED_.$$$"}},
  };
  for (const Case& c : cases) {
    for (bool keep : {true, false}) {
      SetUp();
      configure(get_board(1, "0", c.more));
      serve("http://bbs.test/1/", "No.1\r\n");
      serve("http://bbs.test/1/#all", "No.1\r\n");
      RunResult r = keep ? run({"/d", "1"}) : run({"1"});
      EXPECT_EQ(r.err, banner + surveying("http://bbs.test/1/") + unread(1) + fetching(1)) << c.what;
      EXPECT_EQ(work_files(), keep ? c.kept : Strings{}) << c.what << " keep " << keep;
      for (const std::string& f : list_dir(temp())) std::remove((temp() + "/" + f).c_str());
    }
  }
}

// Message numbers at the top of the 32-bit range: LASTNO plus READMAX goes
// beyond it, and the fetch still ends at 2147483647.
TEST_F(PatrolRun, NumbersAtThe32BitEdge) {
  configure(get_board(1, "2147483644"));
  serve("http://bbs.test/1/", "No.2147483647\r\n");
  RunResult r = run({"1"});
  EXPECT_EQ(r.err, banner + surveying("http://bbs.test/1/") + unread(3) + fetching(2147483645) +
                       fetching(2147483646) + fetching(2147483647));
  EXPECT_EQ(joined(list_dir(home_ / "out")), pages(2147483645, 2147483647));
  EXPECT_EQ(ini(), crlf(get_board(1, "2147483647")));
  r = run({"1"});
  EXPECT_EQ(r.err, banner + surveying("http://bbs.test/1/") + nothing_unread);
}

}  // namespace
