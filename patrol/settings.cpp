#include "patrol/settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "patrol/decimal.h"
#include "patrol/messages.h"
#include "patrol/output_dir.h"
#include "patrol/text_utils.h"
#include "platform/console.h"
#include "platform/file.h"

namespace patrol {

BbsSettings bbs_settings = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "", "", 0, 100};
char settings_path[80];
bool settings_path_found = false;
bool colours_pending = true;

namespace {

// The keys of a board's section, in the order they are tried: a key matches
// as a prefix of the line, so REQUEST_URL must come before REQUEST.
enum Key { URL, INDEX_PARAM, MAXNO_KEY, REQUEST_URL, REQUEST, OUTDIR, PREFIX, LASTNO, READMAX, ENDCMD };
const char* const key_names[] = {"URL",    "INDEX_PARAM", "MAXNO_KEY", "REQUEST_URL", "REQUEST",
                                 "OUTDIR", "PREFIX",      "LASTNO",    "READMAX",     "ENDCMD"};

bool begins_with(const char* line, const char* key) {
  return std::strncmp(line, key, std::strlen(key)) == 0;
}

// A copy of a setting's value; false, with the message out and the field
// unset, when there is no memory for it.
bool store_text(char*& field, const char* value) {
  std::free(field);
  std::size_t n = std::strlen(value) + 1;
  field = static_cast<char*>(std::malloc(n));
  if (field == nullptr) {
    platform::console_puts(platform::Stream::err, out_of_memory_message);
    return false;
  }
  std::memcpy(field, value, n);
  return true;
}

// OUTDIR must fit its 81 bytes once its closing backslash is in place.
bool store_output_dir(const char* value) {
  std::size_t n = std::strlen(value);
  if (n + (ends_in_backslash(value) ? 0 : 1) > sizeof bbs_settings.outdir - 1) {
    print_error("OUTDIR が長すぎます (80 文字まで): %s", value);
    return false;
  }
  copy_text(bbs_settings.outdir, value);
  return check_output_dir(bbs_settings.outdir) == 0;
}

// Takes the colour keys from a line before the first board's section.
void take_colour(const char* line, short colours[4]) {
  static const char* const colour_keys[] = {"MSG_COL", "MSG_ATR", "ERR_MSG_COL", "ERR_MSG_ATR"};
  for (int k = 0; k < 4; ++k) {
    if (!begins_with(line, colour_keys[k])) continue;
    char* value = skip_to_value(const_cast<char*>(line), static_cast<int>(std::strlen(colour_keys[k])));
    if (*value != '\0') colours[k] = decimal_to_int16(value);
    return;
  }
}

}  // namespace

void board_header(char* header, short bbs_number) {
  std::snprintf(header, board_header_capacity, "@%d", bbs_number);
}

bool is_board_header(const char* line, const char* header) {
  std::size_t n = std::strlen(header);
  return std::strncmp(line, header, n) == 0 && !is_decimal_digit(line[n]);
}

char* skip_to_value(char* line, int key_length) {
  char* p = line + key_length;
  while (*p != '\0' && std::strchr(" \t\n\r\v\f=", *p) != nullptr) ++p;
  return p;
}

void report_settings_defect(short bbs_number, const char* reason) {
  print_error("%d 番の設定内容に不備があります: %s", bbs_number, reason);
}

int locate_settings_file(char* path, const char* extension, const char* program_path) {
  // The program's name with its extension replaced; a full stop in a
  // directory name is no extension, so then the extension is appended.
  const std::string name = with_extension(program_path, extension);
  const char* last_separator = last_path_separator(name.c_str());
  std::string bare = last_separator != nullptr ? std::string(last_separator + 1) : name;
  std::string found;
  if (last_separator != nullptr && platform::path_exists(bare.c_str())) found = bare;
  else if (platform::path_exists(name.c_str())) found = name;
  else return -1;

  if (found.size() > 79) {
    platform::console_printf(platform::Stream::err, "設定ファイルのパスが長すぎます (79 文字まで): %s\n",
                             found.c_str());
    return -2;
  }
  copy_text(path, found.c_str());
  return 0;
}

int read_board_section(platform::TextReader& file, short bbs_number) {
  char header[board_header_capacity];
  board_header(header, bbs_number);
  short colours[4] = {0, 0, 0, 0};
  bool inside = false, reached = false;
  char line[256];

  while (file.read_line(line, sizeof line)) {
    if (std::strcmp(line, ".\n") == 0) break;
    if (sjis_find_char(";#\n", line[0]) != nullptr) continue;
    if (colours_pending) take_colour(line, colours);
    if (!inside) {
      if (is_board_header(line, header)) {
        set_message_colours(colours[0], colours[1], colours[2], colours[3]);
        colours_pending = false;
        inside = reached = true;
      }
      continue;
    }
    if (line[0] == '@') break;

    std::size_t n = std::strlen(line);
    if (n > 0 && line[n - 1] == '\n') line[--n] = '\0';
    int key = 0;
    while (key <= ENDCMD && !begins_with(line, key_names[key])) ++key;
    if (key > ENDCMD) {
      print_error("未知の設定項目があります: %s", line);
      return -1;
    }
    char* value = skip_to_value(line, static_cast<int>(std::strlen(key_names[key])));
    if (*value == '\0') continue;
    bool stored = true;
    switch (key) {
      case URL: stored = store_text(bbs_settings.url, value); break;
      case INDEX_PARAM: stored = store_text(bbs_settings.index_param, value); break;
      case MAXNO_KEY: stored = store_text(bbs_settings.maxno_key, value); break;
      case REQUEST_URL: stored = store_text(bbs_settings.request_url, value); break;
      case REQUEST: stored = store_text(bbs_settings.request, value); break;
      case ENDCMD: stored = store_text(bbs_settings.endcmd, value); break;
      case OUTDIR:
        if (!store_output_dir(value)) return -1;
        break;
      case PREFIX: copy_text_n(bbs_settings.prefix, value, 4); break;
      case LASTNO: bbs_settings.lastno = decimal_to_int32(value); break;
      case READMAX: bbs_settings.readmax = decimal_to_int16(value); break;
    }
    if (!stored) return -1;
  }

  if (!reached) {
    print_error("%d 番の設定項目がありません", bbs_number);
    return -1;
  }
  if (bbs_settings.url == nullptr) {
    report_settings_defect(bbs_number, "URL を設定してください。");
    return -1;
  }
  if (bbs_settings.maxno_key == nullptr) {
    report_settings_defect(bbs_number, "MAXNO_KEY を設定してください。");
    return -1;
  }
  if (bbs_settings.request == nullptr && bbs_settings.request_url == nullptr) {
    report_settings_defect(bbs_number, "REQUEST と REQUEST_URL のどちらか一方は設定が必要です。");
    return -1;
  }
  if (bbs_settings.request_url == nullptr) {
    if (!store_text(bbs_settings.request_url, bbs_settings.url)) return -1;
  }
  return 0;
}

namespace {

int locate_into_settings_path(const char* program_path, const char* extension) {
  int located = locate_settings_file(settings_path, extension, program_path);
  if (located == -1) platform::console_puts(platform::Stream::err, "設定ファイルが見つかりません！\n");
  return located == 0 ? 0 : -1;
}

}  // namespace

int find_settings_file(const char* program_path, const char* extension) {
  if (settings_path_found) return 0;
  if (locate_into_settings_path(program_path, extension) != 0) return -1;
  settings_path_found = true;
  return 0;
}

int open_settings_file(platform::TextReader& file, const char* program_path, const char* extension,
                       bool known) {
  if (!known && locate_into_settings_path(program_path, extension) != 0) return -1;
  if (!file.open(settings_path)) {
    platform::console_puts(platform::Stream::err, "設定ファイルがオープン出来ません！\n");
    return -1;
  }
  return 0;
}

int load_settings(const char* program_path, const char* extension, short bbs_number) {
  platform::TextReader file;
  if (open_settings_file(file, program_path, extension, settings_path_found) != 0) return -1;
  settings_path_found = true;
  return read_board_section(file, bbs_number);
}

void clear_bbs_settings() {
  for (char** field : {&bbs_settings.url, &bbs_settings.index_param, &bbs_settings.maxno_key,
                       &bbs_settings.request, &bbs_settings.request_url, &bbs_settings.endcmd}) {
    std::free(*field);
    *field = nullptr;
  }
  bbs_settings.outdir[0] = '\0';
  bbs_settings.prefix[0] = '\0';
  bbs_settings.lastno = 0;
  bbs_settings.readmax = 100;
}

}  // namespace patrol
