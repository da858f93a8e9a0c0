// One patrol at a time per configuration file and per work directory: two
// runs that shared either would overwrite each other's work files, or one's
// write-back would undo the other's.
#pragma once

namespace patrol {

// The lock file beside the configuration file (the file its name leads to,
// with ".LCK" for its extension) and the one in the work directory
// ("_LOCK_.$$$"), both held until the process ends, which frees them however
// it ends. Where a lock file cannot be made because its directory may not be
// written, the run goes on without that lock: nothing of the run can be
// written there either, and what fails says so; on a file system without
// locks it goes on after a warning. 0, or -1 after the message that says
// what another run holds, or why a lock file cannot serve (not a regular
// file, or it cannot be locked).
int lock_patrol_run();

}  // namespace patrol
