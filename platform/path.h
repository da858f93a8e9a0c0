// DOS paths on a POSIX host.
//
// Inside the programs a path is a DOS path text in Shift-JIS: "\" separates
// directories, "X:" at the start names a drive. Only this layer turns such a
// text into a host path, when it calls the system.
#pragma once
#include <string>

#include "platform/sjis.h"

namespace platform {

// Turns a DOS path into the host path for a system call: every single-byte
// "\" becomes "/", a 0x5C that is the second byte of a double-byte character
// stays. A leading drive "X:" is replaced by the host directory that the
// environment variable DOS_DRIVE_X names; a drive that is not mapped does not
// exist, and the result is false.
bool to_host_path(const char* dos_path, std::string& host_path);

// The other way, for host paths that come in: every "/" becomes "\".
std::string to_dos_path(const std::string& host_path);

// The running program's own full path, in DOS form (as DOS passes it in the
// first element of the argument vector). Empty when the system cannot say.
std::string own_program_path();

}  // namespace platform
