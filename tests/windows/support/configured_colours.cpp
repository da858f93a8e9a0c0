// Compiled into every Windows test program: the colours as the
// configuration sets them, whatever the caller's terminal asks for by
// NO_COLOR (the console needs no setting here: the tests' output is a pipe,
// which gets the bytes as they are).
#include <cstdlib>

namespace {
[[maybe_unused]] const int configured_colours = _putenv("NO_COLOR=");
}  // namespace
