#include "patrol/fetch.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "patrol/messages.h"
#include "patrol/requests.h"
#include "patrol/settings.h"
#include "patrol/text_utils.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/signals.h"

namespace patrol {

namespace {

void report_end_command_failure() {
  print_error("ENDCMD が実行できませんでした: %d バイトを超えます", static_cast<int>(end_command_capacity - 1));
}

}  // namespace

std::string stored_page_name(std::int64_t number) {
  const int digits = 8 - static_cast<int>(std::strlen(bbs_settings.prefix));
  char name[160];
  // "%0.*ld" as well: with a precision the 0 flag changes nothing.
  std::snprintf(name, sizeof name, "%s%s%.*lld.htm", bbs_settings.outdir, bbs_settings.prefix, digits,
                static_cast<long long>(number));
  return name;
}

bool stored_page_path(char* path, std::int64_t number) {
  std::string name = stored_page_name(number);
  if (name.size() > 80) return false;
  copy_text(path, name.c_str());
  return true;
}

int expand_end_command(char* command, std::size_t capacity, const char* pattern,
                       const char* replacement) {
  int result = substitute_all(command, capacity, pattern, replacement);
  if (result == -1) report_end_command_failure();
  return result;
}

bool run_end_command(const char* page_path, const char* number_text) {
  char command[end_command_capacity];
  if (std::strlen(bbs_settings.endcmd) > end_command_capacity - 1) {
    report_end_command_failure();
    return false;
  }
  copy_text(command, bbs_settings.endcmd);
  if (std::strstr(command, "%f") != nullptr) {
    // The command runs on this host, which knows the page by its host path;
    // it stays Shift-JIS, as the rest of the line, until the whole line is
    // converted to the host's encoding.
    char host_path[platform::host_path_capacity];
    if (!platform::to_host_form(page_path, host_path, sizeof host_path)) copy_text(host_path, page_path);
    if (expand_end_command(command, sizeof command, "%f", host_path) == -1) return false;
  }
  if (std::strstr(command, "%n") != nullptr &&
      expand_end_command(command, sizeof command, "%n", number_text) == -1)
    return false;
  // The command's own exit status is not looked at; an interpreter that
  // cannot be started is.
  platform::Result<int> ran = platform::run_command_line(command);
  if (!ran && platform::interruption() == 0) {
    print_error("ENDCMD が実行できませんでした: %s", ran.status().text());
    return false;
  }
  return true;
}

int fetch_messages(const char* order_argument, const WorkFiles& files, std::int32_t highest) {
  const bool post = bbs_settings.request != nullptr;
  int result = 0;
  // In 64 bits, so that neither the sum nor the loop can overflow.
  const std::int64_t last =
      std::min<std::int64_t>(std::int64_t{bbs_settings.lastno} + bbs_settings.readmax, highest);
  for (std::int64_t number = std::int64_t{bbs_settings.lastno} + 1; number <= last; ++number) {
    if (platform::interruption() != 0) return -1;
    char page[81];
    if (!stored_page_path(page, number)) {
      print_error("保存ファイル名が長すぎます (80 文字まで): %s", stored_page_name(number).c_str());
      return -1;
    }
    char number_text[24];
    std::snprintf(number_text, sizeof number_text, "%lld", static_cast<long long>(number));
    char uri[request_capacity];
    if (build_message_request(files, number_text, uri) != 0) return -1;
    if (write_order_file(order_argument, files, post, page, uri) != 0) return -1;
    print_progress("メッセージ番号 %lld 番を受信中...", static_cast<long long>(number));
    const int exchanged = start_httpget(order_argument);
    // The exchange that an interruption ended does not count, even when it
    // came to its end: the next run fetches the page again, end command and
    // all.
    if (platform::interruption() != 0) return -1;
    if (judge_exchange(exchanged) != 0) return -1;
    bbs_settings.lastno = static_cast<std::int32_t>(number);
    // Stored and counted whatever the server answered, but an error page
    // (a mistyped REQUEST_URL) is told of.
    if (const int status = response_status(files.response_header); is_unsuccessful_status(status))
      print_error("メッセージ番号 %lld 番は HTTP %d のページでした: %s", static_cast<long long>(number), status, uri);
    if (bbs_settings.endcmd != nullptr && !run_end_command(page, number_text)) result = 1;
  }
  return result;
}

}  // namespace patrol
