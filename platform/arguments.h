// The program's arguments as Shift-JIS texts, like every other text of the
// programs.
#pragma once

namespace platform {

// Called first in main: on POSIX the arguments stay the bytes the program
// was given; on Windows they are taken anew from the system's UTF-16
// command line, split as the C start-up code splits it, so that they are
// Shift-JIS whatever the system's code page is. When that cannot be done
// they stay as they are.
void take_arguments(int& argc, char**& argv);

}  // namespace platform
