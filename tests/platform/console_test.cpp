#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/support/process.h"

namespace {

using testing_support::run_program;

// 表 in Shift-JIS, a byte that is no Shift-JIS character, and a cut lead byte.
const std::string text = "A\x95\x5c\xff|\x82";

TEST(Console, FollowsTheLocale) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string expected;
  } cases[] = {
      {{{"LC_ALL", "C"}}, text},
      {{{"LC_ALL", "C"}, {"LANG", "ja_JP.UTF-8"}}, text},
      {{{"LANG", "C.UTF-8"}}, "A\xe8\xa1\xa8\xff|\x82"},
      {{{"LC_CTYPE", "en_US.utf8"}, {"LANG", "C"}}, "A\xe8\xa1\xa8\xff|\x82"},
      {{}, text},
  };
  for (const Case& c : cases) {
    auto r = run_program(CONSOLE_PRINTER, {text, text}, "/", c.env);
    EXPECT_EQ(r.err, c.expected);
    EXPECT_EQ(r.out, c.expected);
  }
}

}  // namespace
