// On Windows a console interrupt (Ctrl-C, Ctrl-Break, the console closing,
// the user logging off or the system shutting down) is what ends a program
// from outside; its handler runs on a thread of its own.
#include "platform/signals.h"

#include <windows.h>

#include "platform/win32/wide_text.h"

namespace platform {

namespace {

win32::WidePath pending_path;
volatile LONG pending = 0;

BOOL WINAPI remove_pending(DWORD /*event*/) {
  if (InterlockedExchange(&pending, 0) != 0) DeleteFileW(pending_path.c_str());
  return FALSE;  // the system's own handler then ends the program
}

void install_once() {
  static bool installed = false;
  if (installed) return;
  installed = SetConsoleCtrlHandler(remove_pending, TRUE) != FALSE;
}

}  // namespace

Status remove_on_termination(const char* dos_path) {
  InterlockedExchange(&pending, 0);
  if (Status s = win32::to_wide_path(dos_path, pending_path); !s) return s;
  install_once();
  InterlockedExchange(&pending, 1);
  return Status();
}

void keep_on_termination() { InterlockedExchange(&pending, 0); }

}  // namespace platform
