// The board menu: the sections of the configuration file on standard output,
// and the BBS numbers typed at the prompt.
#pragma once

namespace patrol {

constexpr int board_list_size = 21;  // 20 words and the null that ends them

// Lists the board headers, reads one line from standard input and stores
// each word of it, newly allocated, in board_list. Gives the number of words
// (0 for a line of blanks), or -1 when the configuration file cannot be found
// or opened or the line is empty.
int select_boards(const char* program_path, const char* extension, char** board_list);

}  // namespace patrol
