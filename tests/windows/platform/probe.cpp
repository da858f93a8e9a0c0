// The child that the Windows platform tests start. PROBE_ROLE says what it
// does:
//   args     writes each argument as the system split its command line,
//            in Shift-JIS, one a line, then the value of PROBE_VALUE, into
//            the file PROBE_OUT; ends with the code PROBE_EXIT
//   console  writes a Japanese text with two line ends through the console
//   lock     takes the lock file PROBE_LOCK, says "locked" on standard
//            output and waits until it is ended
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/environment.h"
#include "platform/file.h"
#include "platform/lock_file.h"

namespace {

std::string shift_jis(const wchar_t* text) {
  char out[4096];
  const int n = WideCharToMultiByte(932, 0, text, -1, out, sizeof out, nullptr, nullptr);
  return n > 0 ? std::string(out, static_cast<std::size_t>(n - 1)) : std::string();
}

const char* setting(const char* name) {
  const char* value = platform::get_environment(name);
  return value != nullptr ? value : "";
}

int write_arguments() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::string text;
  for (int i = 0; i < argc; ++i) text += shift_jis(argv[i]) + "\n";
  LocalFree(argv);
  text += std::string("PROBE_VALUE=") + setting("PROBE_VALUE") + "\n";
  platform::File out;
  if (!out.create(setting("PROBE_OUT")) || !out.write(text.data(), text.size()) || !out.close()) return 99;
  return std::atoi(setting("PROBE_EXIT"));
}

int hold_lock() {
  platform::LockFile lock;
  if (!lock.acquire(setting("PROBE_LOCK"))) return 98;
  platform::console_puts(platform::Stream::out, "locked\n");
  Sleep(INFINITE);
  return 0;
}

}  // namespace

int main() {
  const std::string role = setting("PROBE_ROLE");
  if (role == "console") {
    platform::console_puts(platform::Stream::out, "表示\nx\n");
    return 0;
  }
  if (role == "lock") return hold_lock();
  return write_arguments();
}
