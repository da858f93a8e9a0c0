#include "patrol/patrol_board.h"

#include "patrol/exchange.h"
#include "patrol/fetch.h"
#include "patrol/messages.h"
#include "patrol/program.h"
#include "patrol/requests.h"
#include "patrol/settings.h"
#include "patrol/survey.h"
#include "platform/file.h"
#include "platform/signals.h"

namespace patrol {

namespace {

bool fell_short = false;

// Removes the board's work files unless /d keeps them; a file that is not
// there (or whose path was never made) is passed over.
void remove_work_files(const WorkFiles& files) {
  if (keep_work_files) return;
  for (const char* path : {files.request_header, files.request_body, files.response_header,
                           files.index_page, files.order_argument + 1})
    if (path[0] != '\0' && platform::path_exists(path)) (void)platform::delete_file(path);
}

std::int32_t survey_and_fetch(WorkFiles& files) {
  if (work_file_path(files.request_header, "_REQHED_.$$$") != 0) return -1;
  if (write_request_header(files.request_header) != 0) return -1;
  if (work_file_path(files.request_body, "_REQBOD_.$$$") != 0 ||
      work_file_path(files.response_header, "_RESHED_.$$$") != 0)
    return -1;
  print_progress("未読メッセージ調査中\n%s", bbs_settings.url);
  files.order_argument[0] = '@';
  if (work_file_path(files.order_argument + 1, "_ORDER_.$$$") != 0 ||
      work_file_path(files.index_page, "_HTML_.$$$") != 0)
    return -1;

  std::int32_t highest = survey_highest_number(files.order_argument, files);
  if (highest == -1 || platform::interruption() != 0) return -1;
  if (bbs_settings.lastno >= highest) {
    print_progress("未読メッセージはありませんでした");
    return 0;
  }
  // The whole count, even when readmax cuts the fetch.
  print_progress("%lld 件の未読メッセージがあります", static_cast<long long>(highest) - bbs_settings.lastno);
  if (fetch_messages(files.order_argument, files, highest) != 0) fell_short = true;
  return highest;
}

}  // namespace

bool patrol_fell_short() { return fell_short; }

std::int32_t patrol_board() {
  WorkFiles files{};
  fell_short = false;
  std::int32_t result = survey_and_fetch(files);
  if (result == -1) fell_short = true;
  remove_work_files(files);
  return result;
}

}  // namespace patrol
