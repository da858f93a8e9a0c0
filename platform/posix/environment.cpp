#include "platform/environment.h"

#include <unistd.h>

#include <cstdlib>

namespace platform {

const char* get_environment(const char* name) { return std::getenv(name); }

char* const* environment_strings() { return environ; }

}  // namespace platform
