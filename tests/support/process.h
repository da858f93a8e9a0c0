// Running a built program from a test: to its end with its output
// collected, or in the background for servers and for runs that the test
// signals.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace testing_support {

using Environment = std::map<std::string, std::string>;

struct RunResult {
  int status = -1;  // exit status; 128 + signal when killed
  std::string out, err;
};

// How a started program's standard streams are connected.
enum class Streams {
  null,      // all three on /dev/null
  lines,     // input and output piped (read_line, close_input), error the test's
  captured,  // all three piped (finish)
};

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();  // kills and reaps a child that still runs
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts `exe` with `args` in `cwd` with exactly the environment `env`
  // (no inherited variables).
  void start(const std::string& exe, const std::vector<std::string>& args, const std::string& cwd,
             const Environment& env, Streams streams);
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
  // With Streams::captured: feeds `input` to the child's standard input,
  // reads its output and error until it closes them, and waits for its end.
  RunResult finish(const std::string& input);

 private:
  int pid_ = -1;
  int input_ = -1, output_ = -1, error_ = -1;
  std::string pending_;
};

// Runs `exe` to its end (see ChildProcess::start), feeding `input` to its
// standard input.
RunResult run_program(const std::string& exe, const std::vector<std::string>& args,
                      const std::string& cwd, const Environment& env,
                      const std::string& input = "");

// Starts `exe` as run_program does, its output on /dev/null, under ptrace,
// and lets it make `calls` system calls: at the entry of the next one it is
// killed (SIGKILL). With a negative count it runs to its end. Gives the
// number of calls it entered, or -1 when tracing is not allowed here. The
// programs it starts are not traced; they run in its process group, which
// is killed with it.
long kill_after_system_calls(const std::string& exe, const std::vector<std::string>& args, const std::string& cwd,
                             const Environment& env, long calls);

// In a child process: as root, becomes the user nobody, and gives false
// when it cannot; as any other user, stays that user.
bool become_nobody_if_root();

// What /proc/PID/stat tells of a process: its program file's name (cut to
// 15 characters), its state ('R', 'S', 'Z' for a zombie, ...; 0 when there
// is no such process), its parent and its process group.
struct ProcessStatus {
  std::string name;
  char state = 0;
  int parent = 0;
  int group = 0;
};
ProcessStatus process_status(int pid);

// Pids of running processes whose parent is `parent` and whose program file
// is named `name`.
std::vector<int> children_named(int parent, const std::string& name);

}  // namespace testing_support
