// Test texts are written readably in UTF-8; the programs read and write
// Shift-JIS.
#pragma once
#include <string>

namespace testing_support {

// Shift-JIS bytes from UTF-8.
std::string sjis(const std::string& utf8);

}  // namespace testing_support
