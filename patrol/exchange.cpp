#include "patrol/exchange.h"

#include <cstring>
#include <string>

#include "patrol/decimal.h"
#include "patrol/launcher.h"
#include "patrol/messages.h"
#include "patrol/program.h"
#include "patrol/text_utils.h"
#include "platform/environment.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/text_stream.h"
#include "platform/work_dir.h"

namespace patrol {

namespace {

constexpr std::size_t path_capacity = 81;

}  // namespace

void report_work_file_error(const char* path) { print_error("ワークファイルがオープンできません: %s", path); }

int write_work_file(const char* path, const char* text) {
  // A new file rather than the last page's cut to nothing: a file system
  // such as ext4 writes a file that was cut and written again out to the
  // disk at its close, and the next cut waits for that (0.2 to 1.5 ms a
  // file, against some 30 us for a new one).
  (void)platform::delete_file(path);
  platform::TextWriter file;
  if (!file.create(path)) {
    report_work_file_error(path);
    return -1;
  }
  (void)file.put(text);  // the close reports a failed write
  // A cut work file would send a request that nobody asked for.
  if (!file.close()) {
    report_work_file_error(path);
    return -1;
  }
  return 0;
}

namespace {

// The directory with one closing backslash. The byte alone is tested: a
// double-byte character ending in 0x5C gets no separator of its own.
std::string with_separator(const char* directory) {
  std::string path = directory;
  if (path.empty() || path.back() != '\\') path += '\\';
  return path;
}

bool system_temporary_refused = false;  // said once a run

// The user's private directory in `path` (see platform/work_dir.h) into
// `private_dir`; false after the message when it cannot be had.
bool take_private_directory(const std::string& path, char* private_dir, bool report) {
  if (platform::private_work_subdirectory(path.c_str(), "webpatrol", private_dir)) return true;
  if (report) print_error("ワークディレクトリが使えません: %s%s", path.c_str(), private_dir);
  return false;
}

}  // namespace

int work_directory(std::string& path, char* private_dir, bool report) {
  private_dir[0] = '\0';
  char value[platform::host_path_capacity];
  for (const char* name : platform::work_directory_variables) {
    if (platform::Status s = platform::get_environment_path(name, value, sizeof value); !s) {
      if (report) print_error("ワークディレクトリの名前が使えません: %s=%s: %s", name, value, s.text());
      return -1;
    }
    // An empty value counts as unset, as it does on DOS, where it cannot
    // exist. A directory the user named is used as given.
    if (value[0] == '\0') continue;
    path = with_separator(value);
    return take_private_directory(path, private_dir, report) ? 0 : -1;
  }
  if (const char* system_temporary = platform::system_temporary_directory()) {
    path = with_separator(system_temporary);
    platform::Status usable = platform::system_temporary_directory_writable();
    if (usable) usable = platform::private_work_subdirectory(path.c_str(), "webpatrol", private_dir);
    if (usable) return 0;
    // Only the default gives way to the program's directory, and says so.
    if (report && !system_temporary_refused) {
      system_temporary_refused = true;
      print_error("ワークディレクトリ %s%s が使えません (%s): プログラムのディレクトリを使います: %s", path.c_str(),
                  private_dir, usable.text(), program_dir);
    }
    private_dir[0] = '\0';
  }
  if (program_dir_too_long) {
    if (report)
      print_error("プログラムのディレクトリ名が長すぎます (81 文字まで): %.*s",
                  static_cast<int>(program_name - program_path), program_path);
    return -1;
  }
  path = with_separator(program_dir);
  return take_private_directory(path, private_dir, report) ? 0 : -1;
}

int work_file_path(char* destination, const char* file_name) {
  return make_work_file_path(destination, file_name, true);
}

int make_work_file_path(char* destination, const char* file_name, bool report) {
  std::string path;
  char private_dir[platform::work_subdirectory_capacity];
  if (work_directory(path, private_dir, report) != 0) return -1;
  if (private_dir[0] != '\0') path.append(private_dir).append("\\");
  path += file_name;
  if (path.size() > path_capacity - 1) {
    if (report) print_error("ワークファイルのパスが長すぎます (80 文字まで): %s", path.c_str());
    return -1;
  }
  copy_text(destination, path.c_str());
  return 0;
}

int write_order_file(const char* order_argument, const WorkFiles& files, bool post,
                     const char* response_body, const char* uri) {
  std::string order = std::string("Method: ") + (post ? "POST" : "GET") + "\n";
  if (post) {
    order.append("Request-Entity-Header: ").append(files.request_header).append("\n");
    order.append("Request-Entity-Body: ").append(files.request_body).append("\n");
  }
  order.append("Response-Header: ").append(files.response_header).append("\n");
  order.append("Response-Entity-Body: ").append(response_body).append("\n");
  order.append("URI: ").append(uri).append("\n");
  // httpget.exe writes the response header into a new file too.
  (void)platform::delete_file(files.response_header);
  return write_work_file(order_argument + 1, order.c_str());
}

int run_httpget(const char* order_argument, const WorkFiles& files, const char* response_body,
                const char* uri, const char* request_body) {
  if (request_body != nullptr && write_work_file(files.request_body, request_body) != 0) return -2;
  if (write_order_file(order_argument, files, request_body != nullptr, response_body, uri) != 0)
    return -2;
  return start_httpget(order_argument);
}

int start_httpget(const char* order_argument) {
  return spawn_program(spawn_wait, "httpget.exe", "httpget.exe", order_argument, nullptr);
}

int response_status(const char* response_header) {
  platform::TextReader file;
  char line[256];
  if (!file.open(response_header) || !file.read_line(line, sizeof line)) return 0;
  const char* p = line;
  if (std::strncmp(p, "HTTP/", 5) != 0) return 0;
  p += 5;
  auto digits = [&p] {
    const char* start = p;
    while (is_decimal_digit(*p)) ++p;
    return p > start;
  };
  if (!digits()) return 0;
  if (*p == '.' && (++p, !digits())) return 0;
  if (*p++ != ' ') return 0;
  if (!is_decimal_digit(p[0]) || !is_decimal_digit(p[1]) || !is_decimal_digit(p[2]) || is_decimal_digit(p[3]))
    return 0;
  return (p[0] - '0') * 100 + (p[1] - '0') * 10 + (p[2] - '0');
}

int judge_exchange(int result) {
  if (result == 0) return 0;
  const int reason = last_launch_error();
  if (result == -1 && reason != 0)
    print_message("%sHTTPGET.EXE: %s\n%s", err_colour_on, platform::error_text(reason), err_colour_off);
  else if (result == -1 && last_launch_found_nothing())
    print_error("HTTPGET.EXE の実行に失敗しました: httpget.exe が見つかりません (カレントディレクトリ, PATH%s%s)%s%s",
                program_dir[0] != '\0' ? ", " : "", program_dir,
                last_launch_refused_path() != nullptr ? ": 変換できない PATH は探していません: " : "",
                last_launch_refused_path() != nullptr ? last_launch_refused_path() : "");
  else
    print_error("HTTPGET.EXE の実行に失敗しました");
  return -1;
}

}  // namespace patrol
