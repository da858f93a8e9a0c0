// Run-wide state of webpatrol set by the command line.
#pragma once

// The program's file name (a view into the argument vector).
extern const char* program_name;
// The program's directory with its closing backslash (last-resort work
// directory).
extern char program_dir[82];
// Option /d: keep the work files of every board.
extern short keep_work_files;
