#include "patrol/survey.h"

#include <cstring>

#include "match/compiled_pattern.h"
#include "patrol/decimal.h"
#include "patrol/messages.h"
#include "patrol/settings.h"
#include "platform/signals.h"

namespace patrol {

std::int32_t number_after_match(const char* piece, std::size_t length, const match::CompiledPattern& key) {
  match::ByteSpan span;
  if (key.findBytes(&span, piece, length) != match::MatchOutcome::found) return 0;
  const char* p = piece + span.byteOffset + span.byteLength;
  while (*p != '\0' && !is_decimal_digit(*p)) ++p;
  // Wrap-around beyond 32 bits, in unsigned arithmetic where it is defined.
  std::uint32_t number = 0;
  for (; is_decimal_digit(*p); ++p) number = number * 10u + static_cast<std::uint32_t>(*p - '0');
  return static_cast<std::int32_t>(number);
}

// The key is compiled once for the whole page.
std::int32_t scan_index_page(platform::TextReader& page, const char* key) {
  const match::CompiledPattern compiled(key, PatternDialect::webpatrol);
  std::int32_t highest = 0;
  char piece[256];
  std::size_t length;
  while (page.read_line(piece, sizeof piece, &length)) {
    std::int32_t number = number_after_match(piece, length, compiled);
    if (number > highest) highest = number;
  }
  return highest;
}

std::int32_t survey_highest_number(const char* order_argument, const WorkFiles& files) {
  int result = run_httpget(order_argument, files, files.index_page, bbs_settings.url,
                           bbs_settings.index_param);
  if (result == -2) return -1;
  if (platform::interruption() != 0) return -1;  // the exchange was ended on purpose
  if (judge_exchange(result) != 0) return -1;
  platform::TextReader page;
  if (!page.open(files.index_page)) {
    report_work_file_error(files.index_page);
    return -1;
  }
  std::int32_t highest = scan_index_page(page, bbs_settings.maxno_key);
  if (highest == 0) {
    // A board that is no longer patrolled must not go unnoticed, nor an
    // index page that was an error page (a POST that a redirect turned into
    // a GET gets a 405).
    const int status = response_status(files.response_header);
    if (is_unsuccessful_status(status))
      print_error("MAXNO_KEY (%s) に続く番号が見つかりません: %s (HTTP %d)", bbs_settings.maxno_key, bbs_settings.url,
                  status);
    else
      print_error("MAXNO_KEY (%s) に続く番号が見つかりません: %s", bbs_settings.maxno_key, bbs_settings.url);
    return -1;
  }
  return highest;
}

}  // namespace patrol
