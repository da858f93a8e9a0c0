#include "platform/arguments.h"

namespace platform {

// The start-up code split the command tail; its bytes are the programs' own.
void take_arguments(int& /*argc*/, char**& /*argv*/) {}

}  // namespace platform
