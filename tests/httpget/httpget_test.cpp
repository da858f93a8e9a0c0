// httpget.exe against a real HTTP server on loopback.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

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

std::string known_text() {
  std::string text;
  for (int i = 0; i < 400; ++i) text += "line " + std::to_string(i) + " of a known text\n";
  return text;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool starts_with(const std::string& text, const std::string& part) { return text.compare(0, part.size(), part) == 0; }

// One line on standard error, naming the reason.
void expect_one_line(const RunResult& r, const std::string& start) {
  EXPECT_TRUE(starts_with(r.err, start)) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(r.err.back(), '\n');
}

// A scratch drive D: with an output folder; the order file names DOS paths
// on it, as webpatrol writes them.
class HttpgetExchange : public ::testing::Test {
 protected:
  void SetUp() override {
    mkdir((drive / "OUT").c_str(), 0700);
    env = {{"LC_ALL", "C"}, {"PATH", "/usr/bin:/bin"}, {"HOME", drive.path()}, {"DOS_DRIVE_D", drive.path()}};
  }

  // The order file for the URI, with DOS line ends; a POST names the two
  // request files.
  void write_order(const std::string& method, const std::string& uri,
                   const std::string& body_path = "D:\\OUT\\PAGE.HTM") {
    std::string text = "Method: " + method + "\r\n";
    if (method == "POST") text += "Request-Entity-Header: D:\\_REQHED_.$$$\r\nRequest-Entity-Body: D:\\_REQBOD_.$$$\r\n";
    text += "Response-Header: D:\\_RESHED_.$$$\r\nResponse-Entity-Body: " + body_path + "\r\nURI: " + uri + "\r\n";
    write_file(drive / "_ORDER_.$$$", text);
  }

  RunResult run(const std::map<std::string, std::string>& settings = {}) {
    auto e = env;
    for (const auto& [k, v] : settings) e[k] = v;
    return testing_support::run_program(HTTPGET_EXE, {"@D:\\_ORDER_.$$$"}, drive.path(), e);
  }

  std::string page() { return read_file(drive / "OUT/PAGE.HTM"); }
  std::string header() { return read_file(drive / "_RESHED_.$$$"); }

  ScratchDir drive;
  std::map<std::string, std::string> env;
};

TEST_F(HttpgetExchange, StoresThePageByteForByteAndTheHeaderLines) {
  ScratchDir root;
  std::string html = sjis("<html><body>\r\n<p>掲示板の表示テスト</p>\r\n") + std::string("\x1a\0\xff", 3) + "\n</body>";
  write_file(root / "page.html", html);
  LoopbackServer server({"--root", root.path()});
  // A folder whose Shift-JIS name ends in a 0x5C byte, as DOS paths allow.
  std::string folder = sjis("表");
  mkdir((drive / folder).c_str(), 0700);
  write_order("GET", server.url("/board/page.html"), "D:\\" + folder + "\\PAGE.HTM");

  RunResult r = run();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_file(drive / (folder + "/PAGE.HTM")), html);
  EXPECT_EQ(list_dir(drive / folder), Strings{"PAGE.HTM"});  // no temporary file left
  EXPECT_TRUE(starts_with(header(), "HTTP/1.1 200 OK\r\n")) << header();
  EXPECT_TRUE(contains(header(), "\r\nContent-Length: " + std::to_string(html.size()) + "\r\n"));
  EXPECT_NE(header().substr(header().size() - 4), "\r\n\r\n");
}

TEST_F(HttpgetExchange, SendsPostEntityAndNamesItself) {
  LoopbackServer server;
  write_file(drive / "_REQHED_.$$$", "Content-Type: application/x-www-form-urlencoded\r\n");
  write_file(drive / "_REQBOD_.$$$", "no=57&name=%82%A0");
  write_order("POST", server.url("/echo"));
  RunResult r = run();
  ASSERT_EQ(r.status, 0) << r.err;
  std::string echo = page();
  EXPECT_TRUE(starts_with(echo, "POST /echo HTTP/1.1\n")) << echo;
  EXPECT_TRUE(contains(echo, "\nContent-Type: application/x-www-form-urlencoded\n")) << echo;
  EXPECT_TRUE(contains(echo, "\nContent-Length: 17\n")) << echo;
  EXPECT_TRUE(contains(echo, "\nUser-Agent: httpget.exe/1.0 libcurl/")) << echo;
  EXPECT_FALSE(contains(echo, "Expect:")) << echo;
  EXPECT_EQ(echo.substr(echo.size() - 19), "\n\nno=57&name=%82%A0");

  // Shift-JIS in the URI goes out as the bytes it is.
  write_order("GET", server.url("/echo?no=58&k=" + sjis("表")));
  r = run();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(starts_with(page(), "GET /echo?no=58&k=\x95\x5c HTTP/1.1\n")) << page();
  EXPECT_FALSE(contains(page(), "Content-Type:")) << page();
}

TEST_F(HttpgetExchange, StoresAnErrorPageAsSentAndCountsTheExchangeDone) {
  LoopbackServer server;
  write_file(drive / "OUT/PAGE.HTM", "an older page");
  write_order("GET", server.url("/status/404"));
  RunResult r = run();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(page(), "<html>status 404</html>\n");
  EXPECT_TRUE(starts_with(header(), "HTTP/1.1 404 ")) << header();
}

TEST_F(HttpgetExchange, FollowsRedirectsUpToTheLimit) {
  LoopbackServer server;
  struct Case {
    std::string path, max_redirects;
    int status;
    std::string page, header_start, err;
  } cases[] = {
      {"/redirect/3", "", 0, "landed\n", "HTTP/1.1 200 ", ""},
      {"/redirect/3", "3", 0, "landed\n", "HTTP/1.1 200 ", ""},
      {"/redirect/3", "2", 8, "", "", "httpget.exe: too many redirects (more than 2)\n"},
      {"/redirect/1", "0", 0, "moved\n", "HTTP/1.1 302 ", ""},
      {"/loop", "", 8, "", "", "httpget.exe: too many redirects (more than 10)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " with HTTPGET_MAX_REDIRECTS=" + c.max_redirects);
    std::remove((drive / "OUT/PAGE.HTM").c_str());
    write_order("GET", server.url(c.path));
    RunResult r = run({{"HTTPGET_MAX_REDIRECTS", c.max_redirects}});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    if (c.status == 0) {
      EXPECT_EQ(page(), c.page);
      // Only the final response's header: the redirects' lines are gone.
      EXPECT_TRUE(starts_with(header(), c.header_start)) << header();
      EXPECT_EQ(contains(header(), "Location:"), c.max_redirects == "0") << header();
    }
    EXPECT_EQ(list_dir(drive / "OUT"), c.status == 0 ? Strings{"PAGE.HTM"} : Strings{});
  }
}

TEST_F(HttpgetExchange, DecodesContentAndTransferCodings) {
  LoopbackServer server;
  for (const char* path : {"/gzip", "/chunked"}) {
    write_order("GET", server.url(path));
    RunResult r = run();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(page(), known_text()) << path;
  }
  write_order("GET", server.url("/gzip"));
  ASSERT_EQ(run().status, 0);
  EXPECT_TRUE(contains(header(), "\r\nContent-Encoding: gzip\r\n")) << header();
}

TEST_F(HttpgetExchange, GoesThroughTheProxyOfTheEnvironment) {
  LoopbackServer proxy;
  write_order("GET", "http://board.example/echo");
  RunResult r = run({{"http_proxy", proxy.url("")}});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(starts_with(page(), "GET http://board.example/echo HTTP/1.1\n")) << page();
}

// Every failure: its code, one line naming it, and the older page under the
// target name untouched, with no other file beside it.
TEST_F(HttpgetExchange, NamesEachNetworkFailureAndKeepsTheOlderPage) {
  LoopbackServer server;
  std::string closed = "http://127.0.0.1:" + std::to_string(testing_support::closed_port()) + "/x";
  struct Case {
    std::string uri;
    std::map<std::string, std::string> settings;
    int status;
    std::string err_start;
  } cases[] = {
      {closed, {}, 4, "httpget.exe: connection refused: "},
      {server.url("/stall"), {{"HTTPGET_TIMEOUT", "0.5"}}, 5, "httpget.exe: timed out: "},
      {server.url("/short"), {}, 6, "httpget.exe: transfer cut short: "},
      {"http://nonexistent.invalid/board/", {}, 3, "httpget.exe: host not found: nonexistent.invalid\n"},
      {"http://WWW.Nonexistent.INVALID./", {}, 3, "httpget.exe: host not found: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    write_file(drive / "OUT/PAGE.HTM", "an older page");
    write_order("GET", c.uri);
    auto started = std::chrono::steady_clock::now();
    RunResult r = run(c.settings);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(r.status, c.status);
    expect_one_line(r, c.err_start);
    EXPECT_EQ(page(), "an older page");
    EXPECT_EQ(list_dir(drive / "OUT"), Strings{"PAGE.HTM"});
  }
}

TEST_F(HttpgetExchange, NamesUnwritableResponseFiles) {
  LoopbackServer server({"--log", drive / "requests.log"});
  struct Case {
    std::string header, body, err;
  } cases[] = {
      {"D:\\_RESHED_.$$$", "D:\\NONE\\PAGE.HTM",
       "httpget.exe: cannot create a file beside D:\\NONE\\PAGE.HTM: No such file or directory\n"},
      {"D:\\NONE\\_RESHED_.$$$", "D:\\OUT\\PAGE.HTM",
       "httpget.exe: cannot create D:\\NONE\\_RESHED_.$$$: No such file or directory\n"},
      {"D:\\_RESHED_.$$$", "Q:\\PAGE.HTM",
       "httpget.exe: cannot create a file beside Q:\\PAGE.HTM: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    write_file(drive / "_ORDER_.$$$", "Method: GET\r\nResponse-Header: " + c.header + "\r\nResponse-Entity-Body: " +
                                          c.body + "\r\nURI: " + server.url("/status/200") + "\r\n");
    RunResult r = run();
    EXPECT_EQ(r.status, 7);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(list_dir(drive / "OUT"), Strings{});
  }
  EXPECT_FALSE(file_exists(drive / "requests.log"));  // no request went out for them
}

TEST_F(HttpgetExchange, NamesUnreadableRequestEntityFiles) {
  LoopbackServer server;
  struct Case {
    bool header_file, body_file;
    std::string header_text, err;
  } cases[] = {
      {false, true, "", "httpget.exe: cannot read request header file D:\\_REQHED_.$$$: No such file or directory\n"},
      {true, false, "Content-Type: text/plain\r\n",
       "httpget.exe: cannot read request body file D:\\_REQBOD_.$$$: No such file or directory\n"},
      {true, true, "Content-Type: text/plain\r\n\r\nno colon on this line\r\n",
       "httpget.exe: bad request header file D:\\_REQHED_.$$$: line 3 is not a \"Name: value\" header line\n"},
  };
  for (const Case& c : cases) {
    std::remove((drive / "_REQHED_.$$$").c_str());
    std::remove((drive / "_REQBOD_.$$$").c_str());
    if (c.header_file) write_file(drive / "_REQHED_.$$$", c.header_text);
    if (c.body_file) write_file(drive / "_REQBOD_.$$$", "no=1");
    write_order("POST", server.url("/echo"));
    RunResult r = run();
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.err);
    EXPECT_FALSE(file_exists(drive / "_RESHED_.$$$"));
    EXPECT_EQ(list_dir(drive / "OUT"), Strings{});
  }
}

TEST_F(HttpgetExchange, RefusesBadOrdersAndWritesNothing) {
  const std::string good = "Method: GET\r\nResponse-Header: D:\\_RESHED_.$$$\r\n"
                           "Response-Entity-Body: D:\\OUT\\PAGE.HTM\r\nURI: http://127.0.0.1:1/\r\n";
  struct Case {
    Strings args;
    std::string order;  // empty: no order file
    std::map<std::string, std::string> settings;
    std::string err_start;
  } cases[] = {
      {{}, good, {}, "httpget.exe: usage: httpget.exe @order-file\n"},
      {{"D:\\_ORDER_.$$$"}, good, {}, "httpget.exe: usage: "},
      {{"@"}, good, {}, "httpget.exe: usage: "},
      {{"@D:\\_ORDER_.$$$", "extra"}, good, {}, "httpget.exe: usage: "},
      {{"@D:\\_ORDER_.$$$"}, "", {}, "httpget.exe: cannot read order file D:\\_ORDER_.$$$: No such file or directory\n"},
      {{"@D:\\_ORDER_.$$$"}, "Method: GET\r\nURI: http://127.0.0.1:1/\r\n", {},
       "httpget.exe: bad order file D:\\_ORDER_.$$$: missing key Response-Header\n"},
      {{"@D:\\_ORDER_.$$$"}, "Method: DELETE\r\n" + good.substr(13), {},
       "httpget.exe: bad order file D:\\_ORDER_.$$$: unknown method \"DELETE\"\n"},
      {{"@D:\\_ORDER_.$$$"}, good.substr(0, good.find("URI:")) + "URI: \r\n", {},
       "httpget.exe: bad order file D:\\_ORDER_.$$$: line 4: empty URI\n"},
      {{"@D:\\_ORDER_.$$$"}, good.substr(0, good.find("URI:")) + "URI: http://127.0.0.1:1/a b\r\n", {},
       "httpget.exe: bad URI http://127.0.0.1:1/a b: "},
      {{"@D:\\_ORDER_.$$$"}, std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), {},
       "httpget.exe: bad order file D:\\_ORDER_.$$$: line 1: not a \"Key: value\" line\n"},
      {{"@D:\\_ORDER_.$$$"}, std::string("Method: GET\0\x01\x02\xfe\xff junk", 19), {},
       "httpget.exe: bad order file D:\\_ORDER_.$$$: line 1: holds a control character\n"},
      {{"@D:\\_ORDER_.$$$"}, good, {{"HTTPGET_TIMEOUT", "soon"}},
       "httpget.exe: bad setting HTTPGET_TIMEOUT=\"soon\": give seconds, or 0 for no limit\n"},
      {{"@D:\\_ORDER_.$$$"}, good, {{"HTTPGET_CONNECT_TIMEOUT", "0"}}, "httpget.exe: bad setting "},
      {{"@D:\\_ORDER_.$$$"}, good, {{"HTTPGET_MAX_REDIRECTS", "-1"}}, "httpget.exe: bad setting "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err_start);
    std::remove((drive / "_ORDER_.$$$").c_str());
    if (!c.order.empty()) write_file(drive / "_ORDER_.$$$", c.order);
    auto e = env;
    for (const auto& [k, v] : c.settings) e[k] = v;
    RunResult r = testing_support::run_program(HTTPGET_EXE, c.args, drive.path(), e);
    EXPECT_EQ(r.status, 1);
    expect_one_line(r, c.err_start);
    EXPECT_EQ(list_dir(drive.path()), c.order.empty() ? Strings{"OUT"} : (Strings{"OUT", "_ORDER_.$$$"}));
    EXPECT_EQ(list_dir(drive / "OUT"), Strings{});
  }
}

// Killed in the middle of a page: nothing under the page's name. SIGKILL
// leaves only the temporary file; SIGTERM takes that along too.
TEST_F(HttpgetExchange, KilledMidPageLeavesNoPartialPage) {
  LoopbackServer server;
  for (int signal_number : {SIGKILL, SIGTERM}) {
    SCOPED_TRACE(signal_number);
    for (const std::string& name : list_dir(drive / "OUT")) std::remove((drive / ("OUT/" + name)).c_str());
    write_order("GET", server.url("/slow"));
    ChildProcess child;
    child.start(HTTPGET_EXE, {"@D:\\_ORDER_.$$$"}, drive.path(), env, Streams::null);
    // Wait until half the page has reached the temporary file.
    std::string temporary;
    for (int i = 0; i < 500 && temporary.empty(); ++i) {
      for (const std::string& name : list_dir(drive / "OUT"))
        if (!read_file(drive / ("OUT/" + name)).empty()) temporary = name;
      if (temporary.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(temporary.empty());
    EXPECT_TRUE(starts_with(temporary, "PAGE.HTM.~")) << temporary;
    child.send_signal(signal_number);
    EXPECT_EQ(child.wait(5000), 128 + signal_number);
    EXPECT_FALSE(file_exists(drive / "OUT/PAGE.HTM"));
    EXPECT_EQ(list_dir(drive / "OUT"), signal_number == SIGKILL ? Strings{temporary} : Strings{});
  }
}

}  // namespace
