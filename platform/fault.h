// A test seam: make the N-th file operation from now on fail.
//
// Counted operations are open, create, each write that reaches the system,
// flush to disk, close, rename and delete. A failed write or close acts as a
// full disk (ENOSPC); the others as if the file could not be reached.
#pragma once

namespace platform::fault {

// Arms the seam: the n-th counted operation from now fails (n >= 1);
// n = 0 disarms it. The count restarts at every call.
void fail_operation(long n);

// How many operations were counted since the last fail_operation call.
long operations_counted();

// Used by the file services: counts one operation and tells whether it is
// the one that must fail.
bool next_operation_fails();

}  // namespace platform::fault
