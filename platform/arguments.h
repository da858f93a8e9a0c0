// The program's arguments as Shift-JIS texts, like every other text of the
// programs.
#pragma once
#include <cstddef>

#include "platform/status.h"

namespace platform {

// Called first in main: on POSIX the arguments stay the bytes the program
// was given; on Windows they are taken anew from the system's UTF-16
// command line, split as the C start-up code splits it, so that they are
// Shift-JIS whatever the system's code page is. When that cannot be done
// they stay as they are.
void take_arguments(int& argc, char**& argv);

// An argument that names a host file, in Shift-JIS into `text` of
// `capacity` bytes. On POSIX it is converted from UTF-8, the file system's
// encoding, and refused as to_dos_path refuses a name (EILSEQ, `text` then
// holding the form a message shows it in); separators stay as they are.
Status host_name_argument(const char* argument, char* text, std::size_t capacity);

// An argument that is text typed at the console (a pattern, a format),
// made Shift-JIS in place: on POSIX in a UTF-8 locale it is converted from
// UTF-8, bytes that do not convert passed on as they are, as the console
// passes them; in any other locale, and on Windows, it stays as it is.
// Shift-JIS never takes more bytes than the UTF-8 it comes from.
void take_console_text(char* argument);

}  // namespace platform
