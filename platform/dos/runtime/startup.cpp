// From the entry to main and from main to DOS: the arguments from the
// command tail, the environment and the program's own path from the
// environment segment, the static constructors, and at the end the exit
// handlers and the return code.
#include <cstddef>
#include <cstdint>

#include "platform/dos/runtime/dos_call.h"
#include "platform/dos/runtime/runtime.h"

int main(int argc, char** argv);

extern "C" {
extern std::uint16_t dos_psp;  // set by the entry
extern void (*__init_array_start[])();
extern void (*__init_array_end[])();
}

namespace {

// PSP fields.
constexpr std::uint16_t psp_environment = 0x2c;  // segment of the environment
constexpr std::uint16_t psp_tail = 0x80;         // length byte, text, CR

constexpr int max_arguments = 64;
char* arguments[max_arguments + 1];
char tail[128];
char own_path[128];
char* environment_copy;

// Copies the environment strings and, behind them, the program's full path
// (DOS 3 and later put it there) into the program's own memory.
void take_environment() {
  const std::uint16_t segment = dos::far_word(dos::psp_segment(), psp_environment);
  std::uint16_t end = 0;
  if (segment != 0)
    while (end < 0x7ffe && (dos::far_byte(segment, end) != 0 || dos::far_byte(segment, end + 1u) != 0)) ++end;
  // `end` is the last byte of the last string (or 0 when there is none).
  const std::uint16_t size = segment != 0 && dos::far_byte(segment, 0) != 0 ? end + 1u : 0;
  environment_copy = static_cast<char*>(dos_runtime::allocate(size + 2u));
  if (environment_copy != nullptr) {
    for (std::uint16_t i = 0; i < size; ++i) environment_copy[i] = static_cast<char>(dos::far_byte(segment, i));
    environment_copy[size] = environment_copy[size + 1] = '\0';
  }
  if (segment == 0) return;
  // Two zero bytes, a word (the count of strings that follow, 1), the path.
  std::uint16_t at = static_cast<std::uint16_t>(size + 1u);
  if (dos::far_word(segment, at) != 1) return;
  at = static_cast<std::uint16_t>(at + 2);
  for (std::size_t i = 0; i + 1 < sizeof own_path; ++i) {
    own_path[i] = static_cast<char>(dos::far_byte(segment, static_cast<std::uint16_t>(at + i)));
    if (own_path[i] == '\0') break;
  }
}

// Splits the command tail at blanks and tabs; a double quote starts or ends
// a part in which blanks count as text, and is itself dropped.
int split_tail() {
  const std::uint16_t psp = dos::psp_segment();
  std::size_t length = dos::far_byte(psp, psp_tail);
  if (length > 126) length = 126;
  for (std::size_t i = 0; i < length; ++i)
    tail[i] = static_cast<char>(dos::far_byte(psp, static_cast<std::uint16_t>(psp_tail + 1u + i)));
  tail[length] = '\0';

  int argc = 0;
  arguments[argc++] = own_path;
  char* in = tail;
  while (argc < max_arguments) {
    while (*in == ' ' || *in == '\t') ++in;
    if (*in == '\0' || *in == '\r') break;
    char* out = in;
    arguments[argc++] = out;
    bool quoted = false;
    for (; *in != '\0' && *in != '\r' && (quoted || (*in != ' ' && *in != '\t')); ++in) {
      if (*in == '"')
        quoted = !quoted;
      else
        *out++ = *in;
    }
    const bool more = *in != '\0' && *in != '\r';
    if (more) ++in;
    *out = '\0';
    if (!more) break;
  }
  arguments[argc] = nullptr;
  return argc;
}

}  // namespace

namespace dos {

std::uint16_t psp_segment() { return dos_psp; }

}  // namespace dos

namespace dos_runtime {

const char* environment() { return environment_copy != nullptr ? environment_copy : "\0"; }
const char* program_path() { return own_path; }

}  // namespace dos_runtime

extern "C" [[noreturn]] void dos_start() {
  dos_runtime::start_heap();
  take_environment();
  const int argc = split_tail();
  for (void (**constructor)() = __init_array_start; constructor != __init_array_end; ++constructor) (*constructor)();
  dos::exit_program(main(argc, arguments));
}
