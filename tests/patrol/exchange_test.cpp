// The work directory, the order file and the launcher of httpget.exe.
#include "patrol/exchange.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "patrol/launcher.h"
#include "patrol/messages.h"
#include "patrol/program.h"
#include "patrol/text_utils.h"
#include "platform/file.h"
#include "tests/support/files.h"

using namespace patrol;

namespace {

using testing_support::file_exists;
using testing_support::read_file;
using testing_support::ScratchDir;
using testing_support::write_file;

// Sets or removes environment variables for one test and puts them back.
class Environment {
 public:
  ~Environment() {
    for (auto& [name, value] : saved_) {
      if (value.second) setenv(name.c_str(), value.first.c_str(), 1);
      else unsetenv(name.c_str());
    }
  }
  void set(const std::string& name, const char* value) {
    if (saved_.count(name) == 0) {
      const char* old = getenv(name.c_str());
      saved_[name] = {old ? old : "", old != nullptr};
    }
    if (value) setenv(name.c_str(), value, 1);
    else unsetenv(name.c_str());
  }

 private:
  std::map<std::string, std::pair<std::string, bool>> saved_;
};

std::string path_of(const char* name) {
  char path[81] = {};
  testing::internal::CaptureStderr();
  int result = work_file_path(path, name);
  std::string err = testing::internal::GetCapturedStderr();
  return result == 0 ? std::string(path) : "-1 " + err;
}

TEST(WorkFilePath, TempThenTmpThenTmpdirThenTheSystemsTemporaryDirectory) {
  ScratchDir a, b, c;  // private to the user, as mkdtemp makes them
  Environment env;
  copy_text(program_dir, "\\prog\\");
  env.set("TEMP", a.path().c_str());
  env.set("TMP", b.path().c_str());
  env.set("TMPDIR", c.path().c_str());
  EXPECT_EQ(path_of("_ORDER_.$$$"), a.path() + "\\_ORDER_.$$$");
  env.set("TEMP", nullptr);
  EXPECT_EQ(path_of("_ORDER_.$$$"), b.path() + "\\_ORDER_.$$$");
  env.set("TMP", "");  // an empty value counts as unset
  EXPECT_EQ(path_of("_ORDER_.$$$"), c.path() + "\\_ORDER_.$$$");
  // /tmp is open to every user, so the user's own directory inside it
  // holds the work files; the program's directory, which an installed
  // program's user may not write, only comes after it.
  env.set("TMPDIR", nullptr);
  env.set("TMP", nullptr);
  EXPECT_EQ(path_of("_HTML_.$$$"), "\\tmp\\webpatrol-" + std::to_string(geteuid()) + "\\_HTML_.$$$");
  // One separator only, and the byte alone decides: 表 ends in 0x5C.
  env.set("TEMP", "D:\\TMP\\");
  EXPECT_EQ(path_of("_ORDER_.$$$"), "D:\\TMP\\_ORDER_.$$$");
  env.set("TEMP", "C:\\\xE8\xA1\xA8");  // 表 in UTF-8, as the host names it
  EXPECT_EQ(path_of("_ORDER_.$$$"), "C:\\表_ORDER_.$$$");
  std::string long_dir = "C:\\" + std::string(64, 'd');
  env.set("TEMP", long_dir.c_str());
  EXPECT_EQ(path_of("_REQHED_.$$$"), long_dir + "\\_REQHED_.$$$");  // 80 characters
  long_dir += "d";
  env.set("TEMP", long_dir.c_str());
  EXPECT_EQ(path_of("_REQHED_.$$$"),
            "-1 ワークファイルのパスが長すぎます (80 文字まで): " + long_dir + "\\_REQHED_.$$$\n");
}

TEST(WorkFilePath, PrivateDirectoryInsideASharedOne) {
  ScratchDir shared;
  ASSERT_EQ(chmod(shared.path().c_str(), 01777), 0);
  Environment env;
  env.set("TEMP", shared.path().c_str());
  const std::string name = "webpatrol-" + std::to_string(geteuid());
  EXPECT_EQ(path_of("_ORDER_.$$$"), shared.path() + "\\" + name + "\\_ORDER_.$$$");
  struct stat st;
  ASSERT_EQ(lstat((shared / name).c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Found again on the next call.
  EXPECT_EQ(path_of("_HTML_.$$$"), shared.path() + "\\" + name + "\\_HTML_.$$$");

  // A link planted at the name, or a directory open to others, is refused.
  ScratchDir elsewhere;
  ASSERT_EQ(rmdir((shared / name).c_str()), 0);
  ASSERT_EQ(symlink(elsewhere.path().c_str(), (shared / name).c_str()), 0);
  const std::string refused = "-1 ワークディレクトリが使えません: " + shared.path() + "\\" + name + "\n";
  EXPECT_EQ(path_of("_ORDER_.$$$"), refused);
  ASSERT_EQ(unlink((shared / name).c_str()), 0);
  ASSERT_EQ(mkdir((shared / name).c_str(), 0755), 0);
  EXPECT_EQ(path_of("_ORDER_.$$$"), refused);

  // Another user's directory counts as shared whatever its mode.
  if (geteuid() != 0) return;
  ScratchDir theirs;
  ASSERT_EQ(chown(theirs.path().c_str(), 54321, 54321), 0);
  env.set("TEMP", theirs.path().c_str());
  EXPECT_EQ(path_of("_ORDER_.$$$"), theirs.path() + "\\" + name + "\\_ORDER_.$$$");
}

// A program that records its arguments and an environment variable, and
// ends with the exit code it is told.
void write_probe(const std::string& path, int exit_code = 0) {
  write_file(path, "#!/bin/sh\nprintf '%s|' \"$0\" \"$@\" >> \"$PROBE_LOG\"\necho \"$PROBE_MARK\" >> \"$PROBE_LOG\"\nexit " +
                       std::to_string(exit_code) + "\n");
  chmod(path.c_str(), 0755);
}

class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.set("PROBE_LOG", (dir_ / "log").c_str());
    env_.set("PROBE_MARK", "inherited");
    clear_message_colours();
  }
  std::string log() { return testing_support::read_file(dir_ / "log"); }
  ScratchDir dir_;
  Environment env_;
};

TEST_F(LauncherTest, SearchesPathAfterTheNameAsGiven) {
  ScratchDir first, second;
  // An entry longer than 53 characters is skipped for a name of 9 (the
  // path must fit 63), an empty entry too; one trailing backslash is dropped.
  std::string long_dir = first / std::string(53 - first.path().size(), 'x');
  ASSERT_EQ(long_dir.size(), 54u);
  ASSERT_EQ(mkdir(long_dir.c_str(), 0700), 0);
  write_probe(long_dir + "/probe.exe", 5);
  write_probe(first / "probe.exe", 7);
  write_probe(second / "probe.exe", 9);
  std::string path = ":" + long_dir + "::" + first.path() + "\\:" + second.path();
  env_.set("PATH", path.c_str());
  EXPECT_EQ(spawn_program(spawn_wait, "probe.exe", "probe.exe", "@a b", "c", nullptr), 7);
  // The tail is split at blanks; the environment is passed on.
  EXPECT_EQ(log(), first.path() + "/probe.exe|@a|b|c|inherited\n");
  EXPECT_EQ(last_launch_error(), 0);
}

// A closing "/" is dropped like a closing backslash before the length test:
// a directory of 53 characters still fits a name of 9.
TEST_F(LauncherTest, TrailingSlashOfAPathEntryIsDropped) {
  ScratchDir first;
  std::string dir = first / std::string(53 - first.path().size() - 1, 'x');
  ASSERT_EQ(dir.size(), 53u);
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  write_probe(dir + "/probe.exe", 5);
  for (const std::string& entry : {dir + "/", dir + "\\"}) {
    env_.set("PATH", entry.c_str());
    EXPECT_EQ(spawn_program(spawn_wait, "probe.exe", "probe.exe", nullptr), 5) << entry;
  }
}

TEST_F(LauncherTest, EmptyArgumentEndsTheTail) {
  env_.set("PATH", dir_.path().c_str());
  write_probe(dir_ / "probe.exe");
  EXPECT_EQ(spawn_program(spawn_wait, "probe.exe", "probe.exe", "a", "", "b", nullptr), 0);
  EXPECT_EQ(log(), dir_.path() + "/probe.exe|a|inherited\n");
}

TEST_F(LauncherTest, LongTailIsCut) {
  env_.set("PATH", dir_.path().c_str());
  write_probe(dir_ / "probe.exe");
  std::string a(100, 'a'), b(100, 'b');
  EXPECT_EQ(spawn_program(spawn_wait, "probe.exe", "probe.exe", a.c_str(), b.c_str(), "c", nullptr), 0);
  EXPECT_EQ(log(), dir_.path() + "/probe.exe|" + a + "|" + std::string(24, 'b') + "|inherited\n");
}

TEST_F(LauncherTest, NotFoundAnywhere) {
  env_.set("PATH", dir_.path().c_str());
  EXPECT_EQ(spawn_program(spawn_wait, "probe.exe", "probe.exe", nullptr), -1);
  EXPECT_EQ(last_launch_error(), 0);
  env_.set("PATH", nullptr);
  EXPECT_EQ(spawn_program(spawn_wait, "probe.exe", "probe.exe", nullptr), -1);
  std::string too_long(64, 'p');
  EXPECT_EQ(spawn_program(spawn_wait, too_long.c_str(), too_long.c_str(), nullptr), -1);
}

// After PATH the program's own directory, unless the path would not fit the
// launcher's 63 characters.
TEST_F(LauncherTest, ProgramsOwnDirectoryComesLast) {
  ScratchDir own;
  write_probe(own / "probe.exe", 6);
  write_probe(dir_ / "probe.exe", 8);
  env_.set("PATH", dir_.path().c_str());
  copy_text(program_dir, (own.path() + "\\").c_str());
  EXPECT_EQ(spawn_program(spawn_wait, "probe.exe", "probe.exe", nullptr), 8);
  env_.set("PATH", nullptr);
  EXPECT_EQ(spawn_program(spawn_wait, "probe.exe", "probe.exe", nullptr), 6);
  EXPECT_FALSE(last_launch_found_nothing());
  std::string deep = own / std::string(63 - own.path().size() - 10, 'x');
  ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
  write_probe(deep + "/probe.exe", 6);
  copy_text(program_dir, (deep + "\\").c_str());  // with the name, 64 characters
  EXPECT_EQ(spawn_program(spawn_wait, "probe.exe", "probe.exe", nullptr), -1);
  EXPECT_TRUE(last_launch_found_nothing());
  program_dir[0] = '\0';
}

// A program that is there but cannot be run ends the search: later PATH
// entries are not tried.
TEST_F(LauncherTest, DamagedProgramEndsTheSearch) {
  struct Case {
    mode_t mode;
    int error;
  } cases[] = {{0755, ENOEXEC}, {0644, EACCES}};
  for (const Case& c : cases) {
    ScratchDir damaged, good;
    write_file(damaged / "probe.exe", std::string("MZ\x90\0\x03", 5));
    chmod((damaged / "probe.exe").c_str(), c.mode);
    write_probe(good / "probe.exe");
    env_.set("PATH", (damaged.path() + ":" + good.path()).c_str());
    EXPECT_EQ(spawn_program(spawn_wait, "probe.exe", "probe.exe", nullptr), -1);
    EXPECT_FALSE(file_exists(dir_ / "log"));
    EXPECT_EQ(last_launch_error(), c.error);
  }
}

TEST_F(LauncherTest, ChildKilledBySignalHasFailed) {
  env_.set("PATH", dir_.path().c_str());
  write_file(dir_ / "probe.exe", "#!/bin/sh\nkill -9 $$\n");
  chmod((dir_ / "probe.exe").c_str(), 0755);
  EXPECT_EQ(spawn_program(spawn_wait, "probe.exe", "probe.exe", nullptr), -1);
  EXPECT_EQ(last_launch_error(), 0);
}

TEST_F(LauncherTest, EnvironmentSize) {
  int size = 0;
  for (char** e = environ; *e != nullptr; ++e) size += static_cast<int>(strlen(*e)) + 1;
  EXPECT_EQ(environment_size(), size);
}

TEST(JudgeExchange, TheTwoMessages) {
  clear_message_colours();
  copy_text(program_dir, "\\prog\\");
  ScratchDir dir;
  Environment env;
  env.set("PATH", dir.path().c_str());
  struct Case {
    std::string program;  // what stands as httpget.exe
    mode_t mode;
    std::string err;
  } cases[] = {
      {"", 0, "HTTPGET.EXE の実行に失敗しました: httpget.exe が見つかりません (カレントディレクトリ, PATH, \\prog\\)\n"},
      {"#!/bin/sh\nexit 1\n", 0755, "HTTPGET.EXE の実行に失敗しました\n"},
      // The reason of a failed start is the launcher's own, never a code
      // left over from an earlier failure.
      {"#!/bin/sh\nexit 0\n", 0644, "HTTPGET.EXE: Permission denied\n"},
      {"#!/bin/sh\nexit 0\n", 0755, ""},
  };
  for (const Case& c : cases) {
    std::string exe = dir / "httpget.exe";
    unlink(exe.c_str());
    if (!c.program.empty()) {
      write_file(exe, c.program);
      chmod(exe.c_str(), c.mode);
    }
    platform::File stale;  // leaves a system error behind
    EXPECT_FALSE(stale.open("/nonexistent/file", platform::File::Access::read));
    testing::internal::CaptureStderr();
    int expected = c.err.empty() ? 0 : -1;
    EXPECT_EQ(judge_exchange(start_httpget("@order")), expected) << c.err;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
  }
}

TEST(RunHttpget, OrderFilesOfGetAndPost) {
  ScratchDir dir;
  Environment env;
  env.set("PATH", dir.path().c_str());
  write_file(dir / "httpget.exe", "#!/bin/sh\nexit 4\n");
  chmod((dir / "httpget.exe").c_str(), 0755);
  WorkFiles files{};
  copy_text(files.request_header, (dir / "_REQHED_.$$$").c_str());
  copy_text(files.request_body, (dir / "_REQBOD_.$$$").c_str());
  copy_text(files.response_header, (dir / "_RESHED_.$$$").c_str());
  copy_text(files.index_page, (dir / "_HTML_.$$$").c_str());
  files.order_argument[0] = '@';
  copy_text(files.order_argument + 1, (dir / "_ORDER_.$$$").c_str());

  EXPECT_EQ(run_httpget(files.order_argument, files, files.index_page, "http://b/i?x=%%%", nullptr), 4);
  EXPECT_EQ(read_file(dir / "_ORDER_.$$$"),
            "Method: GET\r\nResponse-Header: " + dir.path() + "/_RESHED_.$$$\r\nResponse-Entity-Body: " +
                dir.path() + "/_HTML_.$$$\r\nURI: http://b/i?x=%%%\r\n");
  EXPECT_FALSE(file_exists(dir / "_REQBOD_.$$$"));

  EXPECT_EQ(run_httpget(files.order_argument, files, files.index_page, "http://b/", "a=%%%"), 4);
  EXPECT_EQ(read_file(dir / "_ORDER_.$$$"),
            "Method: POST\r\nRequest-Entity-Header: " + dir.path() + "/_REQHED_.$$$\r\nRequest-Entity-Body: " +
                dir.path() + "/_REQBOD_.$$$\r\nResponse-Header: " + dir.path() +
                "/_RESHED_.$$$\r\nResponse-Entity-Body: " + dir.path() + "/_HTML_.$$$\r\nURI: http://b/\r\n");
  EXPECT_EQ(read_file(dir / "_REQBOD_.$$$"), "a=%%%");

  copy_text(files.order_argument + 1, (dir / "none\\_ORDER_.$$$").c_str());
  testing::internal::CaptureStderr();
  EXPECT_EQ(run_httpget(files.order_argument, files, files.index_page, "http://b/", nullptr), -2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "ワークファイルがオープンできません: " + dir.path() + "/none\\_ORDER_.$$$\n");
}

}  // namespace

namespace {

// The status is read only from a first line of the form HTTP/x.y NNN: an
// HTTPGET.EXE of the user's own may write something else, which adds nothing.
TEST(ResponseStatus, OnlyFromAStatusLine) {
  ScratchDir dir;
  struct Case {
    std::string first_line;
    int status;
  } cases[] = {
      {"HTTP/1.1 404 Not Found\r\n", 404}, {"HTTP/1.0 302\r\n", 302}, {"HTTP/2 405 \r\n", 405},
      {"HTTP/1.1 200 OK\n", 200},          {"Status: 404\r\n", 0},    {"HTTP/1.1 4044\r\n", 0},
      {"HTTP/1. 404\r\n", 0},              {"HTTP/x.y 404\r\n", 0},   {"", 0},
  };
  for (const Case& c : cases) {
    write_file(dir / "_RESHED_.$$$", c.first_line + "Content-Type: text/html\r\n");
    EXPECT_EQ(response_status((dir / "_RESHED_.$$$").c_str()), c.status) << c.first_line;
  }
  EXPECT_EQ(response_status((dir / "missing").c_str()), 0);
  EXPECT_FALSE(is_unsuccessful_status(0));
  EXPECT_FALSE(is_unsuccessful_status(204));
  EXPECT_TRUE(is_unsuccessful_status(302));
}

}  // namespace
