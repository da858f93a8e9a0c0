// Run-wide state of webpatrol set by the command line.
#pragma once

namespace patrol {

// The program's full path in DOS form, and its file name (a view into it).
extern const char* program_path;
extern const char* program_name;
// The program's directory with its closing backslash (last-resort work
// directory); empty, and program_dir_too_long set, when it does not fit.
extern char program_dir[82];
extern bool program_dir_too_long;
// Option /d: keep the work files of every board.
extern short keep_work_files;
// Option /q: only warnings and errors are written (no banner, no progress,
// no notices).
extern bool quiet_mode;

}  // namespace patrol
