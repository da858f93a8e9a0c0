// Load and execute (INT 21h 4B00h). DOS 2 returns from it with every
// register but CS and IP lost, so the stack is kept in the code segment
// across the call; the segment registers and EBP are kept on that stack.
#include <cstdint>

#include "platform/dos/runtime/dos_call.h"
#include "platform/dos/runtime/runtime.h"

namespace dos_runtime {

namespace {

// The parameter block of 4B00h: the environment's segment (0: a copy of
// ours), and far pointers to the command tail and the two FCBs.
struct [[gnu::packed]] ExecBlock {
  std::uint16_t environment;
  std::uint16_t tail_offset, tail_segment;
  std::uint16_t fcb1_offset, fcb1_segment;
  std::uint16_t fcb2_offset, fcb2_segment;
};

unsigned char blank_fcb[37];

}  // namespace

bool shrink_memory() {
  // ES: the program's block; BX: paragraphs to keep, up to the end of the
  // data segment (the only segment of a .COM).
  std::uint32_t ax = 0x4a00, bx = dos::data_segment() - dos::psp_segment() + 0x1000u;
  unsigned char carry;
  asm volatile("pushw %%es\n\tmovw %w[psp], %%es\n\tint $0x21\n\tpopw %%es\n\tsetc %[carry]"
               : "+a"(ax), "+b"(bx), [carry] "=qm"(carry)
               : [psp] "r"(dos::psp_segment())
               : "memory", "cc");
  return carry == 0;
}

int execute(const char* program, const unsigned char* tail, std::uint16_t environment_segment) {
  const std::uint16_t ds = dos::data_segment();
  ExecBlock block{
      environment_segment, dos::offset_of(tail), ds, dos::offset_of(blank_fcb), ds, dos::offset_of(blank_fcb), ds};
  std::uint32_t ax = 0x4b00, bx = dos::offset_of(&block), dx = dos::offset_of(program);
  unsigned char carry;
  asm volatile(
      "pushl %%ebp\n\t"
      "pushw %%ds\n\t"
      "pushw %%es\n\t"
      "jmp 1f\n"
      "2:\t.word 0, 0\n"
      "1:\tmovw %%sp, %%cs:2b\n\t"
      "movw %%ss, %%cs:2b+2\n\t"
      "pushw %%ds\n\t"
      "popw %%es\n\t"
      "int $0x21\n\t"
      "cli\n\t"
      "movw %%cs:2b+2, %%ss\n\t"
      "movw %%cs:2b, %%sp\n\t"
      "sti\n\t"
      "movzwl %%sp, %%esp\n\t"
      "popw %%es\n\t"
      "popw %%ds\n\t"
      "popl %%ebp\n\t"
      "setc %[carry]"
      : "+a"(ax), "+b"(bx), "+d"(dx), [carry] "=qm"(carry)
      :
      : "ecx", "esi", "edi", "memory", "cc");
  if (carry != 0) return -static_cast<int>(ax & 0xffff);
  dos::Registers r;
  r.ax = 0x4d00;
  r = dos::int21(r);
  return r.ax;
}

}  // namespace dos_runtime
