#include "patrol/exchange.h"

#include <cstring>
#include <string>

#include "patrol/colours.h"
#include "patrol/launcher.h"
#include "patrol/program.h"
#include "patrol/text_utils.h"
#include "platform/environment.h"
#include "platform/file.h"
#include "platform/text_stream.h"
#include "platform/work_dir.h"

namespace {

constexpr std::size_t path_capacity = 81;

void report_unwritable(const char* path) {
  print_message("%sワークファイルがオープンできません: %s%s\n", err_colour_on, path, err_colour_off);
}

}  // namespace

const char* work_directory() {
  // An empty value counts as unset, as it does on DOS, where it cannot exist.
  for (const char* name : {"TEMP", "TMP", "TMPDIR"}) {
    const char* value = platform::get_environment(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return program_dir;
}

int work_file_path(char* destination, const char* file_name) {
  std::string path = work_directory();
  // The byte alone is tested: a double-byte character ending in 0x5C gets
  // no separator of its own.
  if (path.empty() || path.back() != '\\') path += '\\';
  std::string private_dir;
  if (!platform::private_work_subdirectory(path.c_str(), "webpatrol", private_dir)) {
    print_message("%sワークディレクトリが使えません: %s%s%s\n", err_colour_on, path.c_str(),
                  private_dir.c_str(), err_colour_off);
    return -1;
  }
  if (!private_dir.empty()) path += private_dir + "\\";
  path += file_name;
  if (path.size() > path_capacity - 1) {
    print_message("%sワークファイルのパスが長すぎます (80 文字まで): %s%s\n", err_colour_on,
                  path.c_str(), err_colour_off);
    return -1;
  }
  copy_text(destination, path.c_str());
  return 0;
}

int write_order_file(const char* order_argument, const WorkFiles& files, bool post,
                     const char* response_body, const char* uri) {
  const char* order_path = order_argument + 1;
  platform::TextWriter order;
  if (!order.create(order_path)) {
    report_unwritable(order_path);
    return -1;
  }
  order.printf("Method: %s\n", post ? "POST" : "GET");
  if (post) {
    order.printf("Request-Entity-Header: %s\n", files.request_header);
    order.printf("Request-Entity-Body: %s\n", files.request_body);
  }
  order.printf("Response-Header: %s\n", files.response_header);
  order.printf("Response-Entity-Body: %s\n", response_body);
  order.printf("URI: %s\n", uri);
  // A cut order would send a request that nobody asked for.
  if (!order.close()) {
    report_unwritable(order_path);
    return -1;
  }
  return 0;
}

int run_httpget(const char* order_argument, const WorkFiles& files, const char* response_body,
                const char* uri, const char* request_body) {
  if (request_body != nullptr) {
    platform::TextWriter body;
    if (!body.create(files.request_body)) {
      report_unwritable(files.request_body);
      return -2;
    }
    body.put(request_body);
    if (!body.close()) {
      report_unwritable(files.request_body);
      return -2;
    }
  }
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
  else
    print_message("%sHTTPGET.EXE の実行に失敗しました%s\n", err_colour_on, err_colour_off);
  return -1;
}
