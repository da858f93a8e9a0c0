// The version extmend gives in its banner and for --version.
#pragma once

inline constexpr char extmendVersion[] = "0.03";
