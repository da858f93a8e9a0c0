// Starting a Windows program from a test, with its standard output into a
// file or a pipe.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace testing_support {

class WindowsChild {
 public:
  ~WindowsChild();  // ends a child that still runs
  // Starts `exe` (a Shift-JIS path) with the arguments after it on its
  // command line and this process's environment with `variables`
  // ("NAME=value") added; its standard output goes to the file
  // `output_path`, or to a pipe that read_line reads when that is empty.
  void start(const std::string& exe, const std::string& arguments, const std::vector<std::string>& variables,
             const std::string& output_path = "");
  DWORD pid() const { return info_.dwProcessId; }
  // A line of the output, without its line end (empty at its end).
  std::string read_line();
  // Waits for the end: the exit code, or -1 when it did not come in time.
  long wait(DWORD timeout_ms);
  void terminate();

 private:
  PROCESS_INFORMATION info_ = {};
  HANDLE output_ = nullptr;
};

}  // namespace testing_support
