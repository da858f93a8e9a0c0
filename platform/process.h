// Program execution: DOS's "load and execute" and the system command
// interpreter.
#pragma once

#include "platform/status.h"

namespace platform {

// DOS error numbers of a program start that found nothing to run.
constexpr int dos_file_not_found = 2;
constexpr int dos_path_not_found = 3;

// The separator of the directories listed in PATH on this host.
#if defined(_WIN32) || defined(PLATFORM_DOS)
constexpr char path_list_separator = ';';
#else
constexpr char path_list_separator = ':';
#endif

// Loads and runs the program at the DOS path `path`, as DOS function 4Bh
// does, and waits for it. `environment_block` is the child's environment as
// DOS lays it out: "NAME=value" strings each ended by a NUL, one more NUL,
// then the count 1 and the program's path. `command_tail` is a count byte,
// that many characters and a CR; it is split at blanks and tabs into the
// child's arguments, as a DOS program's C start-up code splits it, and the
// child's argument 0 is the host path of the program started. Gives the
// child's exit code (0-255), or -1 when a signal ended it; fails with the
// system's reason when it could not be started (E2BIG when the block holds
// more than 4095 strings, EINTR once the program is interrupted:
// platform/signals.h).
Result<int> load_and_execute(const char* path, const char* environment_block, const char* command_tail);

// The DOS error number of a failed start: 2 when there is no such file, 3
// when a directory on the path is missing, another number otherwise.
int dos_error_of(Status failed_start);

// Runs a command line through the system command interpreter (/bin/sh -c,
// the line converted from Shift-JIS to UTF-8 as a whole; EILSEQ for bytes
// that are not Shift-JIS) with the process's own environment, and waits. Gives the interpreter's
// exit code, or -1 when a signal ended it; fails when it could not be run
// (EINTR once the program is interrupted).
Result<int> run_command_line(const char* command_line);

}  // namespace platform
