/*
 * Removes noted files when SIGINT, SIGTERM or SIGHUP ends the program, and lets a program that
 * called catch_interruptions() wind down by itself instead. With catching on, the first signal is
 * only recorded and passed to the running child as SIGTERM; the program learns of it by asking
 * interruption(). A second signal, or one that comes without catching, goes to end_now().
 */
#include "platform/signals.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/path.h"

namespace platform {

namespace {

constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int pending_capacity = 4;

// The handler only touches plain memory and calls async-signal-safe
// functions (kill, unlink, sigaction, raise). A slot's path is written
// while the slot is marked unused.
HostPath pending_paths[pending_capacity];
volatile std::sig_atomic_t pending_used[pending_capacity] = {};
volatile std::sig_atomic_t catching = 0;
volatile std::sig_atomic_t first_signal = 0;
volatile std::sig_atomic_t running_child = 0;

[[noreturn]] void end_now(int signal_number) {
  const pid_t child = running_child;
  if (child > 0) kill(child, SIGKILL);
  remove_noted_files();
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigaction(signal_number, &fallback, nullptr);
  raise(signal_number);  // delivered once the handler returns, which it never does
  // The handler runs with the other signals blocked too, so the raised one stays pending until it
  // is unblocked here and ends the process by its default action; _exit is the fallback, with 130
  // for SIGINT.
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal_number);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  _exit(128 + signal_number);
}

extern "C" void on_ending_signal(int signal_number) {
  if (catching && first_signal == 0) {
    const int saved_errno = errno;
    first_signal = signal_number;
    const pid_t child = running_child;
    if (child > 0) kill(child, SIGTERM);
    errno = saved_errno;
    return;
  }
  end_now(signal_number);
}

void install_once() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction action = {};
  action.sa_handler = on_ending_signal;
  sigfillset(&action.sa_mask);  // one handler at a time
  for (int s : ending_signals) {
    struct sigaction old = {};
    // A signal already ignored, as SIGHUP is under nohup, stays ignored.
    if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(s, &action, nullptr);
  }
}

}  // namespace

Status remove_on_termination(const char* dos_path) {
  for (int i = 0; i < pending_capacity; ++i) {
    if (pending_used[i]) continue;
    if (Status s = to_host_path(dos_path, pending_paths[i]); !s) return s;
    install_once();
    // Marked last, since a signal may come at any moment and the handler unlinks whatever path a
    // marked slot holds.
    pending_used[i] = 1;
    return Status();
  }
  return Status::failure(EMFILE);
}

void keep_on_termination(const char* dos_path) {
  HostPath path;
  if (!to_host_path(dos_path, path)) return;  // never noted, then
  for (int i = 0; i < pending_capacity; ++i)
    if (pending_used[i] && std::strcmp(pending_paths[i].text, path.text) == 0) pending_used[i] = 0;
}

void remove_noted_files() {
  for (int i = 0; i < pending_capacity; ++i)
    if (pending_used[i]) unlink(pending_paths[i].text);
}

void catch_interruptions() {
  // Set before the handlers go in, so that the first signal they get is recorded rather than
  // ending the program.
  catching = 1;
  install_once();
}

int interruption() { return first_signal; }

void note_running_child(int pid) { running_child = pid; }

}  // namespace platform
