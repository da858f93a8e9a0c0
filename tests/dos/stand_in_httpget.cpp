// HTTPSTUB.COM, stored as HTTPGET.EXE (DOS loads a program by its
// contents): the stand-in helper of the DOS patrol tests, as the Linux
// tests' stand-in does it.
//   HTTPGET @ORDER-FILE
// Reads the order file ("Key: value" lines, CR LF), appends "--- request",
// a LF and the order file to the log that STANDIN_LOG names, and answers
// request N (1 for the first of the log) with the file PAGE<N> of the
// folder that STANDIN_PAGES names, or with "<p>URI</p>" and CR LF when
// there is no such file: "HTTP/1.1 200 OK" and an empty line into the
// Response-Header file, the page into the Response-Entity-Body file.
// STANDIN_FAIL=N makes request N fail with exit code 3, writing nothing.
// A fault of its own ends it with exit code 1 and a line on standard error.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dos/runtime/dos_call.h"

namespace {

[[noreturn]] void fail(const char* why) {
  (void)dos::write_handle(2, "stand-in: ", 10);
  (void)dos::write_handle(2, why, std::strlen(why));
  (void)dos::write_handle(2, "\r\n", 2);
  std::exit(1);
}

int open_file(const char* name, std::uint16_t how) {
  dos::Registers r;
  r.ax = how;
  r.dx = dos::offset_of(name);
  r = dos::int21(r);
  return r.carry ? -1 : r.ax;
}

void close_file(int handle) {
  dos::Registers r;
  r.ax = 0x3e00;
  r.bx = static_cast<std::uint16_t>(handle);
  (void)dos::int21(r);
}

// The whole file, or -1 when it cannot be opened.
int read_file(const char* name, char* into, int capacity) {
  const int handle = open_file(name, 0x3d00);
  if (handle < 0) return -1;
  dos::Registers r;
  r.ax = 0x3f00;
  r.bx = static_cast<std::uint16_t>(handle);
  r.cx = static_cast<std::uint16_t>(capacity);
  r.dx = dos::offset_of(into);
  r = dos::int21(r);
  close_file(handle);
  return r.carry ? -1 : r.ax;
}

void write_file(const char* name, const char* bytes, std::size_t n, bool append) {
  int handle = append ? open_file(name, 0x3d01) : -1;
  if (handle >= 0) {
    dos::Registers r;
    r.ax = 0x4202;  // to the end
    r.bx = static_cast<std::uint16_t>(handle);
    (void)dos::int21(r);
  } else {
    handle = open_file(name, 0x3c00);
  }
  if (handle < 0 || (n > 0 && !dos::write_handle(handle, bytes, n))) fail("cannot write a file");
  close_file(handle);
}

// The value of the order line `key`, into `value`.
bool field(const char* order, const char* key, char* value, std::size_t capacity) {
  const std::size_t k = std::strlen(key);
  for (const char* line = order; *line != '\0';) {
    const char* end = std::strstr(line, "\r\n");
    if (end == nullptr) return false;
    if (std::strncmp(line, key, k) == 0 && line[k] == ':' && line[k + 1] == ' ') {
      const std::size_t n = static_cast<std::size_t>(end - line) - k - 2;
      if (n + 1 > capacity) fail("order line too long");
      std::memcpy(value, line + k + 2, n);
      value[n] = '\0';
      return true;
    }
    line = end + 2;
  }
  return false;
}

char order[2048], log_text[8192], page[16384];

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] != '@') fail("usage: HTTPGET @order-file");
  const int length = read_file(argv[1] + 1, order, sizeof order - 1);
  if (length < 0) fail("cannot read the order file");
  order[length] = '\0';
  char uri[300], header_file[100], body_file[100];
  if (!field(order, "URI", uri, sizeof uri) || !field(order, "Response-Header", header_file, sizeof header_file) ||
      !field(order, "Response-Entity-Body", body_file, sizeof body_file))
    fail("order file without URI or response files");

  const char* log = std::getenv("STANDIN_LOG");
  if (log == nullptr) fail("STANDIN_LOG not set");
  int number = 1;
  const int logged = read_file(log, log_text, sizeof log_text - 1);
  if (logged > 0) {
    log_text[logged] = '\0';
    for (const char* p = log_text; (p = std::strstr(p, "--- request\n")) != nullptr; ++p) ++number;
  }
  write_file(log, "--- request\n", 12, true);
  write_file(log, order, static_cast<std::size_t>(length), true);

  const char* failing = std::getenv("STANDIN_FAIL");
  if (failing != nullptr && std::atoi(failing) == number) {
    char text[48];
    const int n = std::snprintf(text, sizeof text, "stand-in: request %d fails as told\r\n", number);
    (void)dos::write_handle(2, text, static_cast<std::size_t>(n));
    return 3;
  }
  char name[100];
  const char* pages = std::getenv("STANDIN_PAGES");
  int size = -1;
  if (pages != nullptr) {
    std::snprintf(name, sizeof name, "%s\\PAGE%d", pages, number);
    size = read_file(name, page, sizeof page);
  }
  if (size < 0) size = std::snprintf(page, sizeof page, "<p>%s</p>\r\n", uri);
  static const char ok[] = "HTTP/1.1 200 OK\r\n\r\n";
  write_file(header_file, ok, sizeof ok - 1, false);
  write_file(body_file, page, static_cast<std::size_t>(size), false);
  return 0;
}
