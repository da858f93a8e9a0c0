// The requests of a board: the request header file, the marker "%%%" that
// stands for the message number in the message URL and body, and the
// substitution routine they share with the end command.
#pragma once
#include <cstddef>

#include "patrol/exchange.h"

namespace patrol {

// The capacity of the message body and URI buffers, terminator included.
constexpr std::size_t request_capacity = 256;

// Writes the one header line of a form request to `path`. 0, or -1 after
// the message when the file cannot be written.
int write_request_header(const char* path);

// Replaces every occurrence of `pattern` in `text` by `replacement`, never
// searching inserted text again. The number of replacements, or -1 (text
// unchanged) when the result would not fit `capacity` bytes or there is no
// memory. The capacity test is made before any search.
int substitute_all(char* text, std::size_t capacity, const char* pattern, const char* replacement);

// The request of message `number_text` of the current board: for a POST
// (the board has REQUEST) the request body file, then the URI in `uri`
// (request_capacity bytes). 0, or -1 after the message.
int build_message_request(const WorkFiles& files, const char* number_text, char* uri);

}  // namespace patrol
