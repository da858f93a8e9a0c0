// Compiled into every test program (an interface source of test_support).
// Tests compare the exact Shift-JIS bytes that the code under test writes to
// the console in this process, so the console must not convert them for a
// UTF-8 terminal. Programs that the tests start get their own environment.
#include <cstdlib>

namespace {
[[maybe_unused]] const int plain_console = setenv("LC_ALL", "C", 1);
// The colours as the configuration sets them, whatever the caller's
// terminal asks for by NO_COLOR.
[[maybe_unused]] const int configured_colours = unsetenv("NO_COLOR");
}  // namespace
