// A test seam: make the N-th operation of this layer from now on fail.
//
// Counted operations are every call that reaches the system to change or
// look at a file or directory: open, create, each write that reaches the
// system, flush to disk, close, delete, replace, attributes, making a
// directory, the private work directory, and starting a program. A failed
// write, flush or close acts as a full disk (ENOSPC); the others as if the
// file could not be reached (EACCES).
#pragma once

namespace platform::fault {

// Arms the seam: the n-th counted operation from now fails (n >= 1);
// n = 0 disarms it. The count restarts at every call.
void fail_operation(long n);

// How many operations were counted since the last fail_operation call.
long operations_counted();

// Used by this layer: counts one operation and tells whether it is the one
// that must fail.
bool next_operation_fails();

}  // namespace platform::fault
