// RTPROBE.COM: what the DOS runtime gives a program, printed for e2e.py to
// compare: the arguments, the program's path and the environment, the
// formatted conversions, 64-bit division, the heap's reuse of a freed
// piece, a line of standard input, standard error and the return code.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dos/runtime/dos_call.h"

namespace {

void put(int handle, const char* text) { (void)dos::write_handle(handle, text, std::strlen(text)); }

void line(const char* format, ...) __attribute__((format(printf, 1, 2)));
void line(const char* format, ...) {
  char text[200];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text - 2, format, args);
  va_end(args);
  std::strcat(text, "\r\n");
  put(1, text);
}

}  // namespace

int main(int argc, char** argv) {
  line("argc %d", argc);
  for (int i = 0; i < argc; ++i) line("argv[%d] %s", i, argv[i]);
  line("COMSPEC %s", std::getenv("COMSPEC"));
  line("[%d|%5d|%-5d|%05d|%ld|%lu|%lld|%x|%X|%.*s|%.*ld|%3s|%-3s|%c|%%]", -42, 42, 42, -42, -2147483647L, 4294967295UL,
       -9000000000123LL, 0xbeefu, 0xbeefu, 3, "abcdef", 5, 42L, "a", "b", 'z');
  volatile std::uint64_t x = 123456789012345ull;
  volatile std::int64_t y = -9000000000123ll;
  line("%llu %llu %lld %lld", x / 1000, x % 1000, y / 7, y % 7);
  void* first = std::malloc(1000);
  std::free(first);
  char* again = new char[1000];
  line("heap reused %d", static_cast<void*>(again) == first);
  delete[] again;
  char input[40];
  std::size_t n = 0;
  for (char c; n + 1 < sizeof input;) {
    dos::Registers r;
    r.ax = 0x3f00;
    r.cx = 1;
    r.dx = dos::offset_of(&c);
    r = dos::int21(r);
    if (r.carry || r.ax == 0 || c == '\r' || c == '\n') break;
    input[n++] = c;
  }
  input[n] = '\0';
  line("stdin %s", input);
  put(2, "to standard error\r\n");
  return 7;
}
