// The survey of a board's index page for its highest message number.
#pragma once
#include <cstdint>

#include "match/compiled_pattern.h"
#include "patrol/exchange.h"
#include "platform/text_stream.h"

namespace patrol {

// The number after the first match of the compiled key in one line piece of
// `length` bytes (its strlen): the first run of decimal digits behind the
// match, read with 32-bit wrap-around; 0 when the key does not match or no
// digit follows it in the piece.
std::int32_t number_after_match(const char* piece, std::size_t length, const match::CompiledPattern& key);

// The highest number after `key` over every line piece (255 bytes at most)
// of an index page open as a text stream; 0 when there is none.
std::int32_t scan_index_page(platform::TextReader& page, const char* key);

// Asks for the index page of the current board and scans it: the highest
// message number (greater than zero), or -1 after a message (the exchange
// failed, the page cannot be read or holds no number), or silently when an
// interruption ended the exchange.
std::int32_t survey_highest_number(const char* order_argument, const WorkFiles& files);

}  // namespace patrol
