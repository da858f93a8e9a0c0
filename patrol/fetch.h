// The fetch of a board's unread message pages, and the end command run
// after each stored page.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "patrol/exchange.h"

namespace patrol {

// The capacity of the end command buffer, terminator included.
constexpr std::size_t end_command_capacity = 128;

// The stored page of message `number`: outdir, prefix, the number with at
// least 8 minus the prefix's length digits, ".htm" (81 bytes). False when
// it does not fit.
bool stored_page_path(char* path, std::int64_t number);
std::string stored_page_name(std::int64_t number);

// Fetches messages lastno + 1 up to `highest`, at most readmax of them,
// advancing lastno with every stored page. 0 when every message of the
// range was handled, 1 when they were all fetched but an end command could
// not be run for one (after its message), -1 when the fetch was given up
// (after a message) or interrupted (platform/signals.h).
int fetch_messages(const char* order_argument, const WorkFiles& files, std::int32_t highest);

// substitute_all on the end command, with the message when it does not fit.
int expand_end_command(char* command, std::size_t capacity, const char* pattern,
                       const char* replacement);

// Runs the board's end command for a stored page through the command
// interpreter, "%f" standing for the page's path and "%n" for its number.
// False, after the message, when it could not be run (its own exit status
// is not looked at).
bool run_end_command(const char* page_path, const char* number_text);

}  // namespace patrol
