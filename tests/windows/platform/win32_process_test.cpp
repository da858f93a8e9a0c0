// Program execution on Windows: the command tail as DOS passes it, the
// child's environment, exit codes and failed starts, the command
// interpreter.
#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/path.h"
#include "platform/process.h"
#include "tests/support/files.h"
#include "tests/support/shift_jis.h"
#include "tests/windows/platform/probe_path.h"

namespace {

using testing_support::read_file;
using testing_support::ScratchDir;
using testing_support::sjis;

// A DOS environment block: the strings, an empty one, the count 1 and the
// program's path.
std::string environment_block(const std::vector<std::string>& strings, const std::string& path) {
  // The string A=1 with the path C:\P.EXE gives A=1, two nulls, the bytes 01 00, then C:\P.EXE and
  // a null. The first null ends the string and the second ends the list; 01 00 is the count as a
  // little-endian word.
  std::string block;
  for (const std::string& s : strings) block += s + '\0';
  block += '\0';
  block += "\x01";
  block += '\0';
  return block + path + '\0';
}

// A length byte, the text, and a carriage return that is not counted: the text " a" gives 02 20 61
// 0D. The length has one byte, so a text must not exceed 255 bytes.
std::string tail_of(const std::string& text) { return std::string(1, static_cast<char>(text.size())) + text + "\r"; }

TEST(Win32Process, TheChildSplitsTheCommandTailAsDosPassesIt) {
  ScratchDir dir;
  const std::string probe = probe_path();
  struct Case {
    const char* label;
    std::string tail;
    std::vector<std::string> arguments;
  } cases[] = {
      {"order argument", tail_of(" @C:\\TMP\\_ORDER_.$$$"), {"@C:\\TMP\\_ORDER_.$$$"}},
      {"blanks and tabs", tail_of("  a  b\tc"), {"a", "b", "c"}},
      {"Shift-JIS", tail_of(sjis(" @C:\\表\\_ORDER_.$$$")), {sjis("@C:\\表\\_ORDER_.$$$")}},
      {"empty", tail_of(""), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string out = dir / "args.txt";
    // The block names no PROBE_ROLE, and without a role the probe writes its arguments and
    // PROBE_VALUE to PROBE_OUT.
    const std::string block =
        environment_block({"PROBE_OUT=" + out, "PROBE_VALUE=" + sjis("値"), "PROBE_EXIT=7"}, probe);
    platform::Result<int> run = platform::load_and_execute(probe.c_str(), block.c_str(), c.tail.c_str());
    ASSERT_TRUE(run) << run.text();
    EXPECT_EQ(run.value(), 7);
    // The probe starts with its argument 0, the program's own path. The blanks case therefore
    // gives the path, a, b and c on four lines before PROBE_VALUE.
    std::string expected = probe + "\n";
    for (const std::string& a : c.arguments) expected += a + "\n";
    EXPECT_EQ(read_file(out), expected + "PROBE_VALUE=" + sjis("値") + "\n");
  }
}

TEST(Win32Process, ExitCodesAndFailedStartsAsDosReportsThem) {
  ScratchDir dir;
  const std::string probe = probe_path();
  const std::string block = environment_block({"PROBE_OUT=" + (dir / "args.txt"), "PROBE_EXIT=300"}, probe);
  platform::Result<int> run = platform::load_and_execute(probe.c_str(), block.c_str(), tail_of("").c_str());
  ASSERT_TRUE(run);
  // 300 is 0x12C, so 0x2C, or 44, is left.
  EXPECT_EQ(run.value(), 300 & 0xFF);  // the low byte, as DOS function 4Dh gives it

  platform::Result<int> missing = platform::load_and_execute((dir / "httpget.exe").c_str(), block.c_str(),
                                                             tail_of("").c_str());
  // A missing file and a missing directory have separate DOS error codes, and the next start, in a
  // directory that does not exist, must give the other one.
  EXPECT_EQ(platform::dos_error_of(missing.status()), platform::dos_file_not_found);
  platform::Result<int> no_dir = platform::load_and_execute((dir / "none\\httpget.exe").c_str(), block.c_str(),
                                                            tail_of("").c_str());
  EXPECT_EQ(platform::dos_error_of(no_dir.status()), platform::dos_path_not_found);
  testing_support::write_file(dir / "damaged.exe", "not a program");
  platform::Result<int> damaged = platform::load_and_execute((dir / "damaged.exe").c_str(), block.c_str(),
                                                             tail_of("").c_str());
  ASSERT_FALSE(damaged);
  // The exact code is left open; a file that is there but cannot run must only not be reported as
  // missing.
  EXPECT_NE(platform::dos_error_of(damaged.status()), platform::dos_file_not_found);
  EXPECT_NE(platform::dos_error_of(damaged.status()), platform::dos_path_not_found);
}

TEST(Win32Process, CommandLinesRunThroughTheSystemInterpreter) {
  ScratchDir dir;
  platform::Result<int> run = platform::run_command_line("exit 5");
  ASSERT_TRUE(run) << run.text();
  EXPECT_EQ(run.value(), 5);
  const std::string out = dir / "out.txt";
  // No blank stands before the > because echo would write it too. The interpreter takes a digit
  // there as a handle number only when it stands alone, so 57 stays text.
  run = platform::run_command_line(("echo stored 57>" + out).c_str());
  ASSERT_TRUE(run) << run.text();
  EXPECT_EQ(run.value(), 0);
  EXPECT_EQ(read_file(out), "stored 57\r\n");
  EXPECT_EQ(platform::path_list_separator, ';');
}

}  // namespace
