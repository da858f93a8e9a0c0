// The program launcher of webpatrol: starts a program by its name, first as
// given, then in each directory of PATH, then in the program's own directory
// (program_dir), with a copy of the environment, and waits for it.
#pragma once

namespace patrol {

// The mode of spawn_program that waits for the child (the only one used).
constexpr int spawn_wait = 0;

// Starts `program` with the arguments that follow (argument 0 first, ended
// by a null pointer; at most 63 are taken) and waits. The child's exit code
// (0-255), or -1 when it could not be started.
int spawn_program(int mode, const char* program, ...);

// As spawn_program with the arguments in a null-ended list. The mode is
// accepted and not used: the launcher always waits.
int spawn_searching_path(int mode, const char* program, const char* const* args);

// One try: the program at `path`, given the environment block (strings
// ended by an empty one, then the count 1 and the program's path) and the
// DOS command tail (count byte, the text, CR). The exit code (0-255); -2
// when there is no program there (DOS errors 2 and 3); -1 on any other
// failure to start, or when a signal ended the child.
int exec_program(const char* path, const char* environment_block, const char* command_tail);

// The bytes the environment strings take, each with its terminator.
int environment_size();

// The system's error code of the last start that failed for a reason other
// than a missing program; 0 when the last launch started its program or
// found none.
int last_launch_error();

// Whether the last launch found the program nowhere: neither as given, nor
// along PATH, nor in the program's own directory.
bool last_launch_found_nothing();

// The PATH that the last launch could not convert (as a message shows it),
// and so did not search; null when it searched PATH or did not need to.
const char* last_launch_refused_path();

}  // namespace patrol
