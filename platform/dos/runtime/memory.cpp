// The heap: the part of the program's segment between the static data and
// the stack, handed out first-fit in pieces that carry their size, with free
// neighbours joined again as they are met. malloc, free, operator new and
// delete all come from here.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "platform/dos/runtime/dos_call.h"
#include "platform/dos/runtime/runtime.h"

extern "C" char __bss_end[];

namespace {

// Room kept for the stack below its top at the segment's end, and the byte
// it is filled with at the start, so that the exit can tell whether the
// stack grew past it.
constexpr std::uintptr_t stack_bytes = 16 * 1024;
constexpr unsigned char stack_fill = 0x5a;
constexpr std::uintptr_t guard_bytes = 1024;  // the lowest part of the stack's room

// A piece's header: its whole size in bytes, a multiple of 4; the low bit
// set while it is in use.
using Header = std::uint32_t;
constexpr Header in_use = 1;

std::new_handler installed_handler;

unsigned char* heap_begin;
unsigned char* heap_end;

Header& header(unsigned char* p) { return *reinterpret_cast<Header*>(p); }
std::size_t size_of(unsigned char* p) { return header(p) & ~in_use; }

// Joins the free pieces that follow the free piece at p into it.
void join_following(unsigned char* p) {
  for (unsigned char* next = p + size_of(p); next < heap_end && (header(next) & in_use) == 0; next = p + size_of(p))
    header(p) += size_of(next);
}

[[noreturn]] void out_of_memory() {
  // Standard error, then an end: an allocation that must not fail failed.
  static const char text[] = "Not enough memory\r\n";
  (void)dos::write_handle(2, text, sizeof text - 1);
  dos::Registers r;
  r.ax = 0x4c01;
  (void)dos::int21(r);
  __builtin_unreachable();
}

}  // namespace

namespace dos_runtime {

void start_heap() {
  std::uintptr_t sp;
  asm volatile("movl %%esp, %0" : "=r"(sp));
  const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(__bss_end) + 3) & ~std::uintptr_t{3};
  const std::uintptr_t end = sp > begin + stack_bytes ? (sp - stack_bytes) & ~std::uintptr_t{3} : begin;
  heap_begin = reinterpret_cast<unsigned char*>(begin);
  heap_end = reinterpret_cast<unsigned char*>(end);
  if (end > begin) header(heap_begin) = static_cast<Header>(end - begin);
  // The stack below this function's frame; the start-up code's frames lie
  // above it.
  for (std::uintptr_t p = end; p + 256 < sp; ++p) *reinterpret_cast<volatile unsigned char*>(p) = stack_fill;
}

bool stack_intact() {
  for (std::uintptr_t i = 0; i < guard_bytes; ++i)
    if (heap_end[i] != stack_fill) return false;
  return true;
}

void* allocate(std::size_t n) {
  if (n > 0xfff0) return nullptr;
  const std::size_t need = (n + sizeof(Header) + 3) & ~std::size_t{3};
  for (unsigned char* p = heap_begin; p < heap_end; p += size_of(p)) {
    if (header(p) & in_use) continue;
    join_following(p);
    const std::size_t have = size_of(p);
    if (have < need) continue;
    if (have - need >= 16) {
      header(p + need) = static_cast<Header>(have - need);
      header(p) = static_cast<Header>(need);
    }
    header(p) |= in_use;
    return p + sizeof(Header);
  }
  return nullptr;
}

void release(void* p) {
  if (p == nullptr) return;
  unsigned char* piece = static_cast<unsigned char*>(p) - sizeof(Header);
  header(piece) &= ~in_use;
  join_following(piece);
}

std::size_t largest_free() {
  std::size_t largest = 0;
  for (unsigned char* p = heap_begin; p < heap_end; p += size_of(p)) {
    if (header(p) & in_use) continue;
    join_following(p);
    if (size_of(p) > largest) largest = size_of(p);
  }
  return largest > sizeof(Header) ? largest - sizeof(Header) : 0;
}

}  // namespace dos_runtime

extern "C" {

void* malloc(std::size_t n) { return dos_runtime::allocate(n); }
void free(void* p) { dos_runtime::release(p); }
void* calloc(std::size_t count, std::size_t size) {
  if (size != 0 && count > 0xffffu / size) return nullptr;
  void* p = dos_runtime::allocate(count * size);
  if (p != nullptr) std::memset(p, 0, count * size);
  return p;
}
void* realloc(void* p, std::size_t n) {
  if (p == nullptr) return dos_runtime::allocate(n);
  const std::size_t had = size_of(static_cast<unsigned char*>(p) - sizeof(Header)) - sizeof(Header);
  if (n <= had) return p;
  void* moved = dos_runtime::allocate(n);
  if (moved == nullptr) return nullptr;
  std::memcpy(moved, p, had);
  dos_runtime::release(p);
  return moved;
}

}  // extern "C"

const std::nothrow_t std::nothrow{};

std::new_handler std::set_new_handler(std::new_handler handler) noexcept {
  const std::new_handler old = installed_handler;
  installed_handler = handler;
  return old;
}
std::new_handler std::get_new_handler() noexcept { return installed_handler; }

// The handler may free memory and return for another try, or end the
// program.
void* operator new(std::size_t n) {
  for (;;) {
    if (void* p = dos_runtime::allocate(n)) return p;
    if (installed_handler == nullptr) out_of_memory();
    installed_handler();
  }
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return dos_runtime::allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return dos_runtime::allocate(n); }
void operator delete(void* p) noexcept { dos_runtime::release(p); }
void operator delete[](void* p) noexcept { dos_runtime::release(p); }
void operator delete(void* p, std::size_t) noexcept { dos_runtime::release(p); }
void operator delete[](void* p, std::size_t) noexcept { dos_runtime::release(p); }
