// A program running beside the test, for servers and for runs that the
// test interrupts.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace httpget_testing {

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();  // kills and reaps a child that still runs
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts `exe` in `cwd` with exactly `env`. With `pipes`, its standard
  // input and output are pipes to this process (see read_line, close_input)
  // and its standard error is this process's; otherwise all three are
  // /dev/null.
  void start(const std::string& exe, const std::vector<std::string>& args, const std::string& cwd,
             const std::map<std::string, std::string>& env, bool pipes);
  int pid() const { return pid_; }
  bool running() const { return pid_ > 0; }
  // One line of the child's output, without its line end; empty when the
  // output ended or nothing came within the time.
  std::string read_line(int timeout_ms);
  void close_input();
  void send_signal(int signal_number);
  // Waits for the end: the exit status, or 128 + the signal. -1 when the
  // child did not end within the time (it is killed then).
  int wait(int timeout_ms);

 private:
  int pid_ = -1;
  int input_ = -1, output_ = -1;
  std::string pending_;
};

// Pids of running processes whose parent is `parent` and whose program file
// is named `name`.
std::vector<int> children_named(int parent, const std::string& name);

}  // namespace httpget_testing
