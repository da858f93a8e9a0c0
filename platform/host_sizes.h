// The sizes a host chooses: buffers and capacities that a small host, with
// little memory and a small stack, sets smaller. Each host's values stand in
// one header of its own folder (posix/host_sizes.h, win32/host_sizes.h), the
// one its build names in PLATFORM_HOST_SIZES; the code that uses a size
// keeps its own name for it, defined from these.
#pragma once
#include <cstddef>
#include <cstdint>

#include PLATFORM_HOST_SIZES
