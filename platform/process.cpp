#include "platform/process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/path.h"

namespace platform {

namespace {

// Waits for the child; its exit code, or -1 when a signal ended it.
int wait_for(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return -1;
}

}  // namespace

int run_program(const char* path, char* const argv[], char* const envp[], int* start_error) {
  *start_error = 0;
  std::string host;
  if (!to_host_path(path, host)) {
    // A drive that is not mapped: its directories are not there.
    *start_error = ENOTDIR;
    return -1;
  }
  pid_t pid = 0;
  // posix_spawn reports a failed exec of the child as its own result.
  int error = posix_spawn(&pid, host.c_str(), nullptr, nullptr, argv, envp);
  if (error != 0) {
    *start_error = error;
    return -1;
  }
  return wait_for(pid);
}

int dos_error_of(int start_error) {
  switch (start_error) {
    case ENOENT: return dos_file_not_found;
    case ENOTDIR: return dos_path_not_found;
    case EACCES: case EPERM: return 5;   // access denied
    case ENOMEM: case E2BIG: return 8;   // not enough memory
    case ENOEXEC: return 11;             // invalid format
    default: return 31;                  // general failure
  }
}

int run_command_line(const char* command_line) {
  char sh[] = "/bin/sh", dash_c[] = "-c";
  std::string command(command_line);
  char* argv[] = {sh, dash_c, command.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, sh, nullptr, nullptr, argv, environ) != 0) return -1;
  return wait_for(pid);
}

}  // namespace platform
