#include "patrol/patrol_board.h"

#include <initializer_list>

#include "patrol/colours.h"
#include "patrol/exchange.h"
#include "patrol/fetch.h"
#include "patrol/program.h"
#include "patrol/requests.h"
#include "patrol/settings.h"
#include "patrol/survey.h"
#include "platform/file.h"

namespace {

// Removes work files unless /d keeps them; a file that is not there is
// passed over.
void remove_work_files(std::initializer_list<const char*> paths) {
  if (keep_work_files) return;
  for (const char* path : paths)
    if (path[0] != '\0' && platform::path_exists(path)) platform::delete_file(path);
}

}  // namespace

std::int32_t patrol_board() {
  WorkFiles files{};
  if (work_file_path(files.request_header, "_REQHED_.$$$") != 0) return -1;
  if (write_request_header(files.request_header) != 0) {
    remove_work_files({files.request_header});
    return -1;
  }
  if (work_file_path(files.request_body, "_REQBOD_.$$$") != 0 ||
      work_file_path(files.response_header, "_RESHED_.$$$") != 0) {
    remove_work_files({files.request_header});
    return -1;
  }
  print_message("\n%s未読メッセージ調査中\n%s%s\n\n", msg_colour_on, bbs_settings.url, msg_colour_off);
  files.order_argument[0] = '@';
  if (work_file_path(files.order_argument + 1, "_ORDER_.$$$") != 0 ||
      work_file_path(files.index_page, "_HTML_.$$$") != 0) {
    remove_work_files({files.request_header});
    return -1;
  }
  const char* order_path = files.order_argument + 1;

  std::int32_t highest = survey_highest_number(files.order_argument, files);
  remove_work_files({order_path, files.request_body, files.response_header, files.index_page});
  if (highest == -1) {
    remove_work_files({files.request_header});
    return -1;
  }
  if (bbs_settings.lastno >= highest) {
    print_message("\n%s未読メッセージはありませんでした%s\n\n", msg_colour_on, msg_colour_off);
    remove_work_files({files.request_header});
    return 0;
  }
  // The whole count, even when readmax cuts the fetch.
  print_message("\n%s%lld 件の未読メッセージがあります%s\n\n", msg_colour_on,
                static_cast<long long>(highest) - bbs_settings.lastno, msg_colour_off);
  fetch_messages(files.order_argument, files, highest);
  remove_work_files({order_path, files.request_header, files.request_body, files.response_header});
  return highest;
}
