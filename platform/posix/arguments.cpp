#include "platform/arguments.h"

namespace platform {

// POSIX hands on the bytes as they were given: they are the programs' own.
void take_arguments(int& /*argc*/, char**& /*argv*/) {}

}  // namespace platform
