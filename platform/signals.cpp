/*
 * Keeps one path at a time to be unlinked when SIGINT, SIGTERM or SIGHUP ends the program; the
 * handler then restores the default action and raises the signal again.
 */
#include "platform/signals.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "platform/path.h"

namespace platform {

namespace {

// The handler may only touch plain memory and call async-signal-safe
// functions (unlink, signal, raise).
HostPath pending_path;
volatile std::sig_atomic_t pending = 0;

extern "C" void remove_pending_and_end(int signal_number) {
  if (pending) unlink(pending_path.text);
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

void install_once() {
  static bool installed = false;
  if (installed) return;
  for (int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, remove_pending_and_end);
  installed = true;
}

}  // namespace

Status remove_on_termination(const char* dos_path) {
  // The mark is down while the path is rewritten, so the handler never unlinks a half-written
  // name; a failed conversion leaves nothing noted.
  pending = 0;
  if (Status s = to_host_path(dos_path, pending_path); !s) return s;
  install_once();
  pending = 1;
  return Status();
}

void keep_on_termination() { pending = 0; }

}  // namespace platform
