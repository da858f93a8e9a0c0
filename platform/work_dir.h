// The work directory of a tool that keeps work files under fixed names.
#pragma once
#include <cstddef>

#include "platform/status.h"

namespace platform {

// The environment variables that name the work directory, in the order they
// are looked at; the system's temporary directory, where there is one, and
// then the program's own directory come after them.
#if defined(_WIN32) || defined(PLATFORM_DOS)
constexpr const char* work_directory_variables[] = {"TEMP", "TMP"};
#else
constexpr const char* work_directory_variables[] = {"TEMP", "TMP", "TMPDIR"};
#endif

// The system's own directory for temporary files in DOS form (\tmp), or
// null when the system has none (it is not a directory here; Windows names
// its own by TEMP and TMP).
const char* system_temporary_directory();

// Whether the user can make files in the system's temporary directory: the
// reason when not (a read-only or closed /tmp).
Status system_temporary_directory_writable();

// The longest name private_work_subdirectory gives ("webpatrol-" and a uid).
constexpr std::size_t work_subdirectory_capacity = 64;

// In a directory that other users can write to, anyone could plant a link
// at a fixed name, so the work files go into the user's own directory
// inside it ("<prefix>-<uid>"), created with access for the user alone.
//
// Success with an empty `subdirectory` when `dos_dir` is not writable by
// others, by its mode or as another user's own (or does not exist: creating
// the files there then fails on its own); success with the subdirectory's
// name when that directory is in place (made now, or found to be a real
// directory owned by the user, closed to everyone else); a failure, with the
// name in `subdirectory`, when it cannot be had. `subdirectory` holds
// work_subdirectory_capacity bytes.
Status private_work_subdirectory(const char* dos_dir, const char* prefix, char* subdirectory);

}  // namespace platform
