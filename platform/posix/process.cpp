#include "platform/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/fault.h"
#include "platform/path.h"
#include "platform/posix/host_names.h"
#include "platform/signals.h"

namespace platform {

namespace {

constexpr std::size_t max_environment_strings = 4096;  // the end marker included

// Waits for the child: its exit code, or -1 when a signal ended it.
Result<int> wait_for(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return Status::failure(errno);
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return -1;
}

// An interrupted program starts nothing more, and the child it waits for is
// ended by the interruption (see signals.h): a signal that came before the
// child was noted is passed on here.
Result<int> spawn_and_wait(const char* host_path, char* const argv[], char* const envp[]) {
  if (interruption() != 0) return Status::failure(EINTR);
  if (fault::next_operation_fails()) return Status::failure(EACCES);
  pid_t pid = 0;
  // posix_spawn reports a failed exec of the child as its own result.
  int error = posix_spawn(&pid, host_path, nullptr, nullptr, argv, envp);
  if (error != 0) return Status::failure(error);
  note_running_child(pid);
  if (interruption() != 0) kill(pid, SIGTERM);
  Result<int> ended = wait_for(pid);
  note_running_child(0);
  return ended;
}

}  // namespace

Result<int> load_and_execute(const char* path, const char* environment_block, const char* command_tail) {
  HostPath host;
  if (Status s = to_host_path(path, host); !s) {
    // A drive that is not mapped: its directories are not there.
    return Status::failure(s.reason() == ENOENT ? ENOTDIR : s.reason());
  }

  char* envp[max_environment_strings];
  std::size_t env_count = 0;
  for (const char* e = environment_block; *e != '\0'; e += std::strlen(e) + 1) {
    if (env_count == max_environment_strings - 1) return Status::failure(E2BIG);
    envp[env_count++] = const_cast<char*>(e);
  }
  envp[env_count] = nullptr;

  // The tail's words, split in a copy of it.
  char words[128];
  const std::size_t count = static_cast<unsigned char>(command_tail[0]);
  const std::size_t length = count < sizeof words ? count : sizeof words - 1;
  std::memcpy(words, command_tail + 1, length);
  words[length] = '\0';
  // Argument 0 (the host path of the program started), a word for every
  // other character at most, the end marker.
  char* argv[1 + sizeof words / 2 + 1] = {host.text};
  std::size_t argc = 1;
  for (char* p = words; *p != '\0';) {
    if (*p == ' ' || *p == '\t') {
      *p++ = '\0';
      continue;
    }
    argv[argc++] = p;
    while (*p != '\0' && *p != ' ' && *p != '\t') ++p;
  }
  argv[argc] = nullptr;
  return spawn_and_wait(host.c_str(), argv, envp);
}

Result<int> run_command_line(const char* command_line) {
  // The whole line at once, so that its words and the paths in it agree.
  char line[3 * 4096];
  if (Status s = posix::sjis_to_utf8(command_line, std::strlen(command_line), line, sizeof line); !s) return s;
  char sh[] = "/bin/sh", dash_c[] = "-c";
  char* argv[] = {sh, dash_c, line, nullptr};
  return spawn_and_wait(sh, argv, environ);
}

}  // namespace platform
