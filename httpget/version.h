// The name and version httpget.exe gives itself in its User-Agent and for
// --version.
#pragma once

namespace httpget {

constexpr const char program_name[] = "httpget.exe";
constexpr const char program_version[] = "1.0";

}  // namespace httpget
