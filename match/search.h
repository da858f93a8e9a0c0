// The backtracking interpreter over compiled words and text codes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "match/char_codes.h"

namespace match {

enum class SearchOutcome { found, notFound, gaveUp };

struct SearchResult {
  SearchOutcome outcome;
  std::uint16_t start;  // characters before the match
  std::uint16_t end;    // position where the match ended
};

// True when the character code passes the bracket expression whose member
// words (ended by 0x0000) begin at members.
bool bracketHolds(const std::uint16_t* members, std::uint16_t code);

// The literal code every match must begin with, or 0 when the first words
// name none.
std::uint16_t leadingLiteral(const std::uint16_t* words);


// The leftmost match of the compiled pattern (wordCount words, terminator
// included) in the text, whose codes are converted as far as the search
// needs. Gives gaveUp when the work or backtracking bounds of limits.h are
// passed.
// With shortcuts off, every start position is tried and every repetition is
// iterated word by word, the plain reading of the compiled words; the result
// is the same, which the fuzz target checks.
SearchResult searchCodes(const std::uint16_t* words, std::size_t wordCount, TextCodes& text,
                         bool shortcuts = true);

}  // namespace match
