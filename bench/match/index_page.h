// A generated bulletin-board index page in Shift-JIS, cut into the pieces the
// survey reads: at most 255 bytes each, as fgets into a 256-byte buffer gives
// them, the line feed with the piece that ends the line.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

struct IndexPieces {
  std::string bytes;                 // every piece followed by a 0 byte
  std::vector<std::size_t> offsets;  // start of each piece in bytes
  std::vector<std::size_t> lengths;  // its length without the 0
  std::size_t lines = 0;
  std::size_t pageBytes = 0;
};

// The index page of a board holding the given number of messages, newest
// first, about four lines each.
std::string makeIndexPage(int messages);

// With atBoundaries, a piece that would end in the first byte of a
// double-byte character ends before it instead.
IndexPieces cutIntoPieces(const std::string& page, bool atBoundaries = false);
