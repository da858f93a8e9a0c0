// Patrols with the built webpatrol and the real httpget.exe on PATH against
// a loopback HTTP server that serves a board of Shift-JIS pages.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/loopback_server.h"
#include "tests/support/process.h"
#include "tests/support/shift_jis.h"

namespace {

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

std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

std::string page_name(int n) {
  std::string digits = std::to_string(n);
  return std::string(8 - digits.size(), '0') + digits + ".htm";
}

// A user's directory with webpatrol.INI, a TEMP of its own, and a PATH whose
// first folder holds httpget.exe; a board of `count` Shift-JIS messages.
class PatrolOnLoopback : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* d : {"user", "temp", "bin", "board"}) mkdir((home / d).c_str(), 0700);
    ASSERT_EQ(symlink(HTTPGET_EXE, (home / "bin/httpget.exe").c_str()), 0);
    env = {{"LC_ALL", "C"}, {"HOME", home.path()}, {"TEMP", home / "temp"},
           {"PATH", home / "bin" + ":/usr/bin:/bin"}};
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
  void write_settings(const LoopbackServer& server, const std::string& lastno, const std::string& keys = "") {
    std::string text = "; test board\n@1 " + sjis("テスト掲示板") + "\n";
    if (keys.find("URL") == std::string::npos)
      text += "URL = " + server.url("/board/index.html") + "\nREQUEST_URL = " + server.url("/board/msg.cgi?no=%%%") + "\n";
    text += keys + "MAXNO_KEY = " + sjis("記事番号") + "\nOUTDIR = LOG\nLASTNO = " + lastno +
            "\nENDCMD = echo %n >> ends.txt\n";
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

TEST_F(PatrolOnLoopback, StoresAMissingMessageAsTheServerSentItAndGoesOn) {
  make_board(5);
  LoopbackServer server({"--root", board.path(), "--missing", "4"});
  write_settings(server, "0");
  RunResult r = patrol();
  EXPECT_EQ(r.status, 0) << r.err;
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
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(r.err, "httpget.exe: transfer cut short: ")) << r.err;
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
  // Wait for the exchange of page 3: its temporary file is there.
  std::vector<int> helpers;
  for (int i = 0; i < 1000; ++i) {
    bool started = false;
    for (const std::string& name : list_dir(home / "user/LOG")) started |= name.rfind(page_name(3) + ".~", 0) == 0;
    if (started) helpers = testing_support::children_named(webpatrol.pid(), "httpget.exe");
    if (!helpers.empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(helpers.size(), 1u);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // half the page is on its way
  kill(helpers[0], SIGKILL);
  EXPECT_EQ(webpatrol.wait(10000), 0);

  Strings left = list_dir(home / "user/LOG");
  ASSERT_EQ(left.size(), 3u);
  EXPECT_EQ(Strings(left.begin(), left.begin() + 2), pages({1, 2}));
  EXPECT_EQ(left[2].rfind(page_name(3) + ".~", 0), 0u) << left[2];  // the killed run's temporary file
  EXPECT_EQ(lastno_line(), "LASTNO = 2(5)\r\n");
}

}  // namespace
