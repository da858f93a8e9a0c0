// Patrols with the built webpatrol and the real httpget.exe on PATH against
// a loopback HTTP server that serves a board of Shift-JIS pages.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/patrol/patrol_files.h"
#include "tests/support/files.h"
#include "tests/support/loopback_server.h"
#include "tests/support/process.h"
#include "tests/support/shift_jis.h"

namespace {

using patrol_files::crlf;
using patrol_files::page_name;
using testing_support::ChildProcess;
using testing_support::LoopbackServer;
using testing_support::file_exists;
using testing_support::list_dir;
using testing_support::read_file;
using testing_support::RunResult;
using testing_support::ScratchDir;
using testing_support::sjis;
using testing_support::Streams;
using testing_support::write_file;
using Strings = std::vector<std::string>;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A user's directory with webpatrol.INI, a TEMP of its own, and a PATH whose
// first folder holds httpget.exe; a board of `count` Shift-JIS messages.
class PatrolOnLoopback : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* d : {"user", "temp", "bin", "board"}) mkdir((home / d).c_str(), 0700);
    ASSERT_EQ(symlink(HTTPGET_EXE, (home / "bin/httpget.exe").c_str()), 0);
    // httpget.exe retries at once, so that the failing cases stay quick.
    env = {{"LC_ALL", "C"}, {"HOME", home.path()}, {"TEMP", home / "temp"},
           {"PATH", home / "bin" + ":/usr/bin:/bin"}, {"HTTPGET_RETRY_WAIT", "0.01"}};
  }

  void make_board(int count) {
    std::string index = sjis("<html><head><title>テスト掲示板</title></head><body>\n<ul>\n");
    for (int n = count; n >= 1; --n) {
      index += sjis("<li><a href=\"msg.cgi?no=" + std::to_string(n) + "\">記事番号 " + std::to_string(n) +
                    "</a> 表示のテスト</li>\n");
      // Bytes a text mode would spoil (CR LF, 0x5C as a second byte, a Ctrl-Z
      // and a NUL), and one page larger than any write buffer.
      std::string page = crlf(sjis("<html><body>\n<h2>記事番号 " + std::to_string(n) +
                                   "</h2>\n<p>ソ・表・能・十を含む本文です。</p>\n"));
      page += std::string("\x1a\0", 2) + "\n";
      if (n == 2) page += std::string(150000, 'z');
      page += "</body></html>\n";
      write_file(board / (std::to_string(n) + ".html"), page);
    }
    write_file(board / "index.html", crlf(index + "</ul></body></html>\n"));
  }

  // webpatrol.INI with one board on the server; `keys` are extra lines of
  // the section (the GET board's own keys unless they replace them).
  void write_settings(const LoopbackServer& server, const std::string& lastno, const std::string& keys = "",
                      const std::string& end_command = "echo %n >> ends.txt") {
    std::string text = "; test board\n@1 " + sjis("テスト掲示板") + "\n";
    if (keys.find("URL") == std::string::npos)
      text += "URL = " + server.url("/board/index.html") + "\nREQUEST_URL = " + server.url("/board/msg.cgi?no=%%%") + "\n";
    text += keys + "MAXNO_KEY = " + sjis("記事番号") + "\nOUTDIR = LOG\nLASTNO = " + lastno + "\nENDCMD = " +
            end_command + "\n";
    write_file(home / "user/webpatrol.INI", crlf(text));
  }

  RunResult patrol() { return testing_support::run_program(WEBPATROL_EXE, {"1"}, home / "user", env); }

  std::string lastno_line() {
    std::string ini = read_file(home / "user/webpatrol.INI");
    std::size_t at = ini.find("LASTNO");
    return at == std::string::npos ? "" : ini.substr(at, ini.find('\n', at) + 1 - at);
  }

  std::string stored(int n) { return read_file(home / ("user/LOG/" + page_name(n))); }
  std::string served(int n) { return read_file(board / (std::to_string(n) + ".html")); }

  Strings pages(std::initializer_list<int> numbers) {
    Strings names;
    for (int n : numbers) names.push_back(page_name(n));
    return names;
  }

  // The pid of the httpget.exe that webpatrol runs once the exchange of
  // page n has begun storing it (its temporary file is there); 0 when that
  // does not come within seconds.
  int helper_storing(const ChildProcess& webpatrol, int n) {
    for (int i = 0; i < 1000; ++i) {
      // The pages before n are stored, and the helper writes into the
      // unnamed file that becomes page n when it is whole.
      if (n == 1 || file_exists(home / ("user/LOG/" + page_name(n - 1)))) {
        std::vector<int> helpers = testing_support::children_named(webpatrol.pid(), "httpget.exe");
        if (helpers.size() == 1 && writes_unnamed_page(helpers[0])) return helpers[0];
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
  }

  // Whether the process has a file open in LOG that has no name yet.
  bool writes_unnamed_page(int pid) {
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    for (const std::string& fd : list_dir(fds)) {
      char target[4096];
      ssize_t n = readlink((fds + "/" + fd).c_str(), target, sizeof target - 1);
      std::string name(target, n > 0 ? static_cast<std::size_t>(n) : 0);
      if (contains(name, "/user/LOG/#") && contains(name, "(deleted)")) return true;
    }
    return false;
  }

  // `webpatrol 1` in the user's directory, its standard error going to the
  // file "err" (no pipe that a helper left behind could hold open), in a
  // process group of its own when `own_group`.
  void start_in_background(ChildProcess& webpatrol, bool own_group) {
    const std::string script = std::string(own_group ? "exec /usr/bin/setsid" : "exec") + " \"$0\" 1 2>\"$1\"";
    webpatrol.start("/bin/sh", {"-c", script, WEBPATROL_EXE, home / "err"}, home / "user", env, Streams::null);
  }

  Strings requests() {
    Strings lines;
    std::string log = read_file(home / "requests.log");
    for (std::size_t at = 0, lf; (lf = log.find('\n', at)) != std::string::npos; at = lf + 1)
      lines.push_back(log.substr(at, lf - at));
    return lines;
  }

  ScratchDir home, board;
  std::map<std::string, std::string> env;
};

// Whether the process is gone: ended and reaped by its parent.
bool has_ended(int pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

// Whether the process runs no more: gone, or ended and not yet reaped. A
// child left behind by a parent that ended stays a zombie until the system's
// first process reaps it, which may take seconds, or never in a container
// whose first process reaps nothing.
bool is_dead(int pid) {
  const char state = testing_support::process_status(pid).state;
  return state == 0 || state == 'Z';
}

TEST_F(PatrolOnLoopback, StoresEveryUnreadPageAndASecondRunFindsNothing) {
  make_board(5);
  LoopbackServer server({"--root", board.path(), "--log", home / "requests.log"});
  write_settings(server, "2");

  RunResult first = patrol();
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_TRUE(contains(first.err, sjis("3 件の未読メッセージがあります"))) << first.err;
  EXPECT_EQ(list_dir(home / "user/LOG"), pages({3, 4, 5}));
  for (int n : {3, 4, 5}) EXPECT_EQ(stored(n), served(n)) << n;
  EXPECT_EQ(lastno_line(), "LASTNO = 5\r\n");
  EXPECT_TRUE(file_exists(home / "user/webpatrol.BAK"));
  EXPECT_EQ(read_file(home / "user/ends.txt"), "3\n4\n5\n");
  EXPECT_EQ(list_dir(home / "temp"), Strings{"_LOCK_.$$$"});  // the work files are gone
  EXPECT_EQ(requests(), (Strings{"GET /board/index.html - ", "GET /board/msg.cgi?no=3 - ",
                                 "GET /board/msg.cgi?no=4 - ", "GET /board/msg.cgi?no=5 - "}));

  std::string settings = read_file(home / "user/webpatrol.INI");
  RunResult second = patrol();
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_TRUE(contains(second.err, sjis("未読メッセージはありませんでした"))) << second.err;
  EXPECT_EQ(read_file(home / "user/webpatrol.INI"), settings);
  EXPECT_EQ(list_dir(home / "user/LOG"), pages({3, 4, 5}));
  EXPECT_EQ(requests().size(), 5u);  // only the index again
  EXPECT_EQ(list_dir(home / "temp"), Strings{"_LOCK_.$$$"});
}

TEST_F(PatrolOnLoopback, PostsTheIndexAndMessageRequestsOfAPostBoard) {
  make_board(3);
  LoopbackServer server({"--root", board.path(), "--log", home / "requests.log"});
  write_settings(server, "0",
                 "URL = " + server.url("/board/index.cgi") + "\nINDEX_PARAM = mode=index&sort=new\n" +
                     "REQUEST_URL = " + server.url("/board/read.cgi") + "\nREQUEST = mode=read&no=%%%\n");
  RunResult r = patrol();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(list_dir(home / "user/LOG"), pages({1, 2, 3}));
  for (int n : {1, 2, 3}) EXPECT_EQ(stored(n), served(n)) << n;
  EXPECT_EQ(lastno_line(), "LASTNO = 3\r\n");
  const std::string form = " application/x-www-form-urlencoded ";
  EXPECT_EQ(requests(), (Strings{"POST /board/index.cgi" + form + "mode=index&sort=new",
                                 "POST /board/read.cgi" + form + "mode=read&no=1",
                                 "POST /board/read.cgi" + form + "mode=read&no=2",
                                 "POST /board/read.cgi" + form + "mode=read&no=3"}));
}

// A 404 page is stored and counted as the server sent it, with one warning
// line that names the number, the status and the URL.
// A POST board that moved behind a 302: the redirect makes the POST a GET,
// which the board answers with 405. The message without a number names the
// status, and the run ends with 2.
TEST_F(PatrolOnLoopback, APostBoardBehindARedirectIsNamedByItsStatus) {
  make_board(2);
  LoopbackServer server({"--root", board.path()});
  write_settings(server, "0",
                 "URL = " + server.url("/moved/board/post-only.cgi") + "\nINDEX_PARAM = mode=index\n" +
                     "REQUEST = no=%%%\nREQUEST_URL = " + server.url("/board/read.cgi") + "\n");
  RunResult r = patrol();
  EXPECT_TRUE(contains(r.err, sjis("MAXNO_KEY (記事番号) に続く番号が見つかりません: ") +
                                  server.url("/moved/board/post-only.cgi") + " (HTTP 405)\n"))
      << r.err;
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(lastno_line(), "LASTNO = 0\r\n");
}

TEST_F(PatrolOnLoopback, StoresAMissingMessageAsTheServerSentItAndGoesOn) {
  make_board(5);
  LoopbackServer server({"--root", board.path(), "--missing", "4"});
  write_settings(server, "0");
  RunResult r = patrol();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(r.err, sjis("\nメッセージ番号 4 番は HTTP 404 のページでした: ") +
                                  server.url("/board/msg.cgi?no=4") + "\n"))
      << r.err;
  EXPECT_FALSE(contains(r.err, sjis("3 番は HTTP")));
  EXPECT_EQ(list_dir(home / "user/LOG"), pages({1, 2, 3, 4, 5}));
  EXPECT_EQ(stored(4), "<html>message 4 is gone</html>\n");
  EXPECT_EQ(stored(5), served(5));
  EXPECT_EQ(lastno_line(), "LASTNO = 5\r\n");
}

TEST_F(PatrolOnLoopback, AServerGoingAwayMidPageStopsTheFetchAtTheLastWholePage) {
  make_board(5);
  LoopbackServer server({"--root", board.path(), "--die-at", "4"});
  write_settings(server, "0");
  RunResult r = patrol();
  EXPECT_EQ(r.status, 2) << r.err;
  // httpget.exe tries again, and finds the server gone.
  EXPECT_TRUE(contains(r.err, "httpget.exe: connection refused: ")) << r.err;
  EXPECT_TRUE(contains(r.err, sjis("HTTPGET.EXE の実行に失敗しました"))) << r.err;
  EXPECT_TRUE(server.wait_for_end(5000));
  EXPECT_EQ(list_dir(home / "user/LOG"), pages({1, 2, 3}));  // nothing of page 4
  for (int n : {1, 2, 3}) EXPECT_EQ(stored(n), served(n)) << n;
  EXPECT_EQ(lastno_line(), "LASTNO = 3(5)\r\n");
  EXPECT_EQ(read_file(home / "user/ends.txt"), "1\n2\n3\n");

  // The next patrol finds the server gone: nothing changes.
  std::string settings = read_file(home / "user/webpatrol.INI");
  r = patrol();
  EXPECT_TRUE(contains(r.err, "httpget.exe: connection refused: ")) << r.err;
  EXPECT_EQ(read_file(home / "user/webpatrol.INI"), settings);
  EXPECT_EQ(list_dir(home / "user/LOG"), pages({1, 2, 3}));
}

TEST_F(PatrolOnLoopback, AKilledHttpgetLeavesNoPartialPageAndLastnoAtTheLastWholeOne) {
  make_board(5);
  LoopbackServer server({"--root", board.path(), "--stall-at", "3"});
  write_settings(server, "0");
  ChildProcess webpatrol;
  webpatrol.start(WEBPATROL_EXE, {"1"}, home / "user", env, Streams::null);
  const int helper = helper_storing(webpatrol, 3);
  ASSERT_NE(helper, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // half the page is on its way
  kill(helper, SIGKILL);
  EXPECT_EQ(webpatrol.wait(10000), 2);

  EXPECT_EQ(list_dir(home / "user/LOG"), pages({1, 2}));  // nothing of page 3, not even a temporary file
  EXPECT_EQ(lastno_line(), "LASTNO = 2(5)\r\n");
}

// A message whose gzip stream is cut, inside a Content-Length that fits,
// stops the fetch before it; a message the server is too busy for at first
// is fetched when it answers again.
TEST_F(PatrolOnLoopback, NeverMovesLastnoPastAPageNotStoredWhole) {
  make_board(5);
  LoopbackServer server({"--root", board.path(), "--busy-at", "2:2", "--cut-gzip-at", "4"});
  write_settings(server, "0");
  RunResult r = patrol();
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_TRUE(contains(r.err, "httpget.exe: compressed body incomplete: gzip stream ends early")) << r.err;
  EXPECT_EQ(list_dir(home / "user/LOG"), pages({1, 2, 3}));
  for (int n : {1, 2, 3}) EXPECT_EQ(stored(n), served(n)) << n;
  EXPECT_EQ(lastno_line(), "LASTNO = 3(5)\r\n");
}

}  // namespace

namespace {

// How an interruption reaches a patrol.
struct Interruption {
  const char* label;
  int signal_number;
  bool whole_group;  // as Ctrl-C at a terminal reaches the helper too
};

void PrintTo(const Interruption& i, std::ostream* os) { *os << i.label; }

class InterruptedPatrol : public PatrolOnLoopback, public testing::WithParamInterface<Interruption> {};

// A signal while page 3 of 5 is on its way from a server that answers
// slowly: the exchange is ended and its helper reaped, no part of page 3 is
// left, the pages already stored are written back as after a fetch cut
// short, the work files go, and the run ends with 128 + the signal's number.
// The next patrol picks up where this one stopped.
TEST_P(InterruptedPatrol, StoresWhatItFetchedAndEnds) {
  const Interruption& how = GetParam();
  make_board(5);
  std::string settings;
  {
    LoopbackServer server({"--root", board.path(), "--stall-at", "3"});
    write_settings(server, "0");
    settings = read_file(home / "user/webpatrol.INI");
    // In a process group of its own, so that the test can signal the group.
    ChildProcess webpatrol;
    start_in_background(webpatrol, true);
    const int helper = helper_storing(webpatrol, 3);
    ASSERT_NE(helper, 0);
    // Its argument 0 is the host path it was started by, found along PATH.
    const std::string cmdline = read_file("/proc/" + std::to_string(helper) + "/cmdline");
    EXPECT_EQ(cmdline.substr(0, cmdline.find('\0')), home / "bin/httpget.exe");
    kill(how.whole_group ? -webpatrol.pid() : webpatrol.pid(), how.signal_number);
    EXPECT_EQ(webpatrol.wait(10000), 128 + how.signal_number);
    EXPECT_TRUE(has_ended(helper));
    const std::string err = read_file(home / "err");
    EXPECT_TRUE(err.ends_with(sjis("巡回を中断しました\n"))) << err;
    EXPECT_FALSE(contains(err, sjis("HTTPGET.EXE の実行に失敗しました"))) << err;
  }
  EXPECT_EQ(list_dir(home / "user/LOG"), pages({1, 2}));
  EXPECT_EQ(lastno_line(), "LASTNO = 2(5)\r\n");
  EXPECT_EQ(read_file(home / "user/webpatrol.BAK"), settings);
  EXPECT_EQ(read_file(home / "user/ends.txt"), "1\n2\n");
  EXPECT_EQ(list_dir(home / "temp"), Strings{"_LOCK_.$$$"});

  LoopbackServer server({"--root", board.path()});
  write_settings(server, "2(5)");
  RunResult r = patrol();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(list_dir(home / "user/LOG"), pages({1, 2, 3, 4, 5}));
  for (int n : {3, 4, 5}) EXPECT_EQ(stored(n), served(n)) << n;
  EXPECT_EQ(lastno_line(), "LASTNO = 5\r\n");
  EXPECT_EQ(read_file(home / "user/ends.txt"), "1\n2\n3\n4\n5\n");
}

INSTANTIATE_TEST_SUITE_P(
    Signals, InterruptedPatrol,
    testing::Values(Interruption{"sigterm_to_webpatrol_alone", SIGTERM, false},
                    Interruption{"sigint_to_the_group_as_ctrl_c", SIGINT, true},
                    Interruption{"sighup_to_webpatrol_alone", SIGHUP, false}),
    [](const testing::TestParamInfo<Interruption>& param) { return std::string(param.param.label); });

// A second signal ends the run at once, here while an end command that
// ignores the first one still runs: the command is killed and the
// configuration stays whole, as it was.
TEST_F(PatrolOnLoopback, ASecondSignalEndsTheRunAtOnce) {
  make_board(3);
  LoopbackServer server({"--root", board.path()});
  write_settings(server, "0", "", "trap '' TERM; echo %n >> ends.txt; exec sleep 30");
  const std::string settings = read_file(home / "user/webpatrol.INI");
  ChildProcess webpatrol;
  start_in_background(webpatrol, false);
  std::vector<int> commands;
  for (int i = 0; i < 1000 && commands.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (file_exists(home / "user/ends.txt")) commands = testing_support::children_named(webpatrol.pid(), "sleep");
  }
  ASSERT_EQ(commands.size(), 1u);
  kill(webpatrol.pid(), SIGTERM);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  siginfo_t info = {};
  ASSERT_EQ(waitid(P_PID, static_cast<id_t>(webpatrol.pid()), &info, WEXITED | WNOHANG | WNOWAIT), 0);
  EXPECT_EQ(info.si_pid, 0);  // still waiting for the command
  kill(webpatrol.pid(), SIGTERM);
  EXPECT_EQ(webpatrol.wait(10000), 128 + SIGTERM);
  // Killed as webpatrol ended, so nobody has reaped it yet.
  for (int i = 0; i < 200 && !is_dead(commands[0]); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(is_dead(commands[0]));
  EXPECT_EQ(read_file(home / "user/webpatrol.INI"), settings);
  EXPECT_EQ(list_dir(home / "user"), (Strings{"LOG", "ends.txt", "webpatrol.INI", "webpatrol.LCK"}));
  EXPECT_EQ(read_file(home / "err").find(sjis("巡回を中断しました")), std::string::npos);
}

}  // namespace
