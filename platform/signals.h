// What the program does on the signals that ask it to end: SIGINT (Ctrl-C),
// SIGTERM (kill, a timer's stop, a time limit) and SIGHUP; on Windows the
// console's interrupts. A signal that was ignored when the program started
// (under nohup, in a background job) stays ignored.
#pragma once

#include "platform/status.h"

namespace platform {

// Such a signal ends the program at once, and first removes the files noted
// here (the temporary files being written). Notes one more file, up to four
// at a time; fails when the path cannot be converted or four are noted.
Status remove_on_termination(const char* dos_path);
// Forgets the file noted under `dos_path`: the signals then leave it.
void keep_on_termination(const char* dos_path);
// Removes the noted files now, as such a signal would, for a program that
// ends at once in another way.
void remove_noted_files();

// For a program that winds down by itself: from now on the first such signal
// is only noted. It ends the child that the program waits for (on POSIX by
// SIGTERM; a console interrupt of Windows reaches the child itself), and no
// further child is started (load_and_execute and run_command_line fail with
// EINTR). A second one ends the program at once: it kills the child,
// removes the noted files and ends by the signal.
void catch_interruptions();
// The number of the first such signal since catch_interruptions; 0 while
// none came.
int interruption();

// For the program starts of this layer: the child being waited for, which
// an interruption ends; 0 when there is none.
void note_running_child(int pid);

}  // namespace platform
