// Ctrl-C on DOS: DOS calls INT 23h when it meets Ctrl-C or Ctrl-Break
// during a request. This program's handler removes the noted files and
// ends the program with 130, as an interrupted program ends on the other
// hosts; once the program catches interruptions, the first Ctrl-C is only
// noted and the interrupted request goes on.
#include "platform/signals.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/dos/requests.h"
#include "platform/dos/runtime/dos_call.h"
#include "platform/path.h"

namespace platform {

namespace {

constexpr int ctrl_c = 2;  // the number of SIGINT on the other hosts
constexpr int pending_capacity = 4;

HostPath pending_paths[pending_capacity];
bool pending_used[pending_capacity];
bool catching;
int first_interruption;

}  // namespace

}  // namespace platform

// Called by the INT 23h entry below with the program's own segments and
// stack: 0 lets the interrupted request go on.
extern "C" int dos_on_ctrl_c() {
  using namespace platform;
  if (catching && first_interruption == 0) {
    first_interruption = ctrl_c;
    return 0;
  }
  remove_noted_files();
  ::dos::exit_program(128 + ctrl_c);
}

// The INT 23h entry: every register kept, DS and ES set to the stack's
// segment (the program's data), the upper half of ESP cleared for the
// compiled code.
extern "C" void dos_ctrl_c_entry();
asm(".pushsection .text.dos_ctrl_c_entry,\"ax\",@progbits\n"
    ".code16\n"
    "dos_ctrl_c_entry:\n"
    "\tpushal\n"
    "\tpushw %ds\n"
    "\tpushw %es\n"
    "\tpushw %ss\n"
    "\tpopw %ds\n"
    "\tpushw %ss\n"
    "\tpopw %es\n"
    "\tmovzwl %sp, %esp\n"
    "\tcld\n"
    "\tcalll dos_on_ctrl_c\n"
    "\tpopw %es\n"
    "\tpopw %ds\n"
    "\tpopal\n"
    "\tiret\n"
    ".code16gcc\n"
    ".popsection\n");

namespace platform {

namespace {

// The handler DOS had before this program's; DOS puts it back itself when
// the program ends.
std::uint16_t dos_segment, dos_offset;
bool installed;

void install_once() {
  if (installed) return;
  installed = true;
  dos_host::get_vector(0x23, dos_segment, dos_offset);
  dos_host::set_vector_here(0x23, dos_ctrl_c_entry);
}

}  // namespace

Status remove_on_termination(const char* dos_path) {
  for (int i = 0; i < pending_capacity; ++i) {
    if (pending_used[i]) continue;
    if (Status s = to_host_path(dos_path, pending_paths[i]); !s) return s;
    install_once();
    pending_used[i] = true;
    return Status();
  }
  return Status::failure(EMFILE);
}

void keep_on_termination(const char* dos_path) {
  for (int i = 0; i < pending_capacity; ++i)
    if (pending_used[i] && dos_host::same_dos_path(pending_paths[i].text, dos_path)) pending_used[i] = false;
}

void remove_noted_files() {
  for (int i = 0; i < pending_capacity; ++i) {
    if (!pending_used[i]) continue;
    ::dos::Registers r;
    r.ax = 0x4100;
    r.dx = ::dos::offset_of(pending_paths[i].text);
    (void)::dos::int21(r);
  }
}

namespace dos_host {

DosCtrlC::DosCtrlC() {
  get_vector(0x23, ours_segment_, ours_offset_);
  if (installed) set_vector(0x23, dos_segment, dos_offset);
}

DosCtrlC::~DosCtrlC() { set_vector(0x23, ours_segment_, ours_offset_); }

void child_ended_by_ctrl_c() { (void)dos_on_ctrl_c(); }

bool noted_for_removal(const char* dos_path) {
  for (int i = 0; i < pending_capacity; ++i)
    if (pending_used[i] && same_dos_path(pending_paths[i].text, dos_path)) return true;
  return false;
}

}  // namespace dos_host

void catch_interruptions() {
  catching = true;
  install_once();
}

int interruption() { return first_interruption; }

// DOS waits for a child by itself, and Ctrl-C ends the child while it runs
// (process.cpp): there is nothing to note.
void note_running_child(int /*pid*/) {}

}  // namespace platform
