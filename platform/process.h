// Program execution: start a program, wait for it, take its exit code; and
// the system command interpreter.
#pragma once

namespace platform {

// DOS error numbers of a program start that found nothing to run.
constexpr int dos_file_not_found = 2;
constexpr int dos_path_not_found = 3;

// The separator of the directories listed in PATH on this host.
constexpr char path_list_separator = ':';

// Starts the program at the DOS path `path` with the arguments `argv` and
// exactly the environment `envp` (both ended by a null pointer) and waits for
// it. Gives its exit code (0-255), or -1 when it could not be started or was
// ended by a signal. *start_error receives the system's code of a failed
// start, 0 when the program started.
int run_program(const char* path, char* const argv[], char* const envp[], int* start_error);

// The DOS error number of a failed start: 2 when there is no such file, 3
// when a directory on the path is missing, another number otherwise.
int dos_error_of(int start_error);

// Runs a command line through the system command interpreter (/bin/sh -c)
// with the process's own environment, and waits. Gives the interpreter's
// exit code, or -1 when it could not be run or was ended by a signal.
int run_command_line(const char* command_line);

}  // namespace platform
