// The scripted stand-in for httpget.exe that webpatrol's end-to-end tests
// put first on PATH.
#pragma once
#include <string>

namespace testing_support {

// A directory holding only the stand-in as "httpget.exe", made once per test
// program under the temporary directory: webpatrol passes over helper paths
// longer than a DOS path may be, and a checkout's own path can be longer.
const std::string& stand_in_httpget_dir();

}  // namespace testing_support
