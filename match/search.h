// The two searches that take a compiled pattern to a text: a bit-state
// backtracker, which decides nearly every search on its own, and a Pike VM,
// which takes over where the backtracking would go too deep or on too long.
#pragma once
#include <cstddef>
#include <cstdint>

#include "match/char_codes.h"
#include "match/find_match.h"
#include "match/pattern_facts.h"

namespace match {

// Byte offsets of the leftmost match. When a search gives up, start is the
// position it gave up at: no match begins before it.
struct SearchResult {
  MatchOutcome outcome;
  std::size_t start;
  std::size_t end;
};

// The bit-state backtracker: tries the start positions from the byte offset
// from on in turn (from is 0, or where the run every match begins with first
// stands, see holdsRuns), backtracking over the compiled words, and marks
// each state it has tried (a choice word, a position and its fresh count, see
// SlotLayout) in a bit set, so that it never tries one twice: a state's
// result does not depend on how the search got there. Marking begins once a
// search has spent more steps than an ordinary one needs.
// With handOver, the search gives up as soon as its choice stack is full, or
// after as many steps as the Pike VM needs at worst, provided the Pike VM
// can take the pattern; otherwise it goes on to kMaxSteps.
SearchResult bitStateSearch(const std::uint16_t* words, std::size_t wordCount, const PatternFacts& facts,
                            TextCodes& text, LazySlots& slots, std::size_t from, bool handOver);

// The Pike VM: runs every way of matching side by side, one text position
// after the other, from the boundary from on: the ways are kept in the order
// the backtracking would try them, and of two ways in the same state at the
// same position only the first is kept, since the second could only repeat
// it. Its work grows with the text times the states, and its memory with the
// pattern only; it never gives up.
SearchResult pikeVmSearch(const std::uint16_t* words, const PatternFacts& facts, TextCodes& text,
                          const SlotLayout& slots, std::size_t from);

}  // namespace match
