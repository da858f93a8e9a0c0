/*
 * Runs a program with its standard output redirected, then lets a test read that output, wait for
 * the exit code or end the process. start fills info_ and, for a pipe, output_; the other methods
 * work on these handles, so start comes first. The destructor ends the child before it closes the
 * handles.
 */
#include "tests/windows/support/child.h"

#include <stdexcept>

#include "tests/windows/support/wide.h"

namespace testing_support {

WindowsChild::~WindowsChild() {
  if (info_.hProcess != nullptr) {
    terminate();
    CloseHandle(info_.hProcess);
    CloseHandle(info_.hThread);
  }
  if (output_ != nullptr) CloseHandle(output_);
}

void WindowsChild::start(const std::string& exe, const std::string& arguments,
                         const std::vector<std::string>& variables, const std::string& output_path) {
  // This process's environment with the variables put in.
  std::wstring block;
  wchar_t* own = GetEnvironmentStringsW();
  // The block is a run of NUL-terminated strings closed by an empty one, so "A=1" moves e by 4:
  // three characters and the NUL.
  for (const wchar_t* e = own; *e != L'\0'; e += wcslen(e) + 1) block += std::wstring(e) + L'\0';
  FreeEnvironmentStringsW(own);
  for (const std::string& v : variables) block += wide(v) + L'\0';
  block += L'\0';

  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE child_output = nullptr;
  if (output_path.empty()) {
    if (!CreatePipe(&output_, &child_output, &inherit, 0)) throw std::runtime_error("CreatePipe");
    // Both ends were created inheritable; the read end is taken out again so that the child gets
    // only the write end.
    SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
  } else {
    child_output = CreateFileW(wide(output_path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (child_output == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create " + output_path);
  }
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = child_output;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  // The quotes keep a path with spaces together as the first argument. CreateProcessW may write
  // into this buffer, so it has to be a modifiable string.
  std::wstring command_line = L"\"" + wide(exe) + L"\" " + wide(arguments);
  const BOOL started = CreateProcessW(wide(exe).c_str(), command_line.data(), nullptr, nullptr, TRUE,
                                      CREATE_UNICODE_ENVIRONMENT, block.data(), nullptr, &startup, &info_);
  // The child holds its own copy by now. With this one left open the pipe would never report its
  // end, and read_line would block after the child's exit.
  CloseHandle(child_output);
  if (!started) throw std::runtime_error("cannot start " + exe);
}

std::string WindowsChild::read_line() {
  std::string line;
  char c;
  DWORD got = 0;
  // Reading single bytes leaves what follows the newline in the pipe for the next call. With
  // output to a file output_ is null, and the result is empty at once.
  while (output_ != nullptr && ReadFile(output_, &c, 1, &got, nullptr) && got == 1 && c != '\n')
    if (c != '\r') line += c;
  return line;
}

long WindowsChild::wait(DWORD timeout_ms) {
  if (WaitForSingleObject(info_.hProcess, timeout_ms) != WAIT_OBJECT_0) return -1;
  DWORD code = 0;
  GetExitCodeProcess(info_.hProcess, &code);
  return static_cast<long>(code);
}

void WindowsChild::terminate() {
  TerminateProcess(info_.hProcess, 1);
  // TerminateProcess returns before the process is gone, so this waits for the actual end, ten
  // seconds at most.
  WaitForSingleObject(info_.hProcess, 10000);
}

}  // namespace testing_support
