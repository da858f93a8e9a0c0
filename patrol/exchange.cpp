#include "patrol/exchange.h"

#include <cstring>
#include <string>

#include "patrol/launcher.h"
#include "patrol/messages.h"
#include "patrol/program.h"
#include "patrol/text_utils.h"
#include "platform/environment.h"
#include "platform/file.h"
#include "platform/text_stream.h"
#include "platform/work_dir.h"

namespace {

constexpr std::size_t path_capacity = 81;

}  // namespace

void report_work_file_error(const char* path) { print_error("ワークファイルがオープンできません: %s", path); }

int write_work_file(const char* path, const char* text) {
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

const char* work_directory() {
  // An empty value counts as unset, as it does on DOS, where it cannot exist.
  for (const char* name : platform::work_directory_variables) {
    const char* value = platform::get_environment(name);
    if (value != nullptr && *value != '\0') return value;
  }
  if (const char* system_temporary = platform::system_temporary_directory()) return system_temporary;
  return program_dir_too_long ? nullptr : program_dir;
}

int work_file_path(char* destination, const char* file_name) {
  return make_work_file_path(destination, file_name, true);
}

int make_work_file_path(char* destination, const char* file_name, bool report) {
  const char* directory = work_directory();
  if (directory == nullptr) {
    if (report)
      print_error("プログラムのディレクトリ名が長すぎます (81 文字まで): %.*s",
                  static_cast<int>(program_name - program_path), program_path);
    return -1;
  }
  std::string path = directory;
  // The byte alone is tested: a double-byte character ending in 0x5C gets
  // no separator of its own.
  if (path.empty() || path.back() != '\\') path += '\\';
  char private_dir[platform::work_subdirectory_capacity];
  if (!platform::private_work_subdirectory(path.c_str(), "webpatrol", private_dir)) {
    if (report) print_error("ワークディレクトリが使えません: %s%s", path.c_str(), private_dir);
    return -1;
  }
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

int judge_exchange(int result) {
  if (result == 0) return 0;
  const int reason = last_launch_error();
  if (result == -1 && reason != 0)
    print_message("%sHTTPGET.EXE: %s\n%s", err_colour_on, platform::error_text(reason), err_colour_off);
  else if (result == -1 && last_launch_found_nothing() && program_dir[0] != '\0')
    print_error("HTTPGET.EXE の実行に失敗しました: httpget.exe が見つかりません"
                " (カレントディレクトリ, PATH, %s)", program_dir);
  else if (result == -1 && last_launch_found_nothing())
    print_error("HTTPGET.EXE の実行に失敗しました: httpget.exe が見つかりません (カレントディレクトリ, PATH)");
  else
    print_error("HTTPGET.EXE の実行に失敗しました");
  return -1;
}
