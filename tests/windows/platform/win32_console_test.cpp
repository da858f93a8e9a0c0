// The console on Windows when its output is redirected: the Shift-JIS bytes
// as they are, each newline as CR LF. (A console of code page 932 or of
// another is tested under a terminal by e2e.py.)
#include <gtest/gtest.h>

#include <string>

#include "tests/support/files.h"
#include "tests/support/shift_jis.h"
#include "tests/windows/platform/probe_path.h"
#include "tests/windows/support/child.h"

namespace {

TEST(Win32Console, RedirectedOutputGetsTheBytesWithCrLf) {
  testing_support::ScratchDir dir;
  testing_support::WindowsChild child;
  child.start(probe_path(), "", {"PROBE_ROLE=console"}, dir / "out.txt");
  ASSERT_EQ(child.wait(30000), 0);
  EXPECT_EQ(testing_support::read_file(dir / "out.txt"), testing_support::sjis("表示\r\nx\r\n"));
}

}  // namespace
