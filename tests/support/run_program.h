// Running a built program in a scratch directory, for end-to-end tests.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace testing_support {

struct RunResult {
  int status = -1;  // exit status; 128 + signal when killed
  std::string out, err;
};

// Runs `exe` with `args` in `cwd` with exactly the environment `env` (no
// inherited variables), feeding `input` to its standard input.
RunResult run_program(const std::string& exe, const std::vector<std::string>& args,
                      const std::string& cwd, const std::map<std::string, std::string>& env,
                      const std::string& input = "");

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
bool file_exists(const std::string& path);
// The names in a directory, sorted, without "." and "..".
std::vector<std::string> list_dir(const std::string& path);
// Shift-JIS bytes from UTF-8 (test texts are written readably).
std::string sjis(const std::string& utf8);

}  // namespace testing_support
