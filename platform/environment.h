// The environment of the process.
#pragma once

namespace platform {

// The value of an environment variable, or null when it is not set.
const char* get_environment(const char* name);
// The environment strings ("NAME=value"), ended by a null pointer.
char* const* environment_strings();

}  // namespace platform
