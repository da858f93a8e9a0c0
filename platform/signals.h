// What the program does when a signal ends it (SIGINT, SIGTERM, SIGHUP).
#pragma once

#include "platform/status.h"

namespace platform {

// Makes those signals remove the file at `dos_path` (the temporary file
// being written) before the program ends by the signal. One file at a time:
// a later call names another. Fails when the path cannot be converted.
Status remove_on_termination(const char* dos_path);
// Forgets the file: the signals end the program and leave it.
void keep_on_termination();

}  // namespace platform
