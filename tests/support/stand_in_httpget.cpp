#include "tests/support/stand_in_httpget.h"

#include <filesystem>

#include "tests/support/files.h"

namespace testing_support {

const std::string& stand_in_httpget_dir() {
  static const ScratchDir dir;
  static const bool copied = [] {
    std::filesystem::copy_file(STAND_IN_HTTPGET_SOURCE, dir / "httpget.exe");
    return true;
  }();
  (void)copied;
  return dir.path();
}

}  // namespace testing_support
