// Fixed bounds of one matchPattern call.
//
// The matcher takes no heap memory: the compiled pattern, the text codes and
// the backtracking state are arrays on the stack of the call, so every one of
// them has a fixed size here. A pattern or a text that does not fit, and a
// search that passes its work bound, give the result 0 ("no match"), which is
// what both programs take every non-positive result for.
#pragma once
#include <cstddef>
#include <cstdint>

namespace match {

// Compiled words, the terminating 0x0000 included. A pattern byte costs at
// most four words (a "*" or "|" wraps its operand in four), so any pattern of
// up to 1023 bytes fits, and plain patterns several times longer. Longer
// patterns (extmend takes them from the command line) are refused whole.
inline constexpr std::size_t kMaxPatternWords = 4096;

// Groups open at one time. The compiler keeps one small record per open group
// in an array instead of recursing, so deep nesting costs no machine stack;
// past this depth the pattern is refused.
inline constexpr std::size_t kMaxGroupDepth = 256;

// Bytes of the text. Both programs pass at most 255 bytes (a symbol name, a
// piece of an index line); longer texts are refused, not cut.
inline constexpr std::size_t kMaxTextBytes = 1024;

// Backtracking is an explicit stack of choice points, plus a trail of the
// iteration starts changed since each choice point. Every repetition
// iteration and every alternation or optional item on the way to the current
// position takes an entry, so a few entries per text character cover any
// ordinary pattern; an attempt that needs more gives up.
inline constexpr std::size_t kMaxChoices = 4096;
inline constexpr std::size_t kMaxTrail = 4096;

// Interpreter steps (one compiled word executed, a failure included) for the
// whole call, all start positions together; a character taken by a greedy
// run such as [^"]* counts as one step. Ordinary patterns need a few thousand
// steps on a 255-byte text, a cubic one such as .*a.*b on 255 a's some
// millions. Nested repetitions such as (a*)*b are exponential and are stopped
// here, after some tens of milliseconds.
// Fuzz builds, whose instrumented code runs some forty times slower, set a
// smaller bound through MATCH_MAX_STEPS so that giving up stays quick there.
#ifdef MATCH_MAX_STEPS
inline constexpr std::uint32_t kMaxSteps = MATCH_MAX_STEPS;
#else
inline constexpr std::uint32_t kMaxSteps = 16u * 1024 * 1024;
#endif

}  // namespace match
