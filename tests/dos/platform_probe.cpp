// PLATPROB.EXE: the DOS layer's interrupt handlers, raised by hand, since
// DOSBox makes no critical errors and takes no Ctrl-C when it runs
// headless. DOS calls them as these INT instructions do.
//   PLATPROB CTRL-C    a noted file, then Ctrl-C: the file goes, status 130
//   PLATPROB CATCH     the same once interruptions are caught: the first is
//                      noted and starts no program, the second ends the run
//   PLATPROB CRITICAL  the guard's handler fails the request, and only
//                      while the guard lives
//   PLATPROB STACK     a stack that grows past its room into the heap is a
//                      program fault at the exit
#include <cstdint>
#include <cstring>

#include "platform/console.h"
#include "platform/dos/requests.h"
#include "platform/file.h"
#include "platform/process.h"
#include "platform/signals.h"

using platform::Stream;

namespace {

void ctrl_c() { asm volatile("int $0x23" : : : "memory", "cc"); }

int noted_file() {
  platform::File file;
  if (!file.create("NOTED.TMP") || !file.write("x", 1) || !file.close() ||
      !platform::remove_on_termination("NOTED.TMP"))
    return 2;
  platform::console_puts(Stream::out, "noted\n");
  return 0;
}

int critical() {
  std::uint16_t before_segment, before_offset, inside_segment, inside_offset, after_segment, after_offset;
  platform::dos_host::get_vector(0x24, before_segment, before_offset);
  unsigned action;
  {
    platform::dos_host::CriticalErrorGuard guard;
    platform::dos_host::get_vector(0x24, inside_segment, inside_offset);
    // DOS calls the handler with the error in DI and expects the action in
    // AL: 3 fails the request.
    std::uint32_t ax = 0x1a00, di = 0x0002;
    asm volatile("int $0x24" : "+a"(ax), "+D"(di) : : "memory", "cc");
    action = ax & 0xff;
  }
  platform::dos_host::get_vector(0x24, after_segment, after_offset);
  std::uint16_t cs;
  asm volatile("movw %%cs, %0" : "=r"(cs));
  platform::console_printf(Stream::out, "action %u\nguard's handler in place %d\nold handler back %d\n", action,
                           inside_segment == cs && (inside_segment != before_segment || inside_offset != before_offset),
                           after_segment == before_segment && after_offset == before_offset);
  return 0;
}

// Some 20 KB of stack, past the room the runtime keeps for it.
int deep(int n) {
  volatile char frame[1024];
  for (int i = 0; i < 1024; ++i) frame[i] = static_cast<char>(n);
  return n == 0 ? frame[0] : deep(n - 1) + frame[0];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  if (std::strcmp(argv[1], "CRITICAL") == 0) return critical();
  if (std::strcmp(argv[1], "STACK") == 0) return deep(20) == 0 ? 0 : 1;
  const bool catching = std::strcmp(argv[1], "CATCH") == 0;
  if (catching) platform::catch_interruptions();
  if (int failed = noted_file()) return failed;
  ctrl_c();
  if (!catching) return 0;  // the Ctrl-C should have ended the run
  platform::console_printf(Stream::out, "interruption %d\n", platform::interruption());
  static const char block[] = "A=1\0\0";
  static const char tail[] = "\0\r";
  platform::Result<int> started = platform::load_and_execute("C:\\RTPROBE.COM", block, tail);
  platform::console_printf(Stream::out, "program started %d (%s)\n", started.ok(), started.text());
  ctrl_c();
  return 0;
}
