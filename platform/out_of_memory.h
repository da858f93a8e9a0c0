// The end of a program whose memory ran out where it could not say so
// itself: inside the standard library (a container, a string), which the
// programs, built without exceptions, cannot hear fail. Their own large
// allocations report ENOMEM as any failure instead.
#pragma once

#include "platform/console.h"

namespace platform {

// From now on an allocation of the standard library that finds no memory
// prints `message` (kept, not copied) on `stream`, removes the files noted
// for removal on termination (signals.h) and ends the program with `status`.
void end_on_exhausted_memory(Stream stream, const char* message, int status);

}  // namespace platform
