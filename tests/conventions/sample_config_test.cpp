// The installed sample configuration: the readable source in Shift-JIS with
// CR LF, and a patrol of both of its boards (one by GET, one by POST) with
// the stand-in httpget.exe answering for the example hosts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/patrol/patrol_files.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/shift_jis.h"
#include "tests/support/stand_in_httpget.h"

namespace {

using patrol_files::crlf;
using testing_support::list_dir;
using testing_support::read_file;
using testing_support::RunResult;
using testing_support::ScratchDir;
using testing_support::sjis;
using testing_support::write_file;

TEST(SampleConfiguration, IsTheSourceInShiftJisWithCrLf) {
  const std::string built = read_file(SAMPLE_BUILT);
  EXPECT_EQ(built, sjis(crlf(read_file(SAMPLE_SOURCE))));
  EXPECT_NE(built.find("\r\n@1 雑談掲示板 (GET)\r\n"), std::string::npos);  // a Shift-JIS literal
}

TEST(SampleConfiguration, BothBoardsPatrol) {
  ScratchDir dir;
  write_file(dir / "webpatrol.INI", read_file(SAMPLE_BUILT));
  mkdir((dir / "answers").c_str(), 0700);
  mkdir((dir / "temp").c_str(), 0700);
  // The index pages: two new messages on board 1, one on board 2 (asked for
  // by POST, so its answer is named by the URL and the body).
  write_file(dir / "answers/http___bbs.example_chat_index.html", "<p>記事番号 2</p>\r\n");
  write_file(dir / "answers/http___bbs.example_cgi-bin_qa.cgi_mode_index", "<p>No.1</p>\r\n");
  RunResult r = testing_support::run_program(
      WEBPATROL_EXE, {"1", "2"}, dir.path(),
      {{"LC_ALL", "C"}, {"NO_COLOR", "1"}, {"HOME", dir.path()}, {"TEMP", dir / "temp"},
       {"PATH", testing_support::stand_in_httpget_dir() + ":/usr/bin:/bin"},
       {"STANDIN_PAGES", dir / "answers"}, {"STANDIN_LOG", dir / "log"}});
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* url : {"http://bbs.example/chat/index.html", "http://bbs.example/cgi-bin/qa.cgi"})
    EXPECT_NE(r.err.find("\n未読メッセージ調査中\n" + std::string(url) + "\n\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "stored message 1 as pages/chat/chat0001.htm\n"
                   "stored message 2 as pages/chat/chat0002.htm\n");
  EXPECT_EQ(list_dir(dir / "pages/chat"), (std::vector<std::string>{"chat0001.htm", "chat0002.htm"}));
  EXPECT_EQ(list_dir(dir / "pages/qa"), std::vector<std::string>{"00000001.htm"});
  const std::string log = read_file(dir / "log");
  EXPECT_NE(log.find("URI: http://bbs.example/chat/msg/2.html\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Body: mode=index\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Body: mode=read&no=1\n"), std::string::npos) << log;
  // Both boards' LASTNO lines were written back.
  const std::string written = read_file(dir / "webpatrol.INI");
  EXPECT_NE(written.find("\r\n@1 "), std::string::npos);
  EXPECT_EQ(written.find("LASTNO = 0\r\n"), std::string::npos) << written;
  EXPECT_NE(written.find("LASTNO = 2\r\n"), std::string::npos) << written;
  EXPECT_NE(written.find("LASTNO = 1\r\n"), std::string::npos) << written;
}

}  // namespace
