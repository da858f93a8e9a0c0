#include "patrol/requests.h"

#include <cstdlib>
#include <cstring>

#include "patrol/colours.h"
#include "patrol/settings.h"
#include "patrol/text_utils.h"
#include "platform/text_stream.h"

namespace {

const char number_marker[] = "%%%";

void report_unwritable(const char* path) {
  print_message("%sワークファイルがオープンできません: %s%s\n", err_colour_on, path, err_colour_off);
}

// Copies a template into its buffer and puts the number in for the marker.
bool fill_template(char* buffer, const char* template_text, const char* number_text) {
  if (std::strlen(template_text) > request_capacity - 1) return false;
  copy_text(buffer, template_text);
  return substitute_all(buffer, request_capacity, number_marker, number_text) >= 0;
}

}  // namespace

int write_request_header(const char* path) {
  platform::TextWriter header;
  if (!header.create(path)) {
    report_unwritable(path);
    return -1;
  }
  header.put("Content-Type: application/x-www-form-urlencoded\n");
  if (!header.close()) {
    report_unwritable(path);
    return -1;
  }
  return 0;
}

int substitute_all(char* text, std::size_t capacity, const char* pattern, const char* replacement) {
  const long long text_length = static_cast<long long>(std::strlen(text));
  const std::size_t pattern_length = std::strlen(pattern);
  const std::size_t replacement_length = std::strlen(replacement);
  const long long growth =
      static_cast<long long>(replacement_length) - static_cast<long long>(pattern_length);
  const long long room = static_cast<long long>(capacity);
  if (text_length + growth + 1 > room) return -1;

  char* work = static_cast<char*>(std::malloc(capacity));
  char* tail = static_cast<char*>(std::malloc(static_cast<std::size_t>(text_length) + 1));
  if (work == nullptr || tail == nullptr) {
    std::free(work);
    std::free(tail);
    return -1;
  }
  std::memcpy(work, text, static_cast<std::size_t>(text_length) + 1);
  char* search = work;
  long long length = text_length;
  int count = 0;
  int result = 0;
  while (*search != '\0') {
    char* hit = std::strstr(search, pattern);
    if (hit == nullptr) break;
    std::strcpy(tail, hit + pattern_length);
    length += growth;
    if (length + 1 > room) {
      result = -1;
      break;
    }
    std::memcpy(hit, replacement, replacement_length);
    hit[replacement_length] = '\0';
    ++count;
    if (*tail == '\0') break;
    std::strcpy(hit + replacement_length, tail);
    search = hit + replacement_length;
  }
  if (result == 0 && count > 0) std::memcpy(text, work, static_cast<std::size_t>(length) + 1);
  std::free(work);
  std::free(tail);
  return result == 0 ? count : -1;
}

int build_message_request(const WorkFiles& files, const char* number_text, char* uri) {
  if (bbs_settings.request != nullptr) {
    platform::TextWriter body;
    if (!body.create(files.request_body)) {
      report_unwritable(files.request_body);
      return -1;
    }
    char text[request_capacity];
    if (!fill_template(text, bbs_settings.request, number_text)) {
      print_message("%sリクエスト文字列作成に失敗しました%s\n", err_colour_on, err_colour_off);
      body.close();  // it stays empty
      return -1;
    }
    body.put(text);
    if (!body.close()) {
      report_unwritable(files.request_body);
      return -1;
    }
  }
  if (!fill_template(uri, bbs_settings.request_url, number_text)) {
    print_message("%sURL作成に失敗しました%s\n", err_colour_on, err_colour_off);
    return -1;
  }
  return 0;
}
