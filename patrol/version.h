// The version webpatrol gives in its banner and for --version.
#pragma once

namespace patrol {

inline constexpr char program_version[] = "0.7-S3";

}  // namespace patrol
