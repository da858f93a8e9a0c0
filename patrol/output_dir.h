// The board's output directory: checked, created level by level, and left
// ending in one backslash.
#pragma once

namespace patrol {

// Checks (and creates) the directory `dir` names, changing the text in place
// so that it ends in one backslash; the buffer must have room for that one
// more byte. 0 when the directory exists or was created, -1 after a message.
int check_output_dir(char* dir);

// Makes sure of every directory along `path`: 0, -1 when one cannot be
// created, -2 when there was no memory for the working copy.
int make_dir_path(const char* path);

// Guarded directory requests: a missing or unready drive makes them fail at
// once; nothing ever asks the user.
int get_file_attributes(const char* path, unsigned* attributes);
int create_directory(const char* path);

}  // namespace patrol
