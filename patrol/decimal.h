// Decimal numbers in settings and on the command line, read as atoi and
// scanf("%d") read them: leading blanks and tabs, a sign, digits up to the
// first non-digit. A value beyond the type's range stops at its bound
// instead of wrapping into an unrelated number.
#pragma once
#include <cstdint>

namespace patrol {

inline bool is_decimal_digit(char c) { return c >= '0' && c <= '9'; }

// False when no digit could be read.
bool read_decimal(const char* text, long long lowest, long long highest, long long* value);

// 0 when there are no digits, as atoi gives.
std::int16_t decimal_to_int16(const char* text);
std::int32_t decimal_to_int32(const char* text);

}  // namespace patrol
