// The helpers GCC calls for 64-bit division and for operations the 386
// lacks (population count, byte swaps) or the 64-bit bit scans, which a 32-bit program takes from
// libgcc.
#include <cstdint>

namespace {

// Shift-and-subtract division: the quotient, and the remainder at `rest`.
std::uint64_t divide(std::uint64_t n, std::uint64_t d, std::uint64_t* rest) {
  if (d == 0) {
    asm volatile("int $0x00");  // the processor's own divide fault, as a 32-bit division gives
  }
  if (n < d) {
    if (rest != nullptr) *rest = n;
    return 0;
  }
  if ((d >> 32) == 0 && (n >> 32) == 0) {
    const auto a = static_cast<std::uint32_t>(n), b = static_cast<std::uint32_t>(d);
    if (rest != nullptr) *rest = a % b;
    return a / b;
  }
  std::uint64_t q = 0, r = 0;
  for (int bit = 63; bit >= 0; --bit) {
    r = (r << 1) | ((n >> bit) & 1);
    if (r >= d) {
      r -= d;
      q |= std::uint64_t{1} << bit;
    }
  }
  if (rest != nullptr) *rest = r;
  return q;
}

std::uint64_t magnitude(std::int64_t v) {
  return v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

}  // namespace

extern "C" {

std::uint64_t __udivdi3(std::uint64_t n, std::uint64_t d) { return divide(n, d, nullptr); }

std::uint64_t __umoddi3(std::uint64_t n, std::uint64_t d) {
  std::uint64_t r;
  divide(n, d, &r);
  return r;
}

std::uint64_t __udivmoddi4(std::uint64_t n, std::uint64_t d, std::uint64_t* r) { return divide(n, d, r); }

std::int64_t __divdi3(std::int64_t n, std::int64_t d) {
  const std::uint64_t q = divide(magnitude(n), magnitude(d), nullptr);
  return (n < 0) != (d < 0) ? -static_cast<std::int64_t>(q) : static_cast<std::int64_t>(q);
}

std::int64_t __moddi3(std::int64_t n, std::int64_t d) {
  std::uint64_t r;
  divide(magnitude(n), magnitude(d), &r);
  return n < 0 ? -static_cast<std::int64_t>(r) : static_cast<std::int64_t>(r);
}

int __popcountsi2(std::uint32_t v) {
  int n = 0;
  for (; v != 0; v &= v - 1) ++n;
  return n;
}

int __popcountdi2(std::uint64_t v) {
  return __popcountsi2(static_cast<std::uint32_t>(v)) + __popcountsi2(static_cast<std::uint32_t>(v >> 32));
}

int __ctzdi2(std::uint64_t v) {
  const auto low = static_cast<std::uint32_t>(v);
  return low != 0 ? __builtin_ctz(low) : 32 + __builtin_ctz(static_cast<std::uint32_t>(v >> 32));
}

int __clzdi2(std::uint64_t v) {
  const auto high = static_cast<std::uint32_t>(v >> 32);
  return high != 0 ? __builtin_clz(high) : 32 + __builtin_clz(static_cast<std::uint32_t>(v));
}

std::uint32_t __bswapsi2(std::uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xff00u) | ((v << 8) & 0xff0000u) | (v << 24);
}

}  // extern "C"
