#include "tests/support/process.h"

#include "tests/support/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace testing_support {

namespace {

int exit_status(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

void close_fd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// While it lives, a write to a pipe whose reader has gone fails with EPIPE
// instead of killing the test with SIGPIPE: a child may end without reading
// all its input.
class BrokenPipeAsError {
 public:
  BrokenPipeAsError() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
  }
  ~BrokenPipeAsError() {
    sigset_t pending;
    int signal_number = 0;
    if (sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) sigwait(&pipe_, &signal_number);
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  BrokenPipeAsError(const BrokenPipeAsError&) = delete;
  BrokenPipeAsError& operator=(const BrokenPipeAsError&) = delete;

 private:
  sigset_t pipe_, old_;
};

// In a child about to run a program: every signal's default action, none
// blocked, whatever the test inherited (a test run by nohup, or in the
// background by a shell, ignores SIGHUP or SIGINT, and an exec would pass
// that on to a program that the test then signals).
void default_signals() {
  struct sigaction default_action = {};
  default_action.sa_handler = SIG_DFL;
  for (int s = 1; s < NSIG; ++s)
    if (s != SIGKILL && s != SIGSTOP) sigaction(s, &default_action, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace

ChildProcess::~ChildProcess() {
  close_fd(input_);
  close_fd(output_);
  close_fd(error_);
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

void ChildProcess::start(const std::string& exe, const std::vector<std::string>& args,
                         const std::string& cwd, const Environment& env, Streams streams) {
  if (running()) throw std::logic_error("the child process runs already");
  // Close-on-exec, so that no other child inherits them.
  int in_pipe[2] = {-1, -1}, out_pipe[2] = {-1, -1}, err_pipe[2] = {-1, -1};
  if (streams != Streams::null &&
      (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0))
    throw std::runtime_error("pipe");
  if (streams == Streams::captured && pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  std::vector<std::string> env_strings;
  for (const auto& [k, v] : env) env_strings.push_back(k + "=" + v);
  std::vector<std::string> arg_strings = {exe};
  arg_strings.insert(arg_strings.end(), args.begin(), args.end());
  std::vector<char*> envp, argv;
  for (auto& s : env_strings) envp.push_back(s.data());
  for (auto& s : arg_strings) argv.push_back(s.data());
  envp.push_back(nullptr);
  argv.push_back(nullptr);

  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    if (streams == Streams::null) {
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
    } else {
      dup2(in_pipe[0], 0);
      dup2(out_pipe[1], 1);
      if (streams == Streams::captured) dup2(err_pipe[1], 2);
    }
    if (chdir(cwd.c_str()) != 0) _exit(126);
    default_signals();
    execve(exe.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  pid_ = pid;
  pending_.clear();
  for (int* end : {&in_pipe[0], &out_pipe[1], &err_pipe[1]}) close_fd(*end);
  input_ = in_pipe[1];
  output_ = out_pipe[0];
  error_ = err_pipe[0];
}

std::string ChildProcess::read_line(int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (output_ >= 0) {
    std::size_t lf = pending_.find('\n');
    if (lf != std::string::npos) {
      std::string line = pending_.substr(0, lf);
      pending_.erase(0, lf + 1);
      return line;
    }
    int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    deadline - std::chrono::steady_clock::now())
                                    .count());
    if (left <= 0) break;
    pollfd p = {output_, POLLIN, 0};
    if (poll(&p, 1, left) <= 0) continue;
    char buf[512];
    ssize_t n = read(output_, buf, sizeof buf);
    if (n <= 0) break;
    pending_.append(buf, static_cast<std::size_t>(n));
  }
  return std::string();
}

void ChildProcess::close_input() { close_fd(input_); }

void ChildProcess::send_signal(int signal_number) {
  if (pid_ > 0) kill(pid_, signal_number);
}

int ChildProcess::wait(int timeout_ms) {
  if (pid_ <= 0) return -1;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int status = 0;
    pid_t got = waitpid(pid_, &status, WNOHANG);
    if (got == pid_) {
      pid_ = -1;
      return exit_status(status);
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

RunResult ChildProcess::finish(const std::string& input) {
  if (pid_ <= 0 || error_ < 0) throw std::logic_error("finish needs a child started with Streams::captured");
  // Feed the input while reading both outputs until the child closes them;
  // the input never blocks, so a child that writes before it reads all its
  // input goes on.
  std::size_t fed = 0;
  if (input.empty()) close_input();
  else fcntl(input_, F_SETFL, fcntl(input_, F_GETFL) | O_NONBLOCK);
  BrokenPipeAsError broken_pipe;
  RunResult result;
  pollfd fds[3] = {{output_, POLLIN, 0}, {error_, POLLIN, 0}, {input_, POLLOUT, 0}};
  std::string* texts[2] = {&result.out, &result.err};
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    if (poll(fds, 3, -1) < 0 && errno == EINTR) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP))) {
        char buf[4096];
        ssize_t n = read(fds[i].fd, buf, sizeof buf);
        if (n <= 0) fds[i].fd = -1;
        else texts[i]->append(buf, static_cast<std::size_t>(n));
      }
    }
    if (fds[2].fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = write(fds[2].fd, input.data() + fed, input.size() - fed);
      if (n > 0) fed += static_cast<std::size_t>(n);
      const bool again = n < 0 && (errno == EAGAIN || errno == EINTR);
      if ((n <= 0 && !again) || fed == input.size()) {
        close_input();
        fds[2].fd = -1;
      }
    }
  }
  close_input();
  close_fd(output_);
  close_fd(error_);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  result.status = exit_status(status);
  return result;
}

RunResult run_program(const std::string& exe, const std::vector<std::string>& args,
                      const std::string& cwd, const Environment& env, const std::string& input) {
  ChildProcess child;
  child.start(exe, args, cwd, env, Streams::captured);
  return child.finish(input);
}

bool become_nobody_if_root() {
  if (geteuid() != 0) return true;
  const passwd* nobody = getpwnam("nobody");
  return nobody != nullptr && setgid(nobody->pw_gid) == 0 && setuid(nobody->pw_uid) == 0;
}

ProcessStatus process_status(int pid) {
  ProcessStatus status;
  // pid (name) state ppid pgrp ...; the name is cut to 15 characters and
  // may itself hold parentheses.
  const std::string text = read_file("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t open = text.find('('), close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close + 2 >= text.size()) return status;
  status.name = text.substr(open + 1, close - open - 1);
  status.state = text[close + 2];
  std::sscanf(text.c_str() + close + 3, "%d %d", &status.parent, &status.group);
  return status;
}

namespace {

// The pids under /proc, of every process there is.
std::vector<int> all_processes() {
  std::vector<int> pids;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return pids;
  while (dirent* entry = readdir(proc)) {
    char* end = nullptr;
    long pid = std::strtol(entry->d_name, &end, 10);
    if (*end == '\0' && pid > 0) pids.push_back(static_cast<int>(pid));
  }
  closedir(proc);
  return pids;
}

// Whether a process of the group is still running (a zombie is not).
bool group_has_live_members(int group) {
  for (int pid : all_processes()) {
    const ProcessStatus status = process_status(pid);
    if (status.group == group && status.state != 0 && status.state != 'Z') return true;
  }
  return false;
}

}  // namespace

std::vector<int> children_named(int parent, const std::string& name) {
  std::vector<int> found;
  for (int pid : all_processes()) {
    const ProcessStatus status = process_status(pid);
    if (status.state != 0 && status.parent == parent && status.name == name.substr(0, 15)) found.push_back(pid);
  }
  return found;
}

long kill_after_system_calls(const std::string& exe, const std::vector<std::string>& args, const std::string& cwd,
                             const Environment& env, long calls) {
  pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(126);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<std::string> strings = {exe};
    strings.insert(strings.end(), args.begin(), args.end());
    std::vector<std::string> variables;
    for (const auto& [name, value] : env) variables.push_back(name + "=" + value);
    std::vector<char*> argv, envp;
    for (std::string& s : strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    for (std::string& s : variables) envp.push_back(s.data());
    envp.push_back(nullptr);
    default_signals();
    setpgid(0, 0);
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(125);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) {
    waitpid(child, nullptr, 0);
    return -1;  // no trace stop at the exec: tracing is refused
  }
  ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  long entered = 0;
  bool inside = false;  // between a call's entry and its exit
  int deliver = 0;
  for (;;) {
    if (ptrace(PTRACE_SYSCALL, child, nullptr, deliver) != 0) break;
    deliver = 0;
    if (waitpid(child, &status, 0) != child || WIFEXITED(status) || WIFSIGNALED(status)) return entered;
    if (!WIFSTOPPED(status)) continue;
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {  // a signal for the program: hand it on
      deliver = WSTOPSIG(status);
      continue;
    }
    inside = !inside;
    if (!inside) continue;
    if (entered == calls) break;
    ++entered;
  }
  // The whole group: a program it started, or a child of its fork that has
  // not yet reached its exec and so still holds the run's locks, must not
  // live on into the next run.
  kill(-child, SIGKILL);
  waitpid(child, nullptr, 0);
  for (int i = 0; i < 10000 && group_has_live_members(child); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return entered;
}

}  // namespace testing_support
