// What the runtime offers the DOS layer beyond the C and C++ functions it
// supplies.
#pragma once
#include <cstddef>
#include <cstdint>

namespace dos_runtime {

// Sets up the heap between the static data and the stack.
void start_heap();
// Memory of the heap, or null.
void* allocate(std::size_t n);
void release(void* p);
// Whether the stack stayed within its room above the heap (the lowest KB
// of that room still holds what the start put there).
bool stack_intact();
// Bytes of the heap not in use, in the largest free piece.
std::size_t largest_free();

// The environment strings as DOS gave them to the program ("NAME=value",
// each ended by a zero byte, the last followed by a second one).
const char* environment();
// The program's full path as DOS passed it ("C:\DIR\PROG.COM"); empty
// under a DOS that passes none.
const char* program_path();

// Runs `handler` when the program ends by exit_program, the last noted
// first. False when the table is full.
bool at_exit(void (*handler)(void*), void* argument);

}  // namespace dos_runtime

namespace dos_runtime {

// Gives DOS back the memory past the program's data segment, which a .COM
// holds from its start, so that a child can be loaded. False when DOS refuses.
bool shrink_memory();
// Runs `program` (a full path with its extension) with the command tail
// `tail` (a length byte, the text, CR) and the environment at the segment
// (0: a copy of this program's). The child's return code in the low byte
// and how it ended in the high byte (0 normally, 1 by Ctrl-C, 2 by a
// critical error, 3 resident), or the negated DOS error when it could not
// be started.
int execute(const char* program, const unsigned char* tail, std::uint16_t environment_segment);

}  // namespace dos_runtime
