// snprintf and vsnprintf for the conversions the programs use: d i u x X c
// s and %, with the l and ll sizes, the flags - and 0, a width and a
// precision (either may be *).
#include <cstdarg>
#include <cstddef>
#include <cstdint>

extern "C" std::size_t strlen(const char* s);

namespace {

class Output {
 public:
  Output(char* to, std::size_t capacity) : to_(to), capacity_(capacity) {}
  void put(char c) {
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

struct Spec {
  bool left = false, zero = false;
  int width = 0, precision = -1;
};

// Digits of `value` in the base, with at least `precision` of them, a sign
// in front, padded to the width.
void put_number(Output& out, const Spec& spec, std::uint64_t value, bool negative, unsigned base, bool upper) {
  char digits[24];
  int n = 0;
  const char* alphabet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  while (value != 0) {
    digits[n++] = alphabet[value % base];
    value /= base;
  }
  const int precision = spec.precision < 0 ? 1 : spec.precision;
  const int zeros = precision > n ? precision - n : 0;
  const int length = n + zeros + (negative ? 1 : 0);
  const int pad = spec.width > length ? spec.width - length : 0;
  const bool zero_pad = spec.zero && !spec.left && spec.precision < 0;
  if (!spec.left && !zero_pad) out.repeat(' ', pad);
  if (negative) out.put('-');
  if (zero_pad) out.repeat('0', pad);
  out.repeat('0', zeros);
  while (n > 0) out.put(digits[--n]);
  if (spec.left) out.repeat(' ', pad);
}

void put_text(Output& out, const Spec& spec, const char* text) {
  if (text == nullptr) text = "(null)";
  std::size_t n = 0;
  while ((spec.precision < 0 || n < static_cast<std::size_t>(spec.precision)) && text[n] != '\0') ++n;
  const int pad = spec.width > static_cast<int>(n) ? spec.width - static_cast<int>(n) : 0;
  if (!spec.left) out.repeat(' ', pad);
  for (std::size_t i = 0; i < n; ++i) out.put(text[i]);
  if (spec.left) out.repeat(' ', pad);
}

}  // namespace

extern "C" int vsnprintf(char* to, std::size_t capacity, const char* format, va_list args) {
  Output out(to, capacity);
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') {
      out.put(*p);
      continue;
    }
    Spec spec;
    for (++p;; ++p) {
      if (*p == '-') spec.left = true;
      else if (*p == '0') spec.zero = true;
      else break;
    }
    if (*p == '*') {
      spec.width = va_arg(args, int);
      if (spec.width < 0) {
        spec.left = true;
        spec.width = -spec.width;
      }
      ++p;
    } else {
      for (; *p >= '0' && *p <= '9'; ++p) spec.width = spec.width * 10 + (*p - '0');
    }
    if (*p == '.') {
      ++p;
      spec.precision = 0;
      if (*p == '*') {
        spec.precision = va_arg(args, int);
        ++p;
      } else {
        for (; *p >= '0' && *p <= '9'; ++p) spec.precision = spec.precision * 10 + (*p - '0');
      }
    }
    int longs = 0;
    for (; *p == 'l'; ++p) ++longs;
    switch (*p) {
      case 'd':
      case 'i': {
        const std::int64_t v = longs >= 2 ? va_arg(args, long long) : longs == 1 ? va_arg(args, long) : va_arg(args, int);
        put_number(out, spec, v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v), v < 0, 10,
                   false);
        break;
      }
      case 'u':
      case 'x':
      case 'X': {
        const std::uint64_t v = longs >= 2   ? va_arg(args, unsigned long long)
                                : longs == 1 ? va_arg(args, unsigned long)
                                             : va_arg(args, unsigned);
        put_number(out, spec, v, false, *p == 'u' ? 10 : 16, *p == 'X');
        break;
      }
      case 'c':
        out.repeat(' ', spec.left ? 0 : spec.width - 1);
        out.put(static_cast<char>(va_arg(args, int)));
        if (spec.left) out.repeat(' ', spec.width - 1);
        break;
      case 's':
        put_text(out, spec, va_arg(args, const char*));
        break;
      case '%':
        out.put('%');
        break;
      default:  // not a conversion of these programs: shown as it stands
        out.put('%');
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
