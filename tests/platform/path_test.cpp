#include "platform/path.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

TEST(DosPath, ToHostPath) {
  setenv("DOS_DRIVE_D", "/srv/d", 1);
  unsetenv("DOS_DRIVE_Q");
  struct Case {
    std::string dos;
    bool ok;
    std::string host;
  } cases[] = {
      {"a\\b.txt", true, "a/b.txt"},
      {"\\tmp\\x", true, "/tmp/x"},
      {"a/b", true, "a/b"},
      {"\x95\x5c\\x", true, "\x95\x5c/x"},  // 表: its second byte stays
      {"\x82", true, "\x82"},               // a cut lead byte is a byte
      {"D:\\LOG\\", true, "/srv/d/LOG/"},
      {"d:LOG", true, "/srv/d/LOG"},
      {"D:", true, "/srv/d"},
      {"Q:\\x", false, ""},
  };
  for (const Case& c : cases) {
    platform::HostPath host;
    EXPECT_EQ(platform::to_host_path(c.dos.c_str(), host).ok(), c.ok) << c.dos;
    if (c.ok) {
      EXPECT_EQ(std::string(host.c_str()), c.host) << c.dos;
    }
  }
  // A result that does not fit the host path buffer is refused, not cut.
  platform::HostPath host;
  EXPECT_EQ(platform::to_host_path(std::string(platform::host_path_capacity, 'a').c_str(), host).reason(),
            ENAMETOOLONG);
  unsetenv("DOS_DRIVE_D");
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
