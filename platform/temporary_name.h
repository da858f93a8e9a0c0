// The names of the temporary files this layer makes beside a target: the
// target's file name, ".~" and eight random letters or digits. The same on
// every host; only the random letters come from each host's own source.
#pragma once
#include <cstddef>

#include "platform/status.h"

namespace platform {

// The length of a temporary name's ".~" and letters.
constexpr std::size_t temporary_suffix = 10;

// Copies the target and ".~" into `dos_path`, ended where the eight letters
// will end; `n` is the target's length. ENAMETOOLONG when that does not fit
// `capacity` bytes.
Status start_temporary_name(const char* dos_target, char* dos_path, std::size_t capacity, std::size_t& n);

// Whether a directory entry is a temporary name of the file `base` (its
// `base_length` bytes).
bool is_temporary_of(const char* entry, const char* base, std::size_t base_length);

}  // namespace platform
