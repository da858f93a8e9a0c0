#include "patrol/menu.h"

#include <cstdlib>
#include <cstring>

#include "patrol/settings.h"
#include "platform/console.h"
#include "platform/text_stream.h"

namespace patrol {

namespace {

using platform::Stream;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// An empty line, then the text behind the "@" of each of the first 20
// header lines before the end line.
void list_board_headers(platform::TextReader& file) {
  platform::console_puts(Stream::out, "\n");
  char line[256];
  int listed = 0;
  while (listed < 20 && file.read_line(line, sizeof line)) {
    if (std::strcmp(line, ".\n") == 0) break;
    if (line[0] != '@') continue;
    platform::console_printf(Stream::out, "%s", line + 1);
    ++listed;
  }
}

}  // namespace

int select_boards(const char* program_path, const char* extension, char** board_list) {
  // The path is looked up again by the first load of the run.
  {
    platform::TextReader file;
    if (open_settings_file(file, program_path, extension, false) != 0) return -1;
    list_board_headers(file);
  }

  platform::console_puts(Stream::out, "\n巡回する BBS 番号を入力して下さい\n");
  platform::console_puts(Stream::out, "複数の BBS 番号を指定する場合は空白で区切ります\n");
  platform::console_puts(Stream::out, ">");

  // The answer must fit the 256-byte line buffer and the list of 20: a cut
  // line or a dropped word could turn into another board's number, so such
  // an answer is refused as a whole.
  char line[256];
  bool cut = false;
  if (!platform::console_read_line(line, sizeof line, &cut) || line[0] == '\0') return -1;
  if (cut) {
    platform::console_puts(Stream::err, "入力が長すぎます (255 文字まで)\n");
    return -1;
  }
  int count = 0;
  char* p = line;
  for (;;) {
    while (is_blank(*p)) ++p;
    if (*p == '\0') break;
    if (count == board_list_size - 1) {
      platform::console_puts(Stream::err, "BBS 番号は 20 個まで指定できます\n");
      return -1;
    }
    char* end = p;
    while (*end != '\0' && !is_blank(*end)) ++end;
    std::size_t n = static_cast<std::size_t>(end - p);
    char* word = static_cast<char*>(std::malloc(n + 1));
    if (word == nullptr) return -1;
    std::memcpy(word, p, n);
    word[n] = '\0';
    board_list[count++] = word;
    p = end;
  }
  return count;
}

}  // namespace patrol
