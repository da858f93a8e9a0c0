/*
 * Turns readable UTF-8 test text into CP932 bytes with one iconv call, and cuts the buffer to the
 * bytes that were written.
 */
#include "tests/support/shift_jis.h"

#include <iconv.h>

namespace testing_support {

std::string sjis(const std::string& utf8) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  std::string out(utf8.size() * 2 + 1, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t in_left = utf8.size(), out_left = out.size();
  char* o = out.data();
  iconv(cd, &in, &in_left, &o, &out_left);
  iconv_close(cd);
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}

}  // namespace testing_support
