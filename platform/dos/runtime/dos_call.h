// Calls into DOS and the BIOS from the compiled 32-bit code that runs in
// real mode. Registers are passed as 16-bit values; pointers are offsets in
// the program's own data segment (DS), which is where DOS looks for the
// buffers and names of a request.
#pragma once
#include <cstddef>
#include <cstdint>

namespace dos {

struct Registers {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0;
  bool carry = false;  // set: the request failed, AX holds the DOS error
};

// INT 21h with the registers given; the registers DOS gave back.
inline Registers int21(Registers r) {
  std::uint32_t ax = r.ax, bx = r.bx, cx = r.cx, dx = r.dx, si = r.si, di = r.di;
  unsigned char carry;
  asm volatile("int $0x21\n\tsetc %[carry]"
               : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "+S"(si), "+D"(di), [carry] "=qm"(carry)
               :
               : "memory", "cc");
  r.ax = static_cast<std::uint16_t>(ax);
  r.bx = static_cast<std::uint16_t>(bx);
  r.cx = static_cast<std::uint16_t>(cx);
  r.dx = static_cast<std::uint16_t>(dx);
  r.si = static_cast<std::uint16_t>(si);
  r.di = static_cast<std::uint16_t>(di);
  r.carry = carry != 0;
  return r;
}

// The offset of a pointer into the data segment.
inline std::uint16_t offset_of(const void* p) {
  return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(p));
}

inline std::uint16_t data_segment() {
  std::uint16_t ds;
  asm volatile("movw %%ds, %0" : "=r"(ds));
  return ds;
}

// A byte and a word of memory outside the data segment.
inline std::uint8_t far_byte(std::uint16_t segment, std::uint16_t offset) {
  std::uint8_t value;
  asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%2), %0"
               : "=q"(value)
               : "r"(segment), "r"(static_cast<std::uint32_t>(offset))
               : "memory");
  return value;
}
inline std::uint16_t far_word(std::uint16_t segment, std::uint16_t offset) {
  return static_cast<std::uint16_t>(far_byte(segment, offset) |
                                    far_byte(segment, static_cast<std::uint16_t>(offset + 1)) << 8);
}

// Writes n bytes (at most 65,535) to a handle: false when DOS refused or
// wrote fewer.
inline bool write_handle(int handle, const void* bytes, std::size_t n) {
  Registers r;
  r.ax = 0x4000;
  r.bx = static_cast<std::uint16_t>(handle);
  r.cx = static_cast<std::uint16_t>(n);
  r.dx = offset_of(bytes);
  r = int21(r);
  return !r.carry && r.ax == n;
}

// The segment of the program segment prefix: the data segment of a .COM.
std::uint16_t psp_segment();

// Ends the program with `code` after the exit handlers ran.
[[noreturn]] void exit_program(int code);

}  // namespace dos
