// Load and execute (INT 21h 4B00h) with an environment block of its own,
// and the command interpreter named by COMSPEC with /C. While a child runs,
// Ctrl-C is DOS's own: it ends the child, and this program takes the
// child's end by Ctrl-C for an interruption of its own.
#include "platform/process.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/dos/requests.h"
#include "platform/dos/runtime/runtime.h"
#include "platform/environment.h"
#include "platform/fault.h"
#include "platform/signals.h"

namespace platform {

namespace {

constexpr std::size_t max_environment = 0x7ff0;  // DOS's limit, 32 KB

// A DOS memory block (48h), released (49h) when it goes.
class DosBlock {
 public:
  explicit DosBlock(std::size_t bytes) {
    ::dos::Registers r;
    r.ax = 0x4800;
    r.bx = static_cast<std::uint16_t>((bytes + 15) / 16);
    r = ::dos::int21(r);
    if (!r.carry) segment_ = r.ax;
  }
  ~DosBlock() {
    if (segment_ == 0) return;
    std::uint32_t ax = 0x4900;
    asm volatile("pushw %%es\n\tmovw %w1, %%es\n\tint $0x21\n\tpopw %%es" : "+a"(ax) : "r"(segment_) : "memory", "cc");
  }
  DosBlock(const DosBlock&) = delete;
  DosBlock& operator=(const DosBlock&) = delete;
  std::uint16_t segment() const { return segment_; }

 private:
  std::uint16_t segment_ = 0;
};

void far_store(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
  asm volatile("movw %w0, %%fs\n\tmovb %b1, %%fs:(%2)"
               :
               : "r"(segment), "q"(value), "r"(static_cast<std::uint32_t>(offset))
               : "memory");
}

// The strings of an environment block, up to and with the NUL that ends
// them (DOS adds the count and the program's path itself): their size, or
// 0 when they do not end within DOS's limit.
std::size_t strings_size(const char* block) {
  std::size_t n = 0;
  if (block[0] == '\0') return 2;
  while (n + 1 < max_environment && (block[n] != '\0' || block[n + 1] != '\0')) ++n;
  return n + 1 < max_environment ? n + 2 : 0;
}

// Runs the program, with Ctrl-C left to DOS while it runs; the child's
// return code, or -1 when Ctrl-C or a critical error ended it.
Result<int> execute(const char* path, const char* environment_block, const char* command_tail) {
  if (interruption() != 0) return Status::failure(EINTR);
  if (fault::next_operation_fails()) return Status::failure(EACCES);
  const std::size_t size = strings_size(environment_block);
  if (size == 0) return Status::failure(E2BIG);
  DosBlock environment(size);
  if (environment.segment() == 0) return Status::failure(ENOMEM);
  for (std::size_t i = 0; i < size; ++i)
    far_store(environment.segment(), static_cast<std::uint16_t>(i), static_cast<std::uint8_t>(environment_block[i]));
  // A .COM holds all of memory from its start; an .EXE holds what it asked.
  (void)dos_runtime::shrink_memory();
  int result;
  {
    dos_host::DosCtrlC dos_own;
    result = dos_runtime::execute(path, reinterpret_cast<const unsigned char*>(command_tail), environment.segment());
  }
  if (result < 0) return Status::failure(dos_host::reason_of_dos_error(static_cast<std::uint16_t>(-result)));
  const int how = result >> 8;
  if (how == 1) dos_host::child_ended_by_ctrl_c();
  return how == 0 || how == 3 ? result & 0xff : -1;
}

}  // namespace

Result<int> load_and_execute(const char* path, const char* environment_block, const char* command_tail) {
  return execute(path, environment_block, command_tail);
}

Result<int> run_command_line(const char* command_line) {
  const char* interpreter = get_environment("COMSPEC");
  if (interpreter == nullptr || *interpreter == '\0') interpreter = "\\COMMAND.COM";
  // The tail: " /C " and the command, at most 126 characters, then CR.
  const std::size_t n = std::strlen(command_line);
  if (n + 4 > 126) return Status::failure(E2BIG);
  char tail[128];
  tail[0] = static_cast<char>(n + 4);
  std::memcpy(tail + 1, " /C ", 4);
  std::memcpy(tail + 5, command_line, n);
  tail[5 + n] = '\r';
  // The interpreter gets this program's environment.
  const char* block = dos_runtime::environment();
  return execute(interpreter, block, tail);
}

}  // namespace platform
