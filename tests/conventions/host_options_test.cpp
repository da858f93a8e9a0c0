// --help and --version of the three programs: as the whole first argument
// they answer on standard output with status 0 and do nothing else; in any
// other place, or as part of an argument, the programs read them as before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/patrol/patrol_files.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

using testing_support::RunResult;
using testing_support::ScratchDir;

const std::string webpatrol_usage =
    "[Usage] webpatrol [/opt] [n] [n] [n]\n"
    "(/opt)  /m  Menu select mode\n"
    "        /d  not delete work file\n"
    "        /?,/h  show this usage\n"
    "n       BBS No.\n";
const std::string& webpatrol_banner = patrol_files::banner;
// What --help adds to the usage.
const std::string webpatrol_help =
    "        /q  quiet: only warnings and errors\n"
    "[Usage] webpatrol --help | --version\n";

struct Case {
  const char* label;
  const char* exe;
  std::vector<std::string> args;
  std::string out, err;
  int status;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }

class HostOptions : public testing::TestWithParam<Case> {};

TEST_P(HostOptions, Answer) {
  const Case& c = GetParam();
  ScratchDir dir;
  RunResult r = testing_support::run_program(c.exe, c.args, dir.path(),
                                             {{"LC_ALL", "C"}, {"PATH", "/usr/bin:/bin"},
                                              {"HOME", dir.path()}, {"TEMP", dir.path()}});
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Webpatrol, HostOptions,
    testing::Values(
        Case{"help", WEBPATROL_EXE, {"--help"},
             webpatrol_usage + webpatrol_help, "", 0},
        Case{"version", WEBPATROL_EXE, {"--version"}, "webpatrol 0.7-S3\n", "", 0},
        // Nothing behind it is looked at, as with /?.
        Case{"help_first", WEBPATROL_EXE, {"--help", "/x", "0"},
             webpatrol_usage + webpatrol_help, "", 0},
        Case{"version_first", WEBPATROL_EXE, {"--version", "3"}, "webpatrol 0.7-S3\n", "", 0},
        // Behind another option, or not whole, it is an invalid option.
        Case{"help_behind_d", WEBPATROL_EXE, {"/d", "--help"}, "",
             webpatrol_banner + "無効なオプションです: --help\n", 1},
        Case{"helpx", WEBPATROL_EXE, {"--helpx"}, "", webpatrol_banner + "無効なオプションです: --helpx\n", 1},
        Case{"usage_h", WEBPATROL_EXE, {"-h"}, "", webpatrol_banner + webpatrol_usage, 1}),
    [](const testing::TestParamInfo<Case>& param) { return std::string(param.param.label); });

const std::string extmend_usage_notes =
    "\n"
    "    symbol ...... regular expression\n"
    "    format ...... [prefix][*][suffix]\n"
    "\n";

INSTANTIATE_TEST_SUITE_P(
    Extmend, HostOptions,
    testing::Values(
        Case{"help", EXTMEND_EXE, {"--help", "=P*"},
             "usage> extmend <object file name> [symbol] =[format] ...\n"
             "       extmend --help | --version\n" + extmend_usage_notes +
                 "    A symbol that begins with ! selects the names it does not match.\n"
                 "    Names of EXTDEF and PUBDEF records (0x8C, 0x90 and 0x91) are edited.\n",
             "", 0},
        Case{"version", EXTMEND_EXE, {"--version"}, "extmend 0.03\n", "", 0},
        // Anywhere else it is a pattern; whole or not, the first argument
        // names the object file.
        Case{"help_as_file", EXTMEND_EXE, {"--helpx"},
             "EXTMEND - external symbol renamer for OMF object files, version 0.03\n"
             "Lists and renames EXTDEF and PUBDEF names by regular expression.\n\n"
             "Cannot open file '--helpx.obj'\n", "", 1}),
    [](const testing::TestParamInfo<Case>& param) { return std::string(param.param.label); });

INSTANTIATE_TEST_SUITE_P(
    Httpget, HostOptions,
    testing::Values(
        Case{"help", HTTPGET_EXE, {"--help", "@x"},
             "usage: httpget.exe @order-file\n"
             "       httpget.exe --help | --version\n"
             "Performs the one HTTP exchange that the order file describes.\n", "", 0},
        Case{"help_behind", HTTPGET_EXE, {"@x", "--help"}, "",
             "httpget.exe: usage: httpget.exe @order-file\n", 1}),
    [](const testing::TestParamInfo<Case>& param) { return std::string(param.param.label); });

// The second line names the libcurl that does the exchanges.
TEST(HostOptionsHttpget, VersionNamesLibcurl) {
  ScratchDir dir;
  RunResult r = testing_support::run_program(HTTPGET_EXE, {"--version"}, dir.path(), {{"LC_ALL", "C"}});
  EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), "httpget.exe 1.0\n");
  EXPECT_EQ(r.out.compare(r.out.find('\n') + 1, 8, "libcurl/"), 0) << r.out;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

}  // namespace
