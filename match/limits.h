// Fixed bounds of one search, each host's own choice
// (platform/host_sizes.h); the figures below are the POSIX and Windows ones.
//
// The matcher takes no heap memory: the compiled pattern, the text codes and
// the search state are arrays on the stack of the call (or in a
// CompiledPattern the caller keeps), so every one of them has a fixed size
// here. A pattern or a text that does not fit gives the result 0 ("no
// match"), which is what both programs take every non-positive result for.
//
// Within these bounds every pattern of up to kMaxSlottedWords compiled words
// whose search states fit kMaxSlots is decided, found or not found, on every
// text: that covers every pattern of 256 words or fewer. A search gives up
// (its result 0 again) only on a pattern past those two bounds (longer, or
// nesting repetitions of empty-matching operands hundreds deep), and only
// past kMaxSteps.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/host_sizes.h"

namespace match {

// Compiled words, the terminating 0x0000 included. A pattern byte costs at
// most four words (a "*" or "|" wraps its operand in four), so any pattern of
// up to 1023 bytes fits, and plain patterns several times longer. Longer
// patterns (extmend takes them from the command line) are refused whole.
inline constexpr std::size_t kMaxPatternWords = platform::host_sizes::match_pattern_words;

// Groups open at one time. The compiler keeps one small record per open group
// in an array instead of recursing, so deep nesting costs no machine stack;
// past this depth the pattern is refused.
inline constexpr std::size_t kMaxGroupDepth = platform::host_sizes::match_group_depth;

// Bytes of the text. Both programs pass at most 255 bytes (a symbol name, a
// piece of an index line); longer texts are refused, not cut.
inline constexpr std::size_t kMaxTextBytes = platform::host_sizes::match_text_bytes;

// The bit-state backtracker and the Pike VM: a state of the search (a choice word, a text
// position and how many iterations around it are still fresh, see
// SlotLayout) is numbered once per pattern of up to kMaxSlottedWords words,
// in at most kMaxSlots slots; patterns of 256 words need at most 128 choice
// words times 64 fresh counts, 8192 slots.
inline constexpr std::size_t kMaxSlottedWords = platform::host_sizes::match_slotted_words;
inline constexpr std::size_t kMaxSlots = platform::host_sizes::match_slots;

// The bit-state backtracker marks each state it has tried in a bit set of
// kMemoBits bits, slots times text positions (one per byte and one for the
// end): 255 slots on the longest text, 1024 on a 255-byte one. A search
// whose states do not fit runs without marks until it hands over.
inline constexpr std::size_t kMemoBits = platform::host_sizes::match_memo_bits;

// Backtracking is an explicit stack of choice points. Every repetition
// iteration and every alternation or optional item on the way to the current
// position takes an entry, so a few entries per text character cover any
// ordinary pattern; a deeper search hands over to the Pike VM, whose
// memory does not grow with the text.
inline constexpr std::size_t kMaxChoices = platform::host_sizes::match_choices;

// The plain search (the reading of the compiled words that the tests check
// the others against) keeps the iteration starts of its repetitions, and the
// trail of those it changed since each choice point.
inline constexpr std::size_t kMaxTrail = platform::host_sizes::match_trail;

// A compiled pattern's facts (see PatternFacts): the literal words of a
// pattern that is such words and "|" only, looked for at once (a pattern of
// more is searched word by word), and the bracket expressions whose runs
// are read from a table of their own (others from their members). At least
// one of each.
inline constexpr std::size_t kMaxLiteralAlternatives = platform::host_sizes::match_literal_alternatives;
inline constexpr std::size_t kMaxClassTables = platform::host_sizes::match_class_tables;

// Interpreter steps (one compiled word executed, a failure included) for the
// whole call, all start positions together: the bound of the plain search,
// and of the bit-state backtracker on the patterns the Pike VM cannot take.
// Nested repetitions such as (a*)*b are exponential without marks and are
// stopped here, after some tens of milliseconds.
// Fuzz builds, whose instrumented code runs some forty times slower, set a
// smaller bound through MATCH_MAX_STEPS so that giving up stays quick there.
#ifdef MATCH_MAX_STEPS
inline constexpr std::uint32_t kMaxSteps = MATCH_MAX_STEPS;
#else
inline constexpr std::uint32_t kMaxSteps = platform::host_sizes::match_steps;
#endif

}  // namespace match
