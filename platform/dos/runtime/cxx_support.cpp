// What the compiled C++ code and the library headers call besides memory:
// the exit handlers of static objects, and the library's reports of a
// program fault (a length or an index out of range), which end the program
// since nothing here throws.
#include <cstddef>
#include <cstdint>

#include "platform/dos/runtime/dos_call.h"
#include "platform/dos/runtime/runtime.h"

extern "C" std::size_t strlen(const char* s);

namespace {

struct ExitHandler {
  void (*run)(void*);
  void* argument;
};
constexpr int max_exit_handlers = 32;
ExitHandler exit_handlers[max_exit_handlers];
int exit_handler_count;

[[noreturn]] void program_fault(const char* what) {
  static const char head[] = "Program fault: ";
  const char* texts[] = {head, what, "\r\n"};
  for (const char* text : texts) (void)dos::write_handle(2, text, strlen(text));
  dos::Registers r;
  r.ax = 0x4cff;
  (void)dos::int21(r);
  __builtin_unreachable();
}

}  // namespace

namespace dos_runtime {

bool at_exit(void (*handler)(void*), void* argument) {
  if (exit_handler_count == max_exit_handlers) return false;
  exit_handlers[exit_handler_count++] = {handler, argument};
  return true;
}

}  // namespace dos_runtime

namespace dos {

void exit_program(int code) {
  while (exit_handler_count > 0) {
    const ExitHandler& h = exit_handlers[--exit_handler_count];
    h.run(h.argument);
  }
  // A stack that grew into the heap may have spoilt what the program
  // did: it is a program fault, whatever the program's own result.
  if (!dos_runtime::stack_intact()) program_fault("stack overflow");
  Registers r;
  r.ax = static_cast<std::uint16_t>(0x4c00 | (code & 0xff));
  (void)int21(r);
  __builtin_unreachable();
}

}  // namespace dos

extern "C" {

void* __dso_handle;

int __cxa_atexit(void (*handler)(void*), void* argument, void*) {
  return dos_runtime::at_exit(handler, argument) ? 0 : -1;
}

void __cxa_pure_virtual() { program_fault("pure virtual call"); }

[[noreturn]] void abort() { program_fault("abort"); }

[[noreturn]] void exit(int code) { dos::exit_program(code); }

// The end without the exit handlers.
[[noreturn]] void _Exit(int code) {
  dos::Registers r;
  r.ax = static_cast<std::uint16_t>(0x4c00 | (code & 0xff));
  (void)dos::int21(r);
  __builtin_unreachable();
}

}  // extern "C"

namespace std {

[[noreturn]] void __throw_bad_alloc() { program_fault("Not enough memory"); }
[[noreturn]] void __throw_bad_array_new_length() { program_fault("Not enough memory"); }
[[noreturn]] void __throw_length_error(const char* what) { program_fault(what); }
[[noreturn]] void __throw_logic_error(const char* what) { program_fault(what); }
[[noreturn]] void __throw_out_of_range(const char* what) { program_fault(what); }
[[noreturn]] void __throw_out_of_range_fmt(const char* what, ...) { program_fault(what); }
[[noreturn]] void __throw_invalid_argument(const char* what) { program_fault(what); }
[[noreturn]] void __throw_bad_function_call() { program_fault("bad function call"); }
[[noreturn]] void terminate() noexcept { program_fault("terminate"); }

}  // namespace std
