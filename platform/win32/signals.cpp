// On Windows a console interrupt (Ctrl-C, Ctrl-Break, the console closing,
// the user logging off or the system shutting down) is what ends a program
// from outside; its handler runs on a thread of its own. Ctrl-C and
// Ctrl-Break reach every program of the console, the child being waited for
// among them, so an interruption only has to be noted here; the others end
// the program whatever its handler says.
#include "platform/signals.h"

#include <windows.h>

#include <cerrno>
#include <csignal>
#include <cwchar>

#include "platform/win32/wide_text.h"

namespace platform {

namespace {

constexpr int pending_capacity = 4;

win32::WidePath pending_paths[pending_capacity];
volatile LONG pending_used[pending_capacity] = {};
volatile LONG catching = 0;
volatile LONG first_signal = 0;
volatile LONG running_child = 0;

BOOL WINAPI on_console_event(DWORD event) {
  const bool interrupt = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
#ifdef SIGBREAK
  const LONG signal_number = event == CTRL_BREAK_EVENT ? SIGBREAK : SIGINT;
#else
  const LONG signal_number = SIGINT;
#endif
  if (interrupt && catching != 0 && InterlockedCompareExchange(&first_signal, signal_number, 0) == 0)
    return TRUE;  // noted: the program winds down by itself
  const DWORD child = static_cast<DWORD>(running_child);
  if (child != 0) {
    if (HANDLE h = OpenProcess(PROCESS_TERMINATE, FALSE, child)) {
      TerminateProcess(h, 1);
      CloseHandle(h);
    }
  }
  remove_noted_files();
  return FALSE;  // the system's own handler then ends the program
}

void install_once() {
  static bool installed = false;
  if (installed) return;
  installed = SetConsoleCtrlHandler(on_console_event, TRUE) != FALSE;
}

}  // namespace

Status remove_on_termination(const char* dos_path) {
  for (int i = 0; i < pending_capacity; ++i) {
    if (pending_used[i] != 0) continue;
    if (Status s = win32::to_wide_path(dos_path, pending_paths[i]); !s) return s;
    install_once();
    InterlockedExchange(&pending_used[i], 1);
    return Status();
  }
  return Status::failure(EMFILE);
}

void keep_on_termination(const char* dos_path) {
  win32::WidePath path;
  if (!win32::to_wide_path(dos_path, path)) return;  // never noted, then
  for (int i = 0; i < pending_capacity; ++i)
    if (pending_used[i] != 0 && std::wcscmp(pending_paths[i].c_str(), path.c_str()) == 0)
      InterlockedExchange(&pending_used[i], 0);
}

void remove_noted_files() {
  for (int i = 0; i < pending_capacity; ++i)
    if (InterlockedExchange(&pending_used[i], 0) != 0) DeleteFileW(pending_paths[i].c_str());
}

void catch_interruptions() {
  InterlockedExchange(&catching, 1);
  install_once();
}

int interruption() { return static_cast<int>(first_signal); }

void note_running_child(int pid) { InterlockedExchange(&running_child, pid); }

}  // namespace platform
