// RUNNER.COM: runs one DOS program with its standard input, output and
// error on files and writes its return code to a file, which DOSBox's own
// shell cannot do (it redirects no standard error, and its ERRORLEVEL tests
// truncate their output file even when false).
//   RUNNER IN OUT ERR CODE PROGRAM [TAIL...]
// PROGRAM is a full path with its extension; the rest of the command line
// goes to it as its command tail, byte for byte. CODE gets the return code
// in decimal, followed by " ctrl-c" or " critical-error" when the program
// did not end by itself; or "not started N" with the DOS error N.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/dos/runtime/dos_call.h"
#include "platform/dos/runtime/runtime.h"

namespace {

int open_file(const char* name, bool create) {
  dos::Registers r;
  r.ax = create ? 0x3c00 : 0x3d00;
  r.dx = dos::offset_of(name);
  r = dos::int21(r);
  return r.carry ? -1 : r.ax;
}

void put_on(int handle, int standard) {
  dos::Registers r;
  r.ax = 0x4600;
  r.bx = static_cast<std::uint16_t>(handle);
  r.cx = static_cast<std::uint16_t>(standard);
  (void)dos::int21(r);
  r.ax = 0x3e00;
  r.bx = static_cast<std::uint16_t>(handle);
  (void)dos::int21(r);
}

void write_text(int handle, const char* text) { (void)dos::write_handle(handle, text, std::strlen(text)); }

// The command tail behind the first `skip` words, as DOS gave it.
void rest_of_tail(int skip, unsigned char* tail) {
  const std::uint16_t psp = dos::psp_segment();
  const unsigned length = dos::far_byte(psp, 0x80);
  unsigned at = 0;
  auto byte = [&](unsigned i) { return static_cast<char>(dos::far_byte(psp, static_cast<std::uint16_t>(0x81 + i))); };
  for (int word = 0; word < skip; ++word) {
    while (at < length && (byte(at) == ' ' || byte(at) == '\t')) ++at;
    while (at < length && byte(at) != ' ' && byte(at) != '\t') ++at;
  }
  unsigned n = 0;
  for (; at < length && n < 126; ++at) tail[1 + n++] = static_cast<unsigned char>(byte(at));
  tail[0] = static_cast<unsigned char>(n);
  tail[1 + n] = '\r';
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    write_text(2, "usage: RUNNER IN OUT ERR CODE PROGRAM [TAIL...]\r\n");
    return 2;
  }
  const int in = open_file(argv[1], false), out = open_file(argv[2], true), err = open_file(argv[3], true),
            code = open_file(argv[4], true);
  if (in < 0 || out < 0 || err < 0 || code < 0 || !dos_runtime::shrink_memory()) {
    write_text(2, "RUNNER: cannot open its files or free memory\r\n");
    return 2;
  }
  unsigned char tail[128];
  rest_of_tail(5, tail);
  put_on(in, 0);
  put_on(out, 1);
  put_on(err, 2);
  const int result = dos_runtime::execute(argv[5], tail, 0);
  char text[40];
  if (result < 0) {
    std::snprintf(text, sizeof text, "not started %d\r\n", -result);
  } else {
    const int how = result >> 8;
    std::snprintf(text, sizeof text, "%d%s\r\n", result & 0xff,
                  how == 1   ? " ctrl-c"
                  : how == 2 ? " critical-error"
                  : how == 3 ? " resident"
                             : "");
  }
  write_text(code, text);
  return 0;
}
