#include "tests/support/stand_in_httpget.h"

#include <filesystem>

#include "tests/support/files.h"

namespace testing_support {

namespace {

struct StandInDir {
  StandInDir() { std::filesystem::copy_file(STAND_IN_HTTPGET_SOURCE, dir / "httpget.exe"); }
  ScratchDir dir;
};

}  // namespace

const std::string& stand_in_httpget_dir() {
  static const StandInDir stand_in;
  return stand_in.dir.path();
}

}  // namespace testing_support
