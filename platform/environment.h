// The environment of the process.
#pragma once
#include <cstddef>

#include "platform/status.h"

namespace platform {

// The value of an environment variable, or null when it is not set.
const char* get_environment(const char* name);
// The environment strings ("NAME=value"), ended by a null pointer.
char* const* environment_strings();

// The value of a variable that names host paths (TEMP, TMP, TMPDIR, PATH)
// in the programs' Shift-JIS, into `text` of `capacity` bytes; empty when
// it is not set. On POSIX a value that is not UTF-8, or has a character
// without a Shift-JIS form, fails with EILSEQ and leaves in `text` the form
// a message shows it in (see to_dos_path); ENAMETOOLONG when it does not
// fit. Separators stay as they are.
Status get_environment_path(const char* name, char* text, std::size_t capacity);

}  // namespace platform
