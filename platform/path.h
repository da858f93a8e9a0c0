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
// 0x80-0xFC) is one double-byte character.
//
// Turns a DOS path into the host path for a system call: every single-byte
// "\" becomes "/", a 0x5C that is the second byte of a double-byte character
// stays. A leading drive "X:" is replaced by the host directory that the
// environment variable DOS_DRIVE_X names. On POSIX the name is then
// converted from Shift-JIS to the system's UTF-8. Fails with ENOENT for a
// drive that is not mapped (it does not exist), EILSEQ for bytes that are
// not Shift-JIS (a lone lead byte) or a drive mapping that cannot be named
// in Shift-JIS, ENAMETOOLONG when the result does not fit.
Status to_host_path(const char* dos_path, HostPath& host);

// The same host path still in the programs' Shift-JIS, into `text` of
// `capacity` bytes: the form in which a command line names it before the
// whole line is converted (see run_command_line).
Status to_host_form(const char* dos_path, char* text, std::size_t capacity);

// The other way, for host paths that come in: on POSIX converted from UTF-8
// to Shift-JIS, then every "/" becomes "\"; into `dos` of `capacity` bytes
// (ENAMETOOLONG when it does not fit). A name that is not UTF-8, or has a
// character without a Shift-JIS form, fails with EILSEQ and leaves in `dos`
// the form a message shows it in (what converts, other bytes as \xHH).
Status to_dos_path(const char* host_path, char* dos, std::size_t capacity);

// The running program's own full path in DOS form, as DOS passes it in the
// first element of the argument vector; fails as to_dos_path does.
Status own_program_path(char* dos, std::size_t capacity);

// The environment variable that maps the drive of `dos_path` ("DOS_DRIVE_D"
// into `variable` of 16 bytes) when the path names a drive this host has
// not mapped; false when it names none or one that is mapped (on Windows
// drives are real: always false).
bool unmapped_drive(const char* dos_path, char* variable);

}  // namespace platform
