#include "patrol/requests.h"

#include <cstdlib>
#include <cstring>

#include "patrol/messages.h"
#include "patrol/settings.h"
#include "patrol/text_utils.h"

namespace patrol {

namespace {

const char number_marker[] = "%%%";

// Copies a template into its buffer and puts the number in for the marker.
bool fill_template(char* buffer, const char* template_text, const char* number_text) {
  if (std::strlen(template_text) > request_capacity - 1) return false;
  copy_text(buffer, template_text);
  return substitute_all(buffer, request_capacity, number_marker, number_text) >= 0;
}

}  // namespace

int write_request_header(const char* path) {
  return write_work_file(path, "Content-Type: application/x-www-form-urlencoded\n");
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
    // The body file is written even when the body does not fit: it is then
    // left empty, so no earlier message's body can go out with this one.
    char text[request_capacity];
    const bool built = fill_template(text, bbs_settings.request, number_text);
    if (write_work_file(files.request_body, built ? text : "") != 0) return -1;
    if (!built) {
      print_error("リクエスト文字列作成に失敗しました");
      return -1;
    }
  }
  if (!fill_template(uri, bbs_settings.request_url, number_text)) {
    print_error("URL作成に失敗しました");
    return -1;
  }
  return 0;
}

}  // namespace patrol
