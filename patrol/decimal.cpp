/*
 * Accumulates digits in 64 bits and clamps them to the caller's range, so the typed readers narrow
 * the result without loss.
 */
#include "patrol/decimal.h"

#include <cstdint>
#include <limits>

namespace patrol {

bool read_decimal(const char* text, long long lowest, long long highest, long long* value) {
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  if (*p < '0' || *p > '9') return false;
  long long v = 0;
  // The sign picks the bound: for int16, 32768 below zero and 32767 above.
  const long long limit = negative ? -lowest : highest;
  for (; *p >= '0' && *p <= '9'; ++p) {
    // Once v passes the limit, further digits are only skipped: for int16, "999999" stops at 99999
    // and becomes 32767.
    if (v <= limit) v = v * 10 + (*p - '0');  // stays far below the 64-bit edge
  }
  if (v > limit) v = limit;
  *value = negative ? -v : v;
  return true;
}

std::int16_t decimal_to_int16(const char* text) {
  // This 0 survives when no digit is found, since read_decimal then writes nothing.
  long long v = 0;
  read_decimal(text, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max(), &v);
  return static_cast<std::int16_t>(v);
}

std::int32_t decimal_to_int32(const char* text) {
  long long v = 0;
  read_decimal(text, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), &v);
  return static_cast<std::int32_t>(v);
}

}  // namespace patrol
