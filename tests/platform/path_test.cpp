#include "platform/path.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

// The file system's names are UTF-8: a DOS path goes out converted from
// Shift-JIS, and bytes that are not Shift-JIS are refused, not passed on.
TEST(DosPath, ToHostPath) {
  setenv("DOS_DRIVE_D", "/srv/d", 1);
  setenv("DOS_DRIVE_J", "/srv/\xE6\x8E\xB2", 1);   // /srv/掲
  setenv("DOS_DRIVE_K", "/srv/\xC3\xA9", 1);        // é has no Shift-JIS form
  unsetenv("DOS_DRIVE_Q");
  struct Case {
    std::string dos;
    int reason;
    std::string host;
  } cases[] = {
      {"a\\b.txt", 0, "a/b.txt"},
      {"\\tmp\\x", 0, "/tmp/x"},
      {"a/b", 0, "a/b"},
      {"\x95\x5c\\x", 0, "\xE8\xA1\xA8/x"},  // 表: its second byte is no separator
      {"\x8C\x66\x8E\xA6\x94\xC2 x", 0, "\xE6\x8E\xB2\xE7\xA4\xBA\xE6\x9D\xBF x"},  // 掲示板
      {"\xB6\xC5", 0, "\xEF\xBD\xB6\xEF\xBE\x85"},  // half-width カナ
      {"\x82", EILSEQ, ""},                // a cut lead byte
      {"\x82/x", EILSEQ, ""},              // a lead byte before a separator
      {"\x80x", EILSEQ, ""},
      {"D:\\LOG\\", 0, "/srv/d/LOG/"},
      {"d:LOG", 0, "/srv/d/LOG"},
      {"D:", 0, "/srv/d"},
      {"J:\\\x95\x5c", 0, "/srv/\xE6\x8E\xB2/\xE8\xA1\xA8"},
      {"K:\\x", EILSEQ, ""},
      {"Q:\\x", ENOENT, ""},
  };
  for (const Case& c : cases) {
    platform::HostPath host;
    EXPECT_EQ(platform::to_host_path(c.dos.c_str(), host).reason(), c.reason) << c.dos;
    if (c.reason == 0) {
      EXPECT_EQ(std::string(host.c_str()), c.host) << c.dos;
    }
  }
  // The host form for a command line keeps Shift-JIS, the mapping made so.
  char form[64];
  ASSERT_TRUE(platform::to_host_form("J:\\\x95\x5c", form, sizeof form));
  EXPECT_EQ(std::string(form), "/srv/\x8C\x66/\x95\x5c");
  // A result that does not fit the host path buffer is refused, not cut.
  platform::HostPath host;
  EXPECT_EQ(platform::to_host_path(std::string(platform::host_path_capacity, 'a').c_str(), host).reason(),
            ENAMETOOLONG);
  char variable[16];
  EXPECT_TRUE(platform::unmapped_drive("Q:\\x", variable));
  EXPECT_EQ(std::string(variable), "DOS_DRIVE_Q");
  EXPECT_FALSE(platform::unmapped_drive("d:x", variable));
  EXPECT_FALSE(platform::unmapped_drive("\\x", variable));
  for (const char* name : {"DOS_DRIVE_D", "DOS_DRIVE_J", "DOS_DRIVE_K"}) unsetenv(name);
}

// Host names that come in are UTF-8; one that is not, or has a character
// without a Shift-JIS form, is refused, and shown for the message.
TEST(DosPath, ToDosPath) {
  struct Case {
    std::string host;
    int reason;
    std::string dos;  // or the shown name
  } cases[] = {
      {"/a/b", 0, "\\a\\b"},
      {"/\xE8\xA1\xA8/x", 0, "\\\x95\x5c\\x"},
      {"/caf\xC3\xA9/x", EILSEQ, "/caf\\xC3\\xA9/x"},
      {"/\x95\x5c", EILSEQ, "/\\x95\\"},  // raw Shift-JIS of an earlier build
      // The wave dash has no Shift-JIS form of its own: its look-alike
      // would name another file.
      {"/\xE3\x80\x9C", EILSEQ, "/\\xE3\\x80\\x9C"},
  };
  for (const Case& c : cases) {
    char dos[64];
    EXPECT_EQ(platform::to_dos_path(c.host.c_str(), dos, sizeof dos).reason(), c.reason) << c.host;
    EXPECT_EQ(std::string(dos), c.dos) << c.host;
  }
  char small[4];
  EXPECT_EQ(platform::to_dos_path("/abcd", small, sizeof small).reason(), ENAMETOOLONG);
}

TEST(DosPath, OwnProgramPathIsInDosForm) {
  char path[platform::host_path_capacity];
  ASSERT_TRUE(platform::own_program_path(path, sizeof path));
  std::string own = path;
  EXPECT_EQ(own[0], '\\');
  EXPECT_EQ(own.find('/'), std::string::npos);
  EXPECT_EQ(own.substr(own.rfind('\\') + 1), "platform_test");
}

}  // namespace
