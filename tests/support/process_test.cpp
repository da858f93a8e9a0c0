// The runner that every end-to-end test stands on.
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testing_support::run_program;

const testing_support::Environment plain = {{"LC_ALL", "C"}, {"PATH", "/usr/bin:/bin"}};

// Input larger than a pipe holds: a child that never reads it must not kill
// the test with SIGPIPE, and one that echoes it must not deadlock with it.
TEST(RunProgram, LargeInputToAChildThatIgnoresOrEchoesIt) {
  const std::string input(1 << 20, 'x');
  auto ignored = run_program("/bin/sh", {"-c", "exit 4"}, "/", plain, input);
  EXPECT_EQ(ignored.status, 4);
  auto echoed = run_program("/bin/sh", {"-c", "cat; echo done >&2"}, "/", plain, input);
  EXPECT_EQ(echoed.status, 0);
  EXPECT_EQ(echoed.out, input);
  EXPECT_EQ(echoed.err, "done\n");
}

TEST(RunProgram, StatusOfASignalAndOfAProgramThatCannotStart) {
  EXPECT_EQ(run_program("/bin/sh", {"-c", "kill -TERM $$"}, "/", plain).status, 128 + 15);
  EXPECT_EQ(run_program("/nonexistent/program", {}, "/", plain).status, 127);
  EXPECT_EQ(run_program("/bin/sh", {"-c", "exit 0"}, "/nonexistent", plain).status, 126);
}

}  // namespace
