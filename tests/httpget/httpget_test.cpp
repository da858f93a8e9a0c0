// httpget.exe against a real HTTP server on loopback.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/httpget/codings.h"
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

// The server's /gzip and /chunked pages are compared with this text, so the two must agree byte
// for byte. The test of coded bodies also compresses it as its sample.
std::string known_text() {
  std::string text;
  for (int i = 0; i < 400; ++i) text += "line " + std::to_string(i) + " of a known text\n";
  return text;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A text shorter than the part compares unequal, since compare clamps the length to what is there.
bool starts_with(const std::string& text, const std::string& part) { return text.compare(0, part.size(), part) == 0; }

// One line on standard error, naming the reason.
void expect_one_line(const RunResult& r, const std::string& start) {
  EXPECT_TRUE(starts_with(r.err, start)) << r.err;
  // One newline in all, and that one the last character, makes a single complete line; a second
  // message or an unfinished one fails.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(r.err.back(), '\n');
}

// A scratch drive D: with an output folder; the order file names DOS paths
// on it, as webpatrol writes them.
class HttpgetExchange : public ::testing::Test {
 protected:
  // gtest builds a new fixture for each test, so the drive and the environment start afresh. The C
  // locale matters because expected messages quote system errors in English, and DOS_DRIVE_D ties
  // the D: paths of the order to the scratch folder.
  void SetUp() override {
    mkdir((drive / "OUT").c_str(), 0700);
    // Retries come at once, so that the cases that retry stay quick.
    env = {{"LC_ALL", "C"}, {"PATH", "/usr/bin:/bin"}, {"HOME", drive.path()}, {"DOS_DRIVE_D", drive.path()},
           {"HTTPGET_RETRY_WAIT", "0.01"}};
  }

  // The order file for the URI, with DOS line ends; a POST names the two
  // request files.
  void write_order(const std::string& method, const std::string& uri,
                   const std::string& body_path = "D:\\OUT\\PAGE.HTM") {
    std::string text = "Method: " + method + "\r\n";
    // An order with another method leaves these keys out, even when request files from an earlier
    // POST still lie on the drive.
    if (method == "POST") text += "Request-Entity-Header: D:\\_REQHED_.$$$\r\nRequest-Entity-Body: D:\\_REQBOD_.$$$\r\n";
    text += "Response-Header: D:\\_RESHED_.$$$\r\nResponse-Entity-Body: " + body_path + "\r\nURI: " + uri + "\r\n";
    write_file(drive / "_ORDER_.$$$", text);
  }

  // Lays the settings over a copy of env, so they end with this run. An empty value is still
  // passed as a variable that is set, not left out.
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
  // Mixed line ends, a 0x1A, a NUL and a 0xFF byte would show any text handling on the way. The
  // explicit length of 3 keeps the NUL from ending the literal early.
  std::string html = sjis("<html><body>\r\n<p>掲示板の表示テスト</p>\r\n") + std::string("\x1a\0\xff", 3) + "\n</body>";
  write_file(root / "page.html", html);
  LoopbackServer server({"--root", root.path()});
  // A folder whose Shift-JIS name ends in a 0x5C byte, as DOS paths allow;
  // the host names it in UTF-8.
  std::string folder = "表";
  mkdir((drive / folder).c_str(), 0700);
  // In Shift-JIS 表 is 0x95 0x5C, and 0x5C is also the backslash. A split at every such byte would
  // cut the folder's name in two and miss the folder made above.
  write_order("GET", server.url("/board/page.html"), "D:\\" + sjis(folder) + "\\PAGE.HTM");

  RunResult r = run();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_file(drive / (folder + "/PAGE.HTM")), html);
  EXPECT_EQ(list_dir(drive / folder), Strings{"PAGE.HTM"});  // no temporary file left
  EXPECT_TRUE(starts_with(header(), "HTTP/1.1 200 OK\r\n")) << header();
  EXPECT_TRUE(contains(header(), "\r\nContent-Length: " + std::to_string(html.size()) + "\r\n"));
  // The header file stops after its last line; the blank line that ends a header on the wire is
  // not stored.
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
  // The body no=57&name=%82%A0 is 17 bytes long as it stands, with its escapes left undecoded.
  EXPECT_TRUE(contains(echo, "\nContent-Length: 17\n")) << echo;
  EXPECT_TRUE(contains(echo, "\nUser-Agent: httpget.exe/1.0 libcurl/")) << echo;
  // libcurl can add an Expect header to a POST by itself; the echoed request must hold none.
  EXPECT_FALSE(contains(echo, "Expect:")) << echo;
  // 19 is the two newlines before the body plus its 17 bytes, so the body must end the echo with
  // nothing added after it.
  EXPECT_EQ(echo.substr(echo.size() - 19), "\n\nno=57&name=%82%A0");

  // Shift-JIS in the URI goes out as the bytes it is.
  write_order("GET", server.url("/echo?no=58&k=" + sjis("表")));
  r = run();
  ASSERT_EQ(r.status, 0) << r.err;
  // The two bytes of 表 must be neither percent-escaped nor turned into UTF-8.
  EXPECT_TRUE(starts_with(page(), "GET /echo?no=58&k=\x95\x5c HTTP/1.1\n")) << page();
  // The POST's request header file is still on the drive, but a GET order does not name it, so
  // none of it may be sent.
  EXPECT_FALSE(contains(page(), "Content-Type:")) << page();
}

TEST_F(HttpgetExchange, StoresAnErrorPageAsSentAndCountsTheExchangeDone) {
  LoopbackServer server;
  // Lets the page check tell a replaced page from one left alone. A 404 is an answer like any
  // other here: its body takes the older page's place.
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
  // An empty max_redirects leaves the default, which the /loop case shows to be 10. /redirect/3
  // needs three hops, so a limit of 3 lands and a limit of 2 ends with status 8. A limit of 0
  // follows none and stores the 302 response itself as the page.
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
    // A page from the case before would otherwise hide a missing page after a success and spoil
    // the empty listing expected after a failure.
    std::remove((drive / "OUT/PAGE.HTM").c_str());
    write_order("GET", server.url(c.path));
    RunResult r = run({{"HTTPGET_MAX_REDIRECTS", c.max_redirects}});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    if (c.status == 0) {
      EXPECT_EQ(page(), c.page);
      // Only the final response's header: the redirects' lines are gone.
      EXPECT_TRUE(starts_with(header(), c.header_start)) << header();
      // Location belongs in the header file when the redirect is itself the result, that is with a
      // limit of 0. In the other cases it would be a leftover of a hop that was followed.
      EXPECT_EQ(contains(header(), "Location:"), c.max_redirects == "0") << header();
    }
    EXPECT_EQ(list_dir(drive / "OUT"), c.status == 0 ? Strings{"PAGE.HTM"} : Strings{});
  }
}

TEST_F(HttpgetExchange, DecodesContentAndTransferCodings) {
  LoopbackServer server;
  // One path tests the content coding and the other the transfer coding; both must come out as the
  // same plain text.
  for (const char* path : {"/gzip", "/chunked"}) {
    write_order("GET", server.url(path));
    RunResult r = run();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(page(), known_text()) << path;
  }
  write_order("GET", server.url("/gzip"));
  ASSERT_EQ(run().status, 0);
  // The page is stored decoded while the header file keeps the server's line as sent, so a reader
  // of both must not decode the page again.
  EXPECT_TRUE(contains(header(), "\r\nContent-Encoding: gzip\r\n")) << header();
}

TEST_F(HttpgetExchange, GoesThroughTheProxyOfTheEnvironment) {
  LoopbackServer proxy;
  // The host name needs no lookup here: the request goes to the proxy, with the full URI in its
  // request line, and the echo shows that line.
  write_order("GET", "http://board.example/echo");
  RunResult r = run({{"http_proxy", proxy.url("")}});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(starts_with(page(), "GET http://board.example/echo HTTP/1.1\n")) << page();
}

// Every failure: its code, one line naming it, and the older page under the
// target name untouched, with no other file beside it.
TEST_F(HttpgetExchange, NamesEachNetworkFailureAndKeepsTheOlderPage) {
  LoopbackServer server;
  testing_support::ClosedPort closed_port;
  const std::string closed = closed_port.url("/x");
  // Each kind of failure has its own exit status: 3 for a host not found, 4 for a refused
  // connection, 5 for a time limit, 6 for a body cut short. Names under .invalid are reserved and
  // do not resolve; capitals and a closing dot must not change the outcome.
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
    // Written again for each case, so that every failure is tested against a page it could have
    // spoilt.
    write_file(drive / "OUT/PAGE.HTM", "an older page");
    write_order("GET", c.uri);
    auto started = std::chrono::steady_clock::now();
    RunResult r = run(c.settings);
    // Far below the server's two minutes of silence, far above what a run
    // takes on two busy cores.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_EQ(r.status, c.status);
    expect_one_line(r, c.err_start);
    EXPECT_EQ(page(), "an older page");
    EXPECT_EQ(list_dir(drive / "OUT"), Strings{"PAGE.HTM"});
  }
}

TEST_F(HttpgetExchange, NamesUnwritableResponseFiles) {
  // The log lies on the drive but outside OUT, so it does not disturb the listings of that folder.
  // Its absence at the end shows that both response files are opened before anything is sent.
  LoopbackServer server({"--log", drive / "requests.log"});
  // No DOS_DRIVE_Q is set, so a path on Q: fails just as a missing folder does. The messages must
  // quote the DOS paths of the order, not the host paths behind them.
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
    // Built by hand because write_order has a fixed path for the response header.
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
    // Both files go first, since a file left by the case before would stand in for the one that
    // should be missing.
    std::remove((drive / "_REQHED_.$$$").c_str());
    std::remove((drive / "_REQBOD_.$$$").c_str());
    if (c.header_file) write_file(drive / "_REQHED_.$$$", c.header_text);
    if (c.body_file) write_file(drive / "_REQBOD_.$$$", "no=1");
    write_order("POST", server.url("/echo"));
    RunResult r = run();
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.err);
    // No response header file may appear either, so the request files have to be read and checked
    // before any response file is made.
    EXPECT_FALSE(file_exists(drive / "_RESHED_.$$$"));
    EXPECT_EQ(list_dir(drive / "OUT"), Strings{});
  }
}

TEST_F(HttpgetExchange, RefusesBadOrdersAndWritesNothing) {
  // The cases vary this valid order. Its URI points at a port on loopback, so a fault that went
  // unnoticed would lead to a connection attempt and another exit status than the 1 expected
  // below.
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
      // Past what a 32-bit long holds in milliseconds.
      {{"@D:\\_ORDER_.$$$"}, good, {{"HTTPGET_TIMEOUT", "2147484"}},
       "httpget.exe: bad setting HTTPGET_TIMEOUT=\"2147484\": give seconds, or 0 for no limit\n"},
      {{"@D:\\_ORDER_.$$$"}, good, {{"HTTPGET_MAX_REDIRECTS", "-1"}}, "httpget.exe: bad setting "},
      {{"@D:\\_ORDER_.$$$"}, good, {{"HTTPGET_RETRIES", "11"}},
       "httpget.exe: bad setting HTTPGET_RETRIES=\"11\": give a count from 0 to 10\n"},
      {{"@D:\\_ORDER_.$$$"}, good, {{"HTTPGET_MAX_SIZE", "0"}}, "httpget.exe: bad setting HTTPGET_MAX_SIZE="},
      {{"@D:\\_ORDER_.$$$"}, good, {{"HTTPGET_STALL_SPEED", "fast"}}, "httpget.exe: bad setting HTTPGET_STALL_"},
      {{"@D:\\_ORDER_.$$$"}, good, {{"HTTPGET_RETRY_WAIT", "-1"}}, "httpget.exe: bad setting HTTPGET_RETRY_"},
      {{"@D:\\_ORDER_.$$$"}, good, {{"HTTPGET_CA_BUNDLE", "D:\\NONE.PEM"}},
       "httpget.exe: bad setting HTTPGET_CA_BUNDLE=\"D:\\NONE.PEM\": no such file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err_start);
    // Without this the order of the case before would still be there for the case that needs none.
    std::remove((drive / "_ORDER_.$$$").c_str());
    if (!c.order.empty()) write_file(drive / "_ORDER_.$$$", c.order);
    auto e = env;
    for (const auto& [k, v] : c.settings) e[k] = v;
    // Called directly because run() has a fixed argument list, while some cases test the arguments
    // themselves.
    RunResult r = testing_support::run_program(HTTPGET_EXE, c.args, drive.path(), e);
    EXPECT_EQ(r.status, 1);
    expect_one_line(r, c.err_start);
    // The whole drive is listed, not just OUT, so a response header file made before the order was
    // refused would show up too.
    EXPECT_EQ(list_dir(drive.path()), c.order.empty() ? Strings{"OUT"} : (Strings{"OUT", "_ORDER_.$$$"}));
    EXPECT_EQ(list_dir(drive / "OUT"), Strings{});
  }
}

// The unnamed file an httpget.exe process is writing the page into, and its
// size so far; "" while it has none.
std::string unnamed_page_file(int pid, long& size) {
  // On Linux each entry in this folder is a link to what the process has open, which is how a file
  // without a name can be found from outside.
  for (const std::string& fd : list_dir("/proc/" + std::to_string(pid) + "/fd")) {
    const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + fd;
    char target[4096];
    // readlink does not end the target with a NUL, so the name is built from the length it
    // returns.
    ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    // A descriptor can be closed between the listing and this call; such an entry is passed over.
    if (n <= 0) continue;
    std::string name(target, static_cast<std::size_t>(n));
    struct stat st;
    // Linux shows a file opened without a name as its folder, a # with a number, and "(deleted)".
    // stat goes through the link to the open file itself, so it gives the size even though no path
    // leads there. When nothing matches, size keeps the caller's value.
    if (contains(name, "/OUT/#") && contains(name, "(deleted)") && stat(link.c_str(), &st) == 0) {
      size = static_cast<long>(st.st_size);
      return name;
    }
  }
  return "";
}

// Killed in the middle of a page, by any signal: nothing is left, neither
// under the page's name nor beside it. The page is written into a file
// that has no name until it is whole.
TEST_F(HttpgetExchange, KilledMidPageLeavesNothing) {
  LoopbackServer server;
  // Written once for both signals: the first killed run must leave it whole for the second.
  write_file(drive / "OUT/PAGE.HTM", "an older page");
  // SIGKILL cannot be caught, so no cleanup code can run after it; SIGTERM could be handled. The
  // outcome has to be the same for both.
  for (int signal_number : {SIGKILL, SIGTERM}) {
    SCOPED_TRACE(signal_number);
    write_order("GET", server.url("/slow"));
    ChildProcess child;
    child.start(HTTPGET_EXE, {"@D:\\_ORDER_.$$$"}, drive.path(), env, Streams::null);
    long size = 0;
    // Half the page is on its way: most of it has reached the file.
    for (int i = 0; i < 500 && size < 65536; ++i) {
      // The returned name is not needed, as the size alone tells how far the page has come. With
      // up to 500 polls and 10 ms between them, the wait gives up after some five seconds of
      // sleep.
      unnamed_page_file(child.pid(), size);
      if (size < 65536) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Makes sure the signal lands in the middle of the page; a kill before any data was written
    // would prove nothing.
    ASSERT_GE(size, 65536);
    child.send_signal(signal_number);
    // The status follows the shell's custom: 137 for SIGKILL (9) and 143 for SIGTERM (15).
    EXPECT_EQ(child.wait(5000), 128 + signal_number);
    EXPECT_EQ(page(), "an older page");
    EXPECT_EQ(list_dir(drive / "OUT"), Strings{"PAGE.HTM"});
  }
}

// What a killed run left under a temporary name (where the file system has
// no unnamed files, or in the instant before a rename) goes with the next
// exchange for the page; a temporary file that a living run holds stays, and
// so do other pages' files.
TEST_F(HttpgetExchange, RemovesWhatAKilledRunLeftForThePage) {
  LoopbackServer server;
  // Four leftovers, of which one may go. k1lled00 has the page's name and an eight-character
  // ending and nobody holds it; liv1ng00 is alike but gets locked below; short has too short an
  // ending; the last belongs to another page.
  for (const char* name : {"PAGE.HTM.~k1lled00", "PAGE.HTM.~liv1ng00", "PAGE.HTM.~short", "OTHER.HTM.~k1lled00"})
    write_file(drive / ("OUT/" + std::string(name)), "partial");
  // Close-on-exec keeps the descriptor, and with it the lock, in the test process alone, not in
  // the httpget.exe it starts.
  int living = open((drive / "OUT/PAGE.HTM.~liv1ng00").c_str(), O_RDONLY | O_CLOEXEC);
  // flock ties the lock to this opening of the file, so another process that opens the same file
  // and asks for the lock finds it taken. That is how a living run is told from a dead one.
  ASSERT_EQ(flock(living, LOCK_EX), 0);
  write_order("GET", server.url("/status/200"));
  RunResult r = run();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(list_dir(drive / "OUT"),
            (Strings{"OTHER.HTM.~k1lled00", "PAGE.HTM", "PAGE.HTM.~liv1ng00", "PAGE.HTM.~short"}));
  // Closed after the listing, because closing gives up the lock that protects the file during the
  // run.
  close(living);
}

TEST_F(HttpgetExchange, StoresCodedBodiesOnlyWhenTheirStreamEnds) {
  ScratchDir root;
  LoopbackServer server({"--root", root.path()});
  const std::string text = known_text();
  for (const std::string& coding : httpget_testing::coding_names()) {
    const std::string body = httpget_testing::encode(coding, text);
    // Stored under the coding's own name, so raw-deflate and deflate are two files, although both
    // are announced as deflate in the query below.
    write_file(root / coding, body);
    // The three ways a body's end is marked. A whole stream must be stored under each, and a cut
    // one refused under each.
    for (const char* framing : {"length", "chunked", "close"}) {
      const std::string base = "/coded/" + coding + "?coding=" + httpget_testing::content_encoding_of(coding) +
                               "&framing=" + framing;
      SCOPED_TRACE(base);
      write_file(drive / "OUT/PAGE.HTM", "an older page");
      write_order("GET", server.url(base));
      RunResult r = run();
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(page(), text);

      write_file(drive / "OUT/PAGE.HTM", "an older page");
      // Half the coded bytes, so the cut falls inside the stream. The same number must come back
      // in the message, which counts bytes as received, not as decoded.
      const std::size_t cut = body.size() / 2;
      write_order("GET", server.url(base + "&cut=" + std::to_string(cut)));
      r = run();
      // A stream that ends early has its own status, 11, under all three framings, apart from the
      // 6 of a transfer cut short.
      EXPECT_EQ(r.status, 11);
      EXPECT_EQ(r.err, "httpget.exe: compressed body incomplete: " + httpget_testing::content_encoding_of(coding) +
                           " stream ends early (" + std::to_string(cut) + " bytes received)\n");
      EXPECT_EQ(page(), "an older page");
      EXPECT_EQ(list_dir(drive / "OUT"), Strings{"PAGE.HTM"});
    }
  }
  std::string damaged = httpget_testing::encode("gzip", text);
  // A gzip stream ends with eight bytes, four of CRC and then four of length. The sixth byte from
  // the end is thus the third of the CRC: the data still decodes in full, and the fault shows in
  // the final check.
  damaged[damaged.size() - 6] = static_cast<char>(damaged[damaged.size() - 6] ^ 1);  // the CRC
  write_file(root / "damaged", damaged);
  write_order("GET", server.url("/coded/damaged?coding=gzip"));
  RunResult r = run();
  EXPECT_EQ(r.status, 11);
  expect_one_line(r, "httpget.exe: compressed body damaged: gzip data damaged: incorrect data check");
  // The same file under a coding that is not known: the message is about the name, not about the
  // damaged data.
  write_order("GET", server.url("/coded/damaged?coding=compress"));
  r = run();
  EXPECT_EQ(r.status, 11);
  EXPECT_EQ(r.err, "httpget.exe: unknown content coding \"compress\"\n");
  // The page written before the last cut run of the loop; neither of the two refusals since may
  // have replaced it.
  EXPECT_EQ(page(), "an older page");
}

// A coded body cut before its first byte: where the connection's close ends
// it, nothing tells the cut from an end, so it is refused like any cut
// stream, whatever the status, and the older page stays. A body framed as
// whole and empty is an empty page, and a response that carries no body
// has nothing to decode.
TEST_F(HttpgetExchange, CodedBodyOfNoBytes) {
  ScratchDir root;
  LoopbackServer server({"--root", root.path()});
  write_file(root / "empty", "");
  struct Case {
    std::string coding, framing;
    int status;
    int exit_code;  // 11: refused, the older page kept; 0: an empty page
  };
  std::vector<Case> cases;
  // deflate comes up twice, since raw-deflate has the same Content-Encoding.
  for (const std::string& coding : httpget_testing::coding_names())
    cases.push_back({httpget_testing::content_encoding_of(coding), "close", 200, 11});
  // These cases vary one thing at a time: an error status, stacked codings, a framing that marks
  // the empty body as whole, the statuses 204 and 304, which carry no body in HTTP, and identity,
  // which has no stream to miss.
  cases.insert(cases.end(), {{"gzip", "close", 404, 11},
                             {"gzip,br", "close", 200, 11},
                             {"gzip", "length", 200, 0},
                             {"br", "chunked", 200, 0},
                             {"gzip", "close", 204, 0},
                             {"gzip", "close", 304, 0},
                             {"identity", "close", 200, 0}});
  for (const Case& c : cases) {
    const std::string uri =
        "/coded/empty?coding=" + c.coding + "&framing=" + c.framing + "&status=" + std::to_string(c.status);
    SCOPED_TRACE(uri);
    write_file(drive / "OUT/PAGE.HTM", "an older page");
    write_order("GET", server.url(uri));
    RunResult r = run();
    EXPECT_EQ(r.status, c.exit_code) << r.err;
    if (c.exit_code == 11) {
      // The coding named last was applied last and is undone first, so it is the one reported. For
      // "gzip,br" the comma is at 4 and the rest from 5 is "br". Without a comma rfind gives npos,
      // and npos + 1 wraps to 0, which keeps the whole name.
      const std::string first = c.coding.substr(c.coding.rfind(',') + 1);
      EXPECT_EQ(r.err, "httpget.exe: compressed body incomplete: " + first + " stream ends early (0 bytes received)\n");
      EXPECT_EQ(page(), "an older page");
    } else {
      EXPECT_EQ(r.err, "");
      // An accepted empty body replaces the older page with an empty file.
      EXPECT_EQ(page(), "");
    }
    EXPECT_EQ(list_dir(drive / "OUT"), Strings{"PAGE.HTM"});
  }
}

TEST_F(HttpgetExchange, RetriesWhileTheServerSaysTryAgain) {
  LoopbackServer server({"--log", drive / "requests.log"});
  // By default a request is tried three times, once and then two retries. With no retries, or when
  // the server asks for a longer wait than the cap, there is one request and the message has no
  // count of tries. Giving up ends with status 10.
  struct Case {
    std::string path;
    std::map<std::string, std::string> settings;
    int status;
    std::string err, page;
    int requests;
  } cases[] = {
      {"/try-again/a?status=503&times=2", {}, 0, "", "<html>served at try 3</html>\n", 3},
      {"/try-again/b?status=503&times=5", {}, 10,
       "httpget.exe: the server asks to try again: HTTP/1.1 503 Service Unavailable (3 tries)\n", "", 3},
      {"/try-again/c?status=429&times=5", {{"HTTPGET_RETRIES", "0"}}, 10,
       "httpget.exe: the server asks to try again: HTTP/1.1 429 Too Many Requests\n", "", 1},
      {"/try-again/d?status=502&times=5&after=100", {}, 10,
       "httpget.exe: the server asks to try again: HTTP/1.1 502 Bad Gateway (it asks to wait 100 s, more than "
       "HTTPGET_RETRY_AFTER_MAX)\n", "", 1},
      {"/try-again/e?status=500&times=1", {{"HTTPGET_RETRIES", "1"}}, 0, "", "<html>served at try 2</html>\n", 2},
  };
  // The log grows over all the cases, so the count is a running total: 3, 6, 7, 8 and then 10
  // lines.
  int requests = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    write_file(drive / "OUT/PAGE.HTM", "an older page");
    write_order("GET", server.url(c.path));
    RunResult r = run(c.settings);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    // The error body of a try that failed must not reach the page, not even when the tries run
    // out.
    EXPECT_EQ(page(), c.status == 0 ? c.page : "an older page");
    EXPECT_EQ(list_dir(drive / "OUT"), Strings{"PAGE.HTM"});
    requests += c.requests;
    std::string log = read_file(drive / "requests.log");
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), requests);
  }
  // A Retry-After within the cap is waited for; a failing network is retried too.
  write_order("GET", server.url("/try-again/f?status=503&times=1&after=1"));
  // This clock is not reset for the second run below, whose check counts from here too.
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(run().status, 0);
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
  testing_support::ClosedPort closed;
  write_order("GET", closed.url("/x"));
  RunResult r = run({{"HTTPGET_RETRY_WAIT", "0.2"}});
  EXPECT_EQ(r.status, 4);
  EXPECT_TRUE(contains(r.err, "(3 tries)\n")) << r.err;
  // The sum of both runs: 1 s for the Retry-After above, then 0.2 s and 0.4 s between the three
  // tries at the closed port, as the wait doubles each time.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1600));  // 0.2 s, then 0.4 s
}

// Endless bodies, compression bombs, oversized pages and dripping servers
// end within their bounds, with their own codes and nothing left.
TEST_F(HttpgetExchange, BoundsSizeAndSilence) {
  ScratchDir root;
  // 16 MiB of zeros shrink to far less than the 200000 bytes allowed below, so the limit has to
  // count decoded bytes to catch this one.
  write_file(root / "bomb", httpget_testing::encode("gzip", std::string(16 << 20, '\0')));
  write_file(root / "large", std::string(300000, 'x'));
  LoopbackServer server({"--root", root.path()});
  const std::map<std::string, std::string> small = {{"HTTPGET_MAX_SIZE", "200000"}};
  // Status 12 is for size and 13 for silence. The least amount expected is speed times time: 10
  // bytes a second over 1.5 s makes the 15 in the message, and with the speed left unset the 256
  // over 1 s shows its default.
  struct Case {
    std::string path;
    std::map<std::string, std::string> settings;
    int status;
    std::string err;
  } cases[] = {
      {"/endless", small, 12, "httpget.exe: page larger than 200000 bytes (HTTPGET_MAX_SIZE)\n"},
      {"/coded/bomb?coding=gzip", small, 12, "httpget.exe: page larger than 200000 bytes (HTTPGET_MAX_SIZE)\n"},
      {"/coded/large", small, 12, "httpget.exe: page larger than 200000 bytes (HTTPGET_MAX_SIZE)\n"},
      {"/coded/large?framing=chunked", small, 12, "httpget.exe: page larger than 200000 bytes (HTTPGET_MAX_SIZE)\n"},
      {"/drip", {{"HTTPGET_STALL_TIME", "1.5"}, {"HTTPGET_STALL_SPEED", "10"}}, 13,
       "httpget.exe: transfer stalled: fewer than 15 bytes in 1.500 s\n"},
      {"/stall", {{"HTTPGET_STALL_TIME", "1"}}, 13, "httpget.exe: transfer stalled: fewer than 256 bytes in 1 s\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    write_file(drive / "OUT/PAGE.HTM", "an older page");
    write_order("GET", server.url(c.path));
    auto started = std::chrono::steady_clock::now();
    RunResult r = run(c.settings);
    // Far below the server's minute of writing, far above what a run takes
    // on two busy cores.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(page(), "an older page");
    EXPECT_EQ(list_dir(drive / "OUT"), Strings{"PAGE.HTM"});
  }
  // The same bomb without the small limit, which shows that it was refused for its size and not
  // for its ratio.
  write_order("GET", server.url("/coded/bomb?coding=gzip"));
  RunResult r = run();  // within the default limit
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(page(), std::string(16 << 20, '\0'));
}

TEST_F(HttpgetExchange, KeepsCookiesAcrossRedirectsAndSendsTheUserAgentSet) {
  LoopbackServer server;
  write_order("GET", server.url("/cookie/set"));
  RunResult r = run();
  EXPECT_EQ(r.status, 0) << r.err;
  // The page repeats the cookie the client sent back, so the cookie set by an earlier response of
  // this one run was kept for the next request.
  EXPECT_EQ(page(), "Cookie: visit=57\n");
  write_order("GET", server.url("/echo"));
  // The value replaces the whole default name, the libcurl part included.
  r = run({{"HTTPGET_USER_AGENT", "Board reader/2"}});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(page(), "\nUser-Agent: Board reader/2\n")) << page();
}

// HTTPS with the certificate authorities named by HTTPGET_CA_BUNDLE, and a
// refusal of a certificate no authority vouches for.
TEST_F(HttpgetExchange, SpeaksHttpsWithTheCaBundleSet) {
  ScratchDir keys;
  // The address is also given as a subject alternative name, since a client that connects to an IP
  // address checks for it there. -nodes leaves the key without a passphrase, so the server can
  // load it unattended. The / of keys binds tighter than +, so both paths are joined before the
  // command is put together.
  const std::string make_certificate =
      "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1"
      " -keyout " + keys / "key.pem" + " -out " + keys / "cert.pem" + " > /dev/null 2>&1";
  // Needs the openssl command on the machine; without a certificate the rest of the test has no
  // meaning, so it stops here.
  ASSERT_EQ(std::system(make_certificate.c_str()), 0);
  LoopbackServer server({"--tls", keys / "cert.pem", keys / "key.pem"});
  const std::string uri = "https://127.0.0.1:" + std::to_string(server.port()) + "/status/200";
  write_order("GET", uri);
  // A self-signed certificate is its own authority, so the server's certificate file can serve as
  // the bundle.
  RunResult r = run({{"HTTPGET_CA_BUNDLE", keys / "cert.pem"}});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(page(), "<html>status 200</html>\n");
  // The same request without the bundle: run() works on a copy of env, so the setting of the run
  // before is gone and the certificate must be refused.
  r = run();
  EXPECT_EQ(r.status, 9);
  expect_one_line(r, "httpget.exe: exchange failed: SSL certificate problem: self-signed certificate");
}

}  // namespace
