// DOS paths on this host.
//
// Inside the programs a path is a DOS path text in Shift-JIS: "\" separates
// directories, "X:" at the start names a drive. Only this layer turns such a
// text into a host path, when it calls the system, and it does so into a
// fixed buffer: no call allocates.
#pragma once
#include <cstddef>

#include "platform/host_sizes.h"
#include "platform/sjis.h"
#include "platform/status.h"

namespace platform {

// Room for the longest host path the system takes.
constexpr std::size_t host_path_capacity = host_sizes::host_path;

struct HostPath {
  char text[host_path_capacity];
  const char* c_str() const { return text; }
};

// A lead byte followed by a byte that can stand second (0x40-0x7E,
// 0x80-0xFC) is one double-byte character; a lead byte followed by anything
// else, "/" among them, is a byte of its own.
//
// Turns a DOS path into the host path for a system call: every single-byte
// "\" becomes "/", a 0x5C that is the second byte of a double-byte character
// stays. A leading drive "X:" is replaced by the host directory that the
// environment variable DOS_DRIVE_X names. Fails with ENOENT for a drive that
// is not mapped (it does not exist), ENAMETOOLONG when the result does not
// fit.
Status to_host_path(const char* dos_path, HostPath& host);

// The other way, for host paths that come in: every "/" becomes "\", but
// one behind a lone lead byte, which stays "/" so that it is not read as that
// byte's second half; into `dos` of `capacity` bytes (ENAMETOOLONG when it
// does not fit).
Status to_dos_path(const char* host_path, char* dos, std::size_t capacity);

// The running program's own full path in DOS form, as DOS passes it in the
// first element of the argument vector.
Status own_program_path(char* dos, std::size_t capacity);

}  // namespace platform
