// Times two commands in turn, A B A B ..., as whole processes: from the start
// of each to its end, start-up included. Before each timed run its own
// preparation runs through /bin/sh -c, untimed (a fresh copy of the input,
// say). Both commands' standard output and error go to /dev/null. Prints the
// median wall time of each in milliseconds and the median of the ratios A/B
// taken pair by pair, so that a drift of the machine's speed during the call
// moves both sides of a pair alike.
//   time_turns <runs> <prepare A> <command A> <prepare B> <command B>
// A command is split at spaces into its program and arguments (no shell);
// every run must end with status 0.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "time_turns: %s\n", what.c_str());
  std::exit(1);
}

std::vector<std::string> words(const std::string& command) {
  std::istringstream in(command);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  if (out.empty()) fail("empty command");
  return out;
}

double now_ms() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Runs the command with its output on /dev/null; its wall time in ms.
double run(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  for (const std::string& w : command) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const double start = now_ms();
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
    fail("cannot start " + command[0]);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) fail("cannot wait for " + command[0]);
  const double took = now_ms() - start;
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail(command[0] + " failed");
  return took;
}

void prepare(const std::string& script) {
  if (script.empty() || script == "true") return;
  if (std::system(script.c_str()) != 0) fail("preparation failed: " + script);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) fail("usage: time_turns <runs> <prepare A> <command A> <prepare B> <command B>");
  const int runs = std::atoi(argv[1]);
  if (runs < 1) fail("runs must be at least 1");
  const std::string prepare_a = argv[2], prepare_b = argv[4];
  const std::vector<std::string> a = words(argv[3]), b = words(argv[5]);
  // Two untimed rounds first: caches warm, both programs paged in.
  for (int i = 0; i < 2; ++i) {
    prepare(prepare_a);
    (void)run(a);
    prepare(prepare_b);
    (void)run(b);
  }
  std::vector<double> ta, tb, ratio;
  for (int i = 0; i < runs; ++i) {
    prepare(prepare_a);
    ta.push_back(run(a));
    prepare(prepare_b);
    tb.push_back(run(b));
    ratio.push_back(ta.back() / tb.back());
  }
  std::printf("%.2f %.2f %.2f\n", median(ta), median(tb), median(ratio));
  return 0;
}
