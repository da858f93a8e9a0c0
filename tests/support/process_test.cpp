// The runner that every end-to-end test stands on.
#include "tests/support/process.h"

#include <gtest/gtest.h>
#include <signal.h>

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

// A program starts with every signal's default action and none blocked,
// though the test ignores or blocks some (run by nohup, or in the
// background by a shell), so that a signal the test sends does what it
// would at a terminal.
TEST(RunProgram, ChildStartsWithDefaultSignals) {
  struct sigaction ignore = {}, old_hup = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGHUP, &ignore, &old_hup);
  sigset_t interrupt, old_mask;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  pthread_sigmask(SIG_BLOCK, &interrupt, &old_mask);
  auto r = run_program("/bin/cat", {"/proc/self/status"}, "/", plain);
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  sigaction(SIGHUP, &old_hup, nullptr);
  EXPECT_NE(r.out.find("\nSigBlk:\t0000000000000000\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nSigIgn:\t0000000000000000\n"), std::string::npos) << r.out;
}

}  // namespace
