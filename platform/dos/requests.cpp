#include "platform/dos/requests.h"

#include <cerrno>

#include "platform/sjis.h"

namespace platform::dos_host {

int reason_of_dos_error(std::uint16_t code) {
  switch (code) {
    case 0x02: return ENOENT;   // file not found
    case 0x03: return ENOTDIR;  // path not found
    case 0x04: return EMFILE;   // too many open files
    case 0x05: return EACCES;   // access denied (read-only, a directory, the root full)
    case 0x06: return EBADF;
    case 0x08: return ENOMEM;
    case 0x0a: return E2BIG;    // an environment that is not valid
    case 0x0b: return ENOEXEC;  // not a program DOS can load
    case 0x0f: return ENOENT;   // invalid drive: a drive that is not there
    case 0x11: return EXDEV;    // not the same device
    case 0x12: return ENOENT;   // no more files
    case 0x13: return EROFS;    // write-protected
    case 0x15: return EIO;      // drive not ready
    case 0x20:
    case 0x21: return EACCES;  // sharing or lock violation
    case 0x27: return ENOSPC;
    case 0x50: return EEXIST;
    case 0x52: return EACCES;  // cannot make the directory entry
    default: return EIO;       // a device fault, a failed critical error and the rest
  }
}

bool same_dos_path(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (is_sjis_lead(static_cast<unsigned char>(*a)) && a[1] != '\0') {
      if (a[0] != b[0] || a[1] != b[1]) return false;
      ++a;
      ++b;
      continue;
    }
    auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    if (fold(*a) != fold(*b)) return false;
    if (*a == '\0') return true;
  }
}

namespace {

// INT 21h with AX, for a request that gives back a far address in ES:BX.
void request_es_bx(std::uint16_t request, std::uint16_t& segment, std::uint16_t& offset) {
  std::uint32_t ax = request, bx = 0;
  std::uint16_t es;
  asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %w1\n\tpopw %%es" : "+a"(ax), "=r"(es), "+b"(bx) : : "memory");
  segment = es;
  offset = static_cast<std::uint16_t>(bx);
}

// INT 21h with AX, for a request that takes a far address in DS:DX.
void request_ds_dx(std::uint16_t request, std::uint16_t segment, std::uint16_t offset) {
  std::uint32_t ax = request, dx = offset;
  asm volatile("pushw %%ds\n\tmovw %w2, %%ds\n\tint $0x21\n\tpopw %%ds" : "+a"(ax), "+d"(dx) : "r"(segment) : "memory");
}

}  // namespace

TransferArea::TransferArea() {
  request_es_bx(0x2f00, old_segment_, old_offset_);                       // get DTA
  request_ds_dx(0x1a00, ::dos::data_segment(), ::dos::offset_of(bytes));  // set DTA
}

TransferArea::~TransferArea() { request_ds_dx(0x1a00, old_segment_, old_offset_); }

void get_vector(std::uint8_t n, std::uint16_t& segment, std::uint16_t& offset) {
  request_es_bx(static_cast<std::uint16_t>(0x3500u | n), segment, offset);
}

void set_vector(std::uint8_t n, std::uint16_t segment, std::uint16_t offset) {
  request_ds_dx(static_cast<std::uint16_t>(0x2500u | n), segment, offset);
}

void set_vector_here(std::uint8_t n, void (*handler)()) {
  std::uint16_t cs;
  asm volatile("movw %%cs, %0" : "=r"(cs));
  set_vector(n, cs, static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(handler)));
}

}  // namespace platform::dos_host

// The critical-error handler (INT 24h): "fail" (AL = 3, DOS 3.1 and later)
// for every error, so that the request returns with carry set and error
// 53h, and nobody is asked.
extern "C" void dos_fail_critical_error();
asm(".pushsection .text.dos_fail_critical_error,\"ax\",@progbits\n"
    ".code16\n"
    "dos_fail_critical_error:\n"
    "\tmovb $3, %al\n"
    "\tiret\n"
    ".code16gcc\n"
    ".popsection\n");

namespace platform::dos_host {

CriticalErrorGuard::CriticalErrorGuard() {
  get_vector(0x24, old_segment_, old_offset_);
  set_vector_here(0x24, dos_fail_critical_error);
}

CriticalErrorGuard::~CriticalErrorGuard() { set_vector(0x24, old_segment_, old_offset_); }

}  // namespace platform::dos_host
