// One patrol at a time per configuration file and per work directory: two
// runs that shared either would overwrite each other's work files, or one's
// write-back would undo the other's.
#pragma once

// The lock file beside the configuration file (the file its name leads to,
// with ".LCK" for its extension) and the one in the work directory
// ("_LOCK_.$$$"), both held until the process ends, which frees them however
// it ends. Where a lock file cannot be made at all (a directory the user may
// not write, a file system without locks) the run goes on without that lock:
// nothing of the run can be written there either, and what fails says so.
// 0, or -1 after the message that says what another run holds.
int lock_patrol_run();
