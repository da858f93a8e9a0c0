// The backtracking interpreter over compiled words and text codes.
#pragma once
#include <cstddef>
#include <cstdint>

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

// The literal code every match must begin with, or 0 when there is none to be
// read off the first words.
std::uint16_t leadingLiteral(const std::uint16_t* words);

// The leftmost match of the compiled pattern (wordCount words, terminator
// included) in the count codes of the text. codes[count] must be readable and
// 0. Gives gaveUp when the work or backtracking bounds of limits.h are passed.
SearchResult searchCodes(const std::uint16_t* words, std::size_t wordCount,
                         const std::uint16_t* codes, std::size_t count);

}  // namespace match
