/*
 * Checks the escape sequences set_message_colours builds in shared strings, one on/off pair for
 * messages and one for errors.
 */
#include "patrol/messages.h"

#include <gtest/gtest.h>

#include <string>

using namespace patrol;

namespace {

TEST(MessageColours, PairsAreBuiltIndependently) {
  // Colour 3 gives 30 + 3 - 1 = 32, and attributes 1 and 2 give 0 and 7. A colour or attribute out
  // of range leaves only its own pair empty.
  struct Case {
    short col, atr, err_col, err_atr;
    std::string on, off, err_on, err_off;
  } cases[] = {
      {3, 1, 0, 0, "\x1b[0;32m", "\x1b[0;37m", "", ""},
      {0, 0, 2, 2, "", "", "\x1b[7;31m", "\x1b[0;37m"},
      {1, 2, 8, 1, "\x1b[7;30m", "\x1b[0;37m", "\x1b[0;37m", "\x1b[0;37m"},
      {9, 1, 3, 3, "", "", "", ""},
      {3, 0, -2, 1, "", "", "", ""},
  };
  for (const Case& c : cases) {
    // Needed because zeros keep the previous pair, which would leak into the next case.
    clear_message_colours();
    set_message_colours(c.col, c.atr, c.err_col, c.err_atr);
    EXPECT_EQ(msg_colour_on, c.on);
    EXPECT_EQ(msg_colour_off, c.off);
    EXPECT_EQ(err_colour_on, c.err_on);
    EXPECT_EQ(err_colour_off, c.err_off);
  }
  // Zeros, as every load after the first passes, change nothing.
  set_message_colours(0, 0, 0, 0);
  set_message_colours(3, 1, 2, 2);
  set_message_colours(0, 0, 0, 0);
  EXPECT_STREQ(msg_colour_on, "\x1b[0;32m");
  EXPECT_STREQ(err_colour_on, "\x1b[7;31m");
  clear_message_colours();
}

}  // namespace
