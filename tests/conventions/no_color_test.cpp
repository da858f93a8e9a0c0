// NO_COLOR: set and not empty, it keeps every colour escape out of
// webpatrol's messages, which are otherwise the same bytes.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/stand_in_httpget.h"

namespace {

using testing_support::RunResult;
using testing_support::ScratchDir;
using testing_support::write_file;

// Cyan for progress and notices, reverse red for errors.
const char configuration[] =
    "MSG_COL=7\nMSG_ATR=1\nERR_MSG_COL=2\nERR_MSG_ATR=2\n"
    "@1\nURL=http://b/1\nMAXNO_KEY=No\\.\nREQUEST_URL=u\nOUTDIR=pages\nLASTNO=3\n"
    "@2\nurl=http://b/2\n";

// A notice (the new output directory), the two progress messages of board 1
// and the error that ends the run at board 2, each wrapped in `on` and `off`
// or `err_on` and `off`.
std::string messages(const std::string& on, const std::string& err_on, const std::string& off) {
  return "Web 掲示板自動巡回ツール webpatrol v0.7-S3\n" +
         on + "ディレクトリを作成しました: pages" + off + "\n" +
         "\n" + on + "未読メッセージ調査中\nhttp://b/1" + off + "\n\n" +
         "\n" + on + "未読メッセージはありませんでした" + off + "\n\n" +
         err_on + "未知の設定項目があります: url=http://b/2" + off + "\n";
}

TEST(NoColor, OnlyANonEmptyValueTakesTheColoursAway) {
  const std::string coloured = messages("\x1b[0;36m", "\x1b[7;31m", "\x1b[0;37m");
  const std::string plain = messages("", "", "");
  struct Case {
    const char* value;  // null: not set
    const std::string& err;
  } cases[] = {{nullptr, coloured}, {"", coloured}, {"1", plain}, {"0", plain}};
  for (const Case& c : cases) {
    ScratchDir dir;
    write_file(dir / "webpatrol.INI", configuration);
    write_file(dir / "http___b_1", "<p>No.3</p>\n");  // the stand-in's answer to URL
    std::map<std::string, std::string> env = {
        {"LC_ALL", "C"}, {"HOME", dir.path()}, {"TEMP", dir.path()},
        {"PATH", testing_support::stand_in_httpget_dir() + ":/usr/bin:/bin"},
        {"STANDIN_PAGES", dir.path()}, {"STANDIN_LOG", dir / "log"}};
    if (c.value != nullptr) env["NO_COLOR"] = c.value;
    RunResult r = testing_support::run_program(WEBPATROL_EXE, {"1", "2"}, dir.path(), env);
    const std::string label = c.value == nullptr ? "unset" : "\"" + std::string(c.value) + "\"";
    EXPECT_EQ(r.err, c.err) << label;
    EXPECT_EQ(r.out, "") << label;
    EXPECT_EQ(r.status, 1) << label;
  }
}

}  // namespace
