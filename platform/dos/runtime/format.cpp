// snprintf and vsnprintf for the conversions the programs use: d i u x X c
// s and %, with the l and ll sizes, the flags - and 0, a width and a
// precision (either may be *).
#include <cstdarg>
#include <cstddef>
#include <cstdint>

// Formats text into a caller's buffer in one pass over the format string. Each conversion's flags,
// width and precision are gathered into a fresh Conversion, its argument is fetched at the size
// the l's give, and the padded result goes out character by character through one Output. Output
// counts everything but stores only what fits, so the return value is the full length even when
// the text was cut.
extern "C" std::size_t strlen(const char* s);

namespace {

class Output {
 public:
  Output(char* to, std::size_t capacity) : to_(to), capacity_(capacity) {}
  void put(char c) {
    // Keeps the last byte for the NUL, and the sum on the left also holds for capacity 0. With
    // capacity 4, "hello" stores "hel", counts 5, and finish() puts the NUL at index 3.
    if (count_ + 1 < capacity_) to_[count_] = c;
    ++count_;
  }
  void repeat(char c, int n) {
    for (; n > 0; --n) put(c);
  }
  int finish() {
    if (capacity_ > 0) to_[count_ < capacity_ ? count_ : capacity_ - 1] = '\0';
    return static_cast<int>(count_);
  }

 private:
  char* to_;
  std::size_t capacity_;
  std::size_t count_ = 0;
};

struct Conversion {
  bool left = false, zero = false;
  int width = 0, precision = -1;
};

// Digits of `value` in the base, with at least `precision` of them, a sign
// in front, padded to the width.
void put_number(Output& out, const Conversion& conversion, std::uint64_t value, bool negative, unsigned base,
                bool upper) {
  // Filled lowest digit first and sent out backwards; a 64-bit value has at most 20 decimal
  // digits.
  char digits[24];
  int n = 0;
  const char* alphabet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  while (value != 0) {
    digits[n++] = alphabet[value % base];
    value /= base;
  }
  // Zero yields no digits above, so the default of 1 prints "0", while an explicit precision of 0
  // prints nothing.
  const int precision = conversion.precision < 0 ? 1 : conversion.precision;
  const int zeros = precision > n ? precision - n : 0;
  const int length = n + zeros + (negative ? 1 : 0);
  const int pad = conversion.width > length ? conversion.width - length : 0;
  // A precision or the - flag overrides 0. For -42, "%06d" has length 3 and pad 3, giving
  // "-00042"; "%6.4d" has two zeros and pad 1, giving " -0042".
  const bool zero_pad = conversion.zero && !conversion.left && conversion.precision < 0;
  if (!conversion.left && !zero_pad) out.repeat(' ', pad);
  if (negative) out.put('-');
  if (zero_pad) out.repeat('0', pad);
  out.repeat('0', zeros);
  while (n > 0) out.put(digits[--n]);
  if (conversion.left) out.repeat(' ', pad);
}

void put_text(Output& out, const Conversion& conversion, const char* text) {
  if (text == nullptr) text = "(null)";
  // The precision is tested before the byte is read, so text without a NUL is fine when a
  // precision bounds it.
  std::size_t n = 0;
  while ((conversion.precision < 0 || n < static_cast<std::size_t>(conversion.precision)) && text[n] != '\0') ++n;
  const int pad = conversion.width > static_cast<int>(n) ? conversion.width - static_cast<int>(n) : 0;
  if (!conversion.left) out.repeat(' ', pad);
  for (std::size_t i = 0; i < n; ++i) out.put(text[i]);
  if (conversion.left) out.repeat(' ', pad);
}

}  // namespace

extern "C" int vsnprintf(char* to, std::size_t capacity, const char* format, va_list args) {
  Output out(to, capacity);
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') {
      out.put(*p);
      continue;
    }
    Conversion conversion;
    for (++p;; ++p) {
      if (*p == '-')
        conversion.left = true;
      else if (*p == '0')
        conversion.zero = true;
      else
        break;
    }
    if (*p == '*') {
      conversion.width = va_arg(args, int);
      if (conversion.width < 0) {
        conversion.left = true;
        conversion.width = -conversion.width;
      }
      ++p;
    } else {
      for (; *p >= '0' && *p <= '9'; ++p) conversion.width = conversion.width * 10 + (*p - '0');
    }
    if (*p == '.') {
      ++p;
      conversion.precision = 0;
      if (*p == '*') {
        // A negative value here counts as no precision given.
        conversion.precision = va_arg(args, int);
        ++p;
      } else {
        for (; *p >= '0' && *p <= '9'; ++p) conversion.precision = conversion.precision * 10 + (*p - '0');
      }
    }
    int longs = 0;
    for (; *p == 'l'; ++p) ++longs;
    switch (*p) {
      case 'd':
      case 'i': {
        const std::int64_t v = longs >= 2   ? va_arg(args, long long)
                               : longs == 1 ? va_arg(args, long)
                                            : va_arg(args, int);
        // Negated as unsigned, since the lowest 64-bit value has no positive signed counterpart.
        put_number(out, conversion, v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v), v < 0,
                   10, false);
        break;
      }
      case 'u':
      case 'x':
      case 'X': {
        // The type fetched must match what the caller passed, or the arguments after it are read
        // from the wrong place.
        const std::uint64_t v = longs >= 2   ? va_arg(args, unsigned long long)
                                : longs == 1 ? va_arg(args, unsigned long)
                                             : va_arg(args, unsigned);
        put_number(out, conversion, v, false, *p == 'u' ? 10 : 16, *p == 'X');
        break;
      }
      case 'c':
        // Without a width this is -1, which repeat() treats as nothing.
        out.repeat(' ', conversion.left ? 0 : conversion.width - 1);
        out.put(static_cast<char>(va_arg(args, int)));
        if (conversion.left) out.repeat(' ', conversion.width - 1);
        break;
      case 's': put_text(out, conversion, va_arg(args, const char*)); break;
      case '%': out.put('%'); break;
      default:  // not a conversion of these programs: shown as it stands
        out.put('%');
        // A format ending in % stops here, before the loop would step past its NUL.
        if (*p == '\0') return out.finish();
        out.put(*p);
        break;
    }
  }
  return out.finish();
}

extern "C" int snprintf(char* to, std::size_t capacity, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = vsnprintf(to, capacity, format, args);
  va_end(args);
  return n;
}
