// The path of probe.exe, which lies beside the test program.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "platform/path.h"

inline std::string probe_path() {
  char own[1024];
  EXPECT_TRUE(platform::own_program_path(own, sizeof own));
  std::string path = own;
  return path.substr(0, path.rfind('\\') + 1) + PROBE_EXE;
}
