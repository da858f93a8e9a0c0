#include "platform/process.h"

#include <windows.h>

#include <cerrno>
#include <cstring>
#include <cwchar>

#include "platform/environment.h"
#include "platform/fault.h"
#include "platform/signals.h"
#include "platform/win32/errors.h"
#include "platform/win32/wide_text.h"

namespace platform {

namespace {

// The longest command line Windows takes, its terminator included.
constexpr std::size_t command_line_capacity = 32768;
// The child's environment block in UTF-16.
constexpr std::size_t environment_capacity = 1 << 19;

wchar_t command_line[command_line_capacity];
wchar_t environment_block_wide[environment_capacity];

// Appends n Shift-JIS bytes to the command line at `used`.
Status append(std::size_t& used, const char* text, std::size_t n) {
  Result<std::size_t> made = win32::to_wide(text, n, command_line + used, command_line_capacity - 1 - used);
  if (!made) return Status::failure(made.reason() == ENAMETOOLONG ? E2BIG : made.reason());
  used += made.value();
  command_line[used] = L'\0';
  return Status();
}

// Starts the child with this process's standard handles and waits for it:
// its exit code's low byte, as DOS gives it, or -1 when it was ended by an
// exception or a console interrupt (a code of the system's error range).
// An interrupted program starts nothing more (see signals.h).
Result<int> start_and_wait(const wchar_t* application, const wchar_t* environment) {
  if (interruption() != 0) return Status::failure(EINTR);
  if (fault::next_operation_fails()) return Status::failure(EACCES);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION child = {};
  // Only the standard handles are inheritable: every file of this layer is
  // opened without inheritance.
  const DWORD flags = CREATE_DEFAULT_ERROR_MODE | (environment != nullptr ? CREATE_UNICODE_ENVIRONMENT : 0);
  if (!CreateProcessW(application, command_line, nullptr, nullptr, TRUE, flags,
                      const_cast<wchar_t*>(environment), nullptr, &startup, &child)) {
    const DWORD error = GetLastError();
    // DOS's "path not found" (3) stays apart from "file not found" (2).
    return Status::failure(error == ERROR_PATH_NOT_FOUND ? ENOTDIR : win32::errno_of(error));
  }
  CloseHandle(child.hThread);
  note_running_child(static_cast<int>(child.dwProcessId));
  WaitForSingleObject(child.hProcess, INFINITE);
  note_running_child(0);
  DWORD code = 0;
  const BOOL got = GetExitCodeProcess(child.hProcess, &code);
  CloseHandle(child.hProcess);
  if (!got) return win32::last_failure();
  if (code >= 0xC0000000) return -1;
  return static_cast<int>(code & 0xFF);
}

}  // namespace

Result<int> load_and_execute(const char* path, const char* environment_block, const char* command_tail) {
  win32::WidePath application;
  if (Status s = win32::to_wide_path(path, application); !s) return s;

  // The child's environment: the DOS block's strings in UTF-16.
  std::size_t used = 0;
  for (const char* e = environment_block; *e != '\0'; e += std::strlen(e) + 1) {
    const std::size_t n = std::strlen(e);
    Result<std::size_t> made = win32::to_wide(e, n, environment_block_wide + used, environment_capacity - 2 - used);
    if (!made) return Status::failure(made.reason() == ENAMETOOLONG ? E2BIG : made.reason());
    used += made.value();
    environment_block_wide[used++] = L'\0';
  }
  if (used == 0) environment_block_wide[used++] = L'\0';
  environment_block_wide[used] = L'\0';

  // The command line is the program's name and the tail as DOS hands it on
  // (its characters up to the CR); the child splits it itself, as a DOS
  // program's start-up code does.
  std::size_t length = 0;
  command_line[0] = L'\0';
  if (Status s = append(length, "\"", 1); !s) return s;
  if (Status s = append(length, path, std::strlen(path)); !s) return s;
  if (Status s = append(length, "\"", 1); !s) return s;
  const std::size_t count = static_cast<unsigned char>(command_tail[0]);
  const char* cr = static_cast<const char*>(std::memchr(command_tail + 1, '\r', count));
  const std::size_t tail = cr != nullptr ? static_cast<std::size_t>(cr - command_tail - 1) : count;
  if (Status s = append(length, command_tail + 1, tail); !s) return s;
  return start_and_wait(application.c_str(), environment_block_wide);
}

Result<int> run_command_line(const char* command_line_text) {
  // The interpreter COMSPEC names, else the system's own cmd.exe, never one
  // found in the current directory.
  win32::WidePath interpreter;
  const char* comspec = get_environment("COMSPEC");
  if (comspec != nullptr && *comspec != '\0') {
    if (Status s = win32::to_wide_path(comspec, interpreter); !s) return s;
  } else {
    const UINT n = GetSystemDirectoryW(interpreter.text, host_path_capacity - 16);
    if (n == 0 || n >= host_path_capacity - 16) return win32::last_failure();
    std::wcscpy(interpreter.text + n, L"\\cmd.exe");
  }
  std::size_t length = 0;
  command_line[0] = L'\0';
  if (Status s = append(length, "\"", 1); !s) return s;
  const std::size_t named = std::wcslen(interpreter.text);
  if (length + named + 8 >= command_line_capacity) return Status::failure(E2BIG);
  std::wcscpy(command_line + length, interpreter.text);
  length += named;
  if (Status s = append(length, "\" /c ", 5); !s) return s;
  if (Status s = append(length, command_line_text, std::strlen(command_line_text)); !s) return s;
  return start_and_wait(interpreter.c_str(), nullptr);
}

}  // namespace platform
