// Copying between two open files: File's reads and writes alone, so every
// host's layer shares it.
#include "platform/file.h"

namespace platform {

Status copy_contents(File& from, File& to) {
  char buffer[host_sizes::copy_buffer];
  for (;;) {
    Result<std::size_t> got = from.read(buffer, sizeof buffer);
    if (!got) return got.status();
    if (got.value() == 0) return to.write_status();
    if (Status s = to.write(buffer, got.value()); !s) return s;
  }
}

}  // namespace platform
